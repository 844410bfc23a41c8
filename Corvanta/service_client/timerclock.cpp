/*
 * Runs single-shot timers either on Qt's event loop or on a time moved by hand. On a manual clock,
 * start() puts an entry in the clock's m_pending and advance() takes due entries out and calls
 * fire(); on the system clock a QObject timer reaches fire() through timerEvent(). Clock and timer
 * hold each other weakly, so either may be destroyed first.
 */
#include "timerclock.h"

#include <QElapsedTimer>
#include <QTimerEvent>

#include <algorithm>

TimerClock::TimerClock(Mode mode, QObject *parent) : QObject(parent), m_mode(mode) {}

// Timers that outlive a manual clock have nothing left to fire them, so they are marked inactive.
TimerClock::~TimerClock()
{
    for (const Pending &pending : std::as_const(m_pending))
        if (pending.timer)
            pending.timer->m_active = false;
}

TimerClock &TimerClock::system()
{
    static TimerClock clock(System);
    return clock;
}

qint64 TimerClock::nowMs() const
{
    if (m_mode == Manual)
        return m_manualNow;
    static const QElapsedTimer started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return started.elapsed();
}

void TimerClock::advance(std::chrono::milliseconds by)
{
    Q_ASSERT(m_mode == Manual);
    const qint64 end = m_manualNow + std::max<qint64>(0, by.count());
    for (;;) {
        // Searched afresh in each round, because a timeout handler may start or stop timers and so
        // change m_pending. Equal due times go by start order.
        const auto next = std::min_element(m_pending.cbegin(), m_pending.cend(), [](const auto &a, const auto &b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        if (next == m_pending.cend() || next->due > end)
            break;
        const Pending due = *next;
        // Removed before firing, so that a handler restarting the same timer adds a new entry that
        // stays.
        m_pending.erase(next);
        m_manualNow = std::max(m_manualNow, due.due);
        if (due.timer)
            due.timer->fire();
    }
    m_manualNow = end;
}

QList<std::chrono::milliseconds> TimerClock::pendingDelays() const
{
    QList<std::chrono::milliseconds> delays;
    for (const Pending &pending : m_pending)
        if (pending.timer)
            delays.append(std::chrono::milliseconds(pending.due - m_manualNow));
    std::sort(delays.begin(), delays.end());
    return delays;
}

void TimerClock::schedule(ClockTimer *timer, qint64 due)
{
    unschedule(timer);
    m_pending.append({timer, due, ++m_started});
    Q_EMIT timerStarted(std::chrono::milliseconds(due - m_manualNow));
}

void TimerClock::unschedule(const ClockTimer *timer)
{
    m_pending.removeIf([timer](const Pending &pending) { return !pending.timer || pending.timer == timer; });
}

// ---------------------------------------------------------------------------

ClockTimer::ClockTimer(TimerClock &clock, QObject *parent) : QObject(parent), m_clock(&clock) {}

ClockTimer::~ClockTimer()
{
    stop();
}

void ClockTimer::start(std::chrono::milliseconds delay)
{
    stop();
    if (!m_clock)
        return;
    // Set before schedule(), whose timerStarted signal may lead a listener to advance the clock
    // and fire this timer at once.
    m_active = true;
    if (m_clock->mode() == TimerClock::Manual)
        m_clock->schedule(this, m_clock->nowMs() + std::max<qint64>(0, delay.count()));
    else
        m_systemTimer = startTimer(delay, Qt::PreciseTimer);
}

void ClockTimer::stop()
{
    m_active = false;
    if (m_systemTimer) {
        killTimer(m_systemTimer);
        m_systemTimer = 0;
    }
    if (m_clock && m_clock->mode() == TimerClock::Manual)
        m_clock->unschedule(this);
}

bool ClockTimer::isActive() const
{
    return m_active;
}

void ClockTimer::fire()
{
    // Cleared before the signal, so a handler may call start() again. A QObject timer repeats
    // until it is killed.
    m_active = false;
    if (m_systemTimer) {
        killTimer(m_systemTimer);
        m_systemTimer = 0;
    }
    Q_EMIT timeout();
}

void ClockTimer::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_systemTimer)
        fire();
    else
        QObject::timerEvent(event);
}
