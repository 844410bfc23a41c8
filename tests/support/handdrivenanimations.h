#pragma once

// Time for QML timers and animations in a test, moved on by hand:
//
//     HandDrivenAnimations clock;  // from here on, until it goes
//     ...
//     clock.advanceBy(4900);       // a 5 s Timer has not fired
//     clock.advanceBy(200);        // now it has

#include <QAbstractAnimation>
#include <QVariantAnimation>

#include <algorithm>

// While one exists, QML timers and animations take their time from it and move
// only when advanceBy() moves it, in steps of a frame.
class HandDrivenAnimations : public QAnimationDriver {
public:
    HandDrivenAnimations()
    {
        install();
        // With nothing but pauses running (a QML Timer is one), Qt sleeps on a
        // system timer until the first is due instead of asking the driver; an
        // endless animation of its own keeps them all on the driver.
        m_keepOnDriver.setStartValue(0.0);
        m_keepOnDriver.setEndValue(1.0);
        m_keepOnDriver.setDuration(1000);
        m_keepOnDriver.setLoopCount(-1);
        m_keepOnDriver.start();
    }
    ~HandDrivenAnimations() override
    {
        m_keepOnDriver.stop();
        uninstall();
    }
    qint64 elapsed() const override { return m_now; }

    void advanceBy(int ms)
    {
        for (int left = ms; left > 0; left -= 16) {
            m_now += std::min(left, 16);
            advance();
        }
    }

private:
    qint64 m_now = 0;
    QVariantAnimation m_keepOnDriver;
};
