#pragma once

// The service's date rules.
//
// parseServerDate tries, in order, and returns the first success:
//   1. RFC 3339 with fractional seconds and a zone: 2024-05-01T10:20:30.123Z, ...+05:30
//   2. RFC 3339 without fractional seconds:           2024-05-01T10:20:30Z
//   3. no zone, read as UTC: yyyy-MM-ddTHH:mm:ss.SSSSSS, then .SSS, then yyyy-MM-ddTHH:mm:ss
// Anything else (a date alone, 01/05/2024, a zone without a colon) gives nullopt.
// The result is in UTC with millisecond precision (extra digits are cut, not rounded).
// Unlike Qt::ISODate it never reads zone-less text as local time and never
// accepts a date without a time.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

std::optional<QDateTime> parseServerDate(QStringView text);

// A calendar date "yyyy-MM-dd" (usage periods, invoice dates): exactly that form.
std::optional<QDate> parseCalendarDate(QStringView text);

// RFC 3339 in UTC with "Z" and no fraction: 2024-05-01T10:20:30Z.
QString formatServerDate(const QDateTime &date);
