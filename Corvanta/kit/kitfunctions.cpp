/*
 * Turns a moment or a count from QML into text, holding no state of its own.
 */
#include "kitfunctions.h"

#include "relativetime.h"

#include <QLocale>

QString Kit::relativeTimeText(const QDateTime &moment, const QDateTime &now) const
{
    // An invalid moment goes on as nullopt, not as a date.
    const std::optional<QDateTime> given = moment.isValid() ? std::optional(moment) : std::nullopt;
    return ::relativeTimeText(given, now.isValid() ? now : QDateTime::currentDateTimeUtc());
}

QString Kit::countText(qint64 count, const QString &one, const QString &many)
{
    return (count == 1 ? one : many).arg(QLocale().toString(count));
}
