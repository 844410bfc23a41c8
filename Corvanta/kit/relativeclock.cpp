#include "relativeclock.h"

#include <QCoreApplication>
#include <QJSEngine>

RelativeClock *RelativeClock::instance()
{
    static RelativeClock *clock = new RelativeClock(QCoreApplication::instance());
    return clock;
}

RelativeClock *RelativeClock::create(QQmlEngine *, QJSEngine *)
{
    RelativeClock *clock = instance();
    QJSEngine::setObjectOwnership(clock, QJSEngine::CppOwnership);
    return clock;
}

RelativeClock::RelativeClock(QObject *parent) : QObject(parent), m_now(read())
{
    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, &RelativeClock::tick);
    m_timer.start();
}

QDateTime RelativeClock::read() const
{
    return m_source ? m_source() : QDateTime::currentDateTimeUtc();
}

void RelativeClock::setSource(Source source)
{
    m_source = std::move(source);
    tick();
}

void RelativeClock::tick()
{
    const QDateTime now = read();
    if (now == m_now)
        return;
    m_now = now;
    Q_EMIT nowChanged();
}
