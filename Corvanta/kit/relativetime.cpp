#include "relativetime.h"

#include <QCoreApplication>

QString relativeTimeText(const std::optional<QDateTime> &moment, const QDateTime &now)
{
    if (!moment || !moment->isValid())
        return QStringLiteral("\u2014");
    if (!now.isValid())
        return QCoreApplication::translate("RelativeTime", "now");
    const qint64 elapsedMs = moment->msecsTo(now);
    if (elapsedMs < 60'000)
        return QCoreApplication::translate("RelativeTime", "now");

    constexpr qint64 hour = 60;
    constexpr qint64 day = 24 * hour;
    constexpr qint64 month = 30 * day;
    constexpr qint64 year = 365 * day;
    const qint64 minutes = elapsedMs / 60'000;

    qint64 count = 0;
    const char *format = nullptr;
    if (minutes < hour) {
        count = minutes;
        format = QT_TRANSLATE_NOOP("RelativeTime", "%1m ago");
    } else if (minutes < day) {
        count = minutes / hour;
        format = QT_TRANSLATE_NOOP("RelativeTime", "%1h ago");
    } else if (minutes < month) {
        count = minutes / day;
        format = QT_TRANSLATE_NOOP("RelativeTime", "%1d ago");
    } else if (minutes < year) {
        // Twelve 30-day months end five days before the year does; those days stay at 12 months.
        count = qMin<qint64>(minutes / month, 12);
        format = QT_TRANSLATE_NOOP("RelativeTime", "%1mo ago");
    } else {
        count = minutes / year;
        format = QT_TRANSLATE_NOOP("RelativeTime", "%1y ago");
    }
    return QCoreApplication::translate("RelativeTime", format).arg(count);
}
