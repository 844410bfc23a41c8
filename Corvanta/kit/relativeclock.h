#pragma once

#include "relativetime.h"

#include <QtQml/qqmlregistration.h>
#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

class QJSEngine;
class QQmlEngine;

// The one clock that every relative time on screen is read against (the
// sidebar's and the board's), so their labels agree and move on together. It
// ticks every 30 seconds; a test gives it a time source of its own and ticks it.
// One instance per process; QML sees it as the singleton `RelativeClock`.
class RelativeClock : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QDateTime now READ now NOTIFY nowChanged)
    Q_PROPERTY(double nowTime READ nowTime NOTIFY nowChanged)  // now, in ms since the epoch
public:
    using Source = std::function<QDateTime()>;
    static constexpr int kTickMs = 30'000;

    static RelativeClock *instance();
    static RelativeClock *create(QQmlEngine *, QJSEngine *);

    QDateTime now() const { return m_now; }
    double nowTime() const { return double(m_now.toMSecsSinceEpoch()); }
    // relativeTimeText against this clock.
    QString text(const std::optional<QDateTime> &moment) const { return relativeTimeText(moment, m_now); }

    // Where the time comes from (none: the system clock, UTC); read at once.
    void setSource(Source source);
    // Reads the time again; nowChanged when it moved.
    void tick();

Q_SIGNALS:
    void nowChanged();

private:
    explicit RelativeClock(QObject *parent = nullptr);
    QDateTime read() const;

    Source m_source;
    QDateTime m_now;
    QTimer m_timer;
};
