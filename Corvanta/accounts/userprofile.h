#pragma once

// The signed-in user's profile (UserProfile, declared with the wire types) in its
// two other forms.
//
// The stored form is what the auth store keeps in the keychain item
// "user_profile_json": the coding keys as they are (camelCase), dates as JSON
// numbers of seconds since 2001-01-01 00:00:00 UTC, absent fields left out.
//
// The QML form is a map of the present fields under their coding keys, dates as
// QDateTime, plus "resolvedDisplayName".

#include "wiretypes.h"

#include <QByteArray>
#include <QDateTime>
#include <QVariantMap>

#include <optional>

// The stored form. Encoding fails (nullopt) only for an invalid date.
std::optional<QByteArray> encodeStoredProfile(const UserProfile &profile);
// Throws json::DecodingError when the text is not a stored profile.
UserProfile decodeStoredProfile(const QByteArray &json);

// Seconds since 2001-01-01 00:00:00 UTC, the stored form's date number.
double storedDateSeconds(const QDateTime &date);
QDateTime dateFromStoredSeconds(double seconds);

QVariantMap profileForQml(const UserProfile &profile);
