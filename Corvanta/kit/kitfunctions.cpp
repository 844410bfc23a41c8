#include "kitfunctions.h"

#include "relativetime.h"

QString Kit::relativeTimeText(const QDateTime &moment, const QDateTime &now) const
{
    const std::optional<QDateTime> given = moment.isValid() ? std::optional(moment) : std::nullopt;
    return ::relativeTimeText(given, now.isValid() ? now : QDateTime::currentDateTimeUtc());
}
