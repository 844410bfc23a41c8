#include "savednotice.h"

#include <QCoreApplication>

void SavedNotice::show(TimerClock &clock, QObject *owner, std::function<void()> ended)
{
    delete m_timer;
    m_text = QCoreApplication::translate("SavedNotice", "Saved");
    m_timer = new ClockTimer(clock, owner);
    QObject::connect(m_timer, &ClockTimer::timeout, owner, [this, ended = std::move(ended)] {
        m_timer->deleteLater();
        m_timer = nullptr;
        m_text.clear();
        if (ended)
            ended();
    });
    m_timer->start(std::chrono::milliseconds(kShownMs));
}

void SavedNotice::clear()
{
    delete m_timer;
    m_text.clear();
}
