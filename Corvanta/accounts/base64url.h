#pragma once

// base64url (RFC 4648 section 5) for the passkey ceremonies' byte values.
//
// decode() takes text from the service: with or without "=" padding, in the
// URL-safe or the standard alphabet. Anything else fails: a length of 1 modulo 4,
// a character outside the alphabet (blanks included), padding in the middle.
// encode() writes the URL-safe alphabet with no padding.

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

namespace base64url {

std::optional<QByteArray> decode(QStringView text);
QString encode(const QByteArray &bytes);

}  // namespace base64url
