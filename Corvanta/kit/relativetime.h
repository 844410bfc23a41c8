#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// How long ago `moment` was, seen from `now`: "now" under a minute (and for any
// moment in the future), then whole minutes, hours, days, months of 30 days and
// years of 365 days: "45m ago", "1h ago", "29d ago", "11mo ago", "2y ago".
// The five days between twelve months and a year read "12mo ago". No moment
// (or an invalid one) reads "—".
QString relativeTimeText(const std::optional<QDateTime> &moment, const QDateTime &now);
