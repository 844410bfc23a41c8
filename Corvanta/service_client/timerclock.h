#pragma once

// TimerClock: where the client's own waits take their time from. The app runs on
// the system clock (Qt's timers and a monotonic clock); a test makes a manual
// clock and moves it on by hand, so it checks how long something waits without
// waiting itself. ClockTimer is a single-shot timer on such a clock.
//
//     ClockTimer backoff{clock};
//     connect(&backoff, &ClockTimer::timeout, this, &Loop::again);
//     backoff.start(3s);
//
//     // in a test
//     TimerClock clock{TimerClock::Manual};
//     ...
//     QCOMPARE(clock.pendingDelays(), {3s});
//     clock.advance(3s);   // fires it

#include <QList>
#include <QObject>
#include <QPointer>

#include <chrono>

class ClockTimer;

class TimerClock final : public QObject {
    Q_OBJECT
public:
    enum Mode { System, Manual };

    explicit TimerClock(Mode mode, QObject *parent = nullptr);
    ~TimerClock() override;

    // The app's clock.
    static TimerClock &system();

    Mode mode() const { return m_mode; }
    // Milliseconds on a monotonic clock; a manual clock starts at 0.
    qint64 nowMs() const;

    // Manual clock only: moves the time on by `by`, firing every timer that falls
    // due on the way, in the order they fall due (a timer started by one that
    // fires runs too, if it is due before the end).
    void advance(std::chrono::milliseconds by);
    // Manual clock only: how long each running timer still has to go, soonest first.
    QList<std::chrono::milliseconds> pendingDelays() const;

Q_SIGNALS:
    // A timer on this clock was started (manual clock only), for a test to wait on.
    void timerStarted(std::chrono::milliseconds delay);

private:
    friend class ClockTimer;
    struct Pending {
        QPointer<ClockTimer> timer;
        qint64 due = 0;
        quint64 order = 0;
    };
    void schedule(ClockTimer *timer, qint64 due);
    void unschedule(const ClockTimer *timer);

    Mode m_mode;
    qint64 m_manualNow = 0;
    quint64 m_started = 0;
    QList<Pending> m_pending;
};

class ClockTimer final : public QObject {
    Q_OBJECT
public:
    explicit ClockTimer(TimerClock &clock = TimerClock::system(), QObject *parent = nullptr);
    ~ClockTimer() override;

    // (Re)starts the single shot; a running one is replaced.
    void start(std::chrono::milliseconds delay);
    void stop();
    bool isActive() const;

Q_SIGNALS:
    void timeout();

private:
    friend class TimerClock;
    void fire();

    QPointer<TimerClock> m_clock;
    int m_systemTimer = 0;  // the QObject timer id on the system clock
    bool m_active = false;

protected:
    void timerEvent(QTimerEvent *event) override;
};
