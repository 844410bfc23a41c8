#pragma once

// Small readers of untyped JSON values shared by the tolerant record readers
// and the event transformer.

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <optional>

// An integer from an untyped value: an integral number as it is; another finite
// number truncated toward zero when the result fits 64 bits; a text of an
// optional sign and ASCII digits that fits 64 bits. Anything else (absent,
// null, an empty or other text, a Bool, an object, a list, a number out of
// range) gives none.
std::optional<qint64> anyToInt(const QJsonValue &value);

// "+12", "-3", "0042": an optional sign and one or more ASCII digits, nothing
// else, within the signed 64-bit range.
std::optional<qint64> parseDecimalInt64(QStringView text);

// The integral value of a JSON number, when it has one that fits 64 bits.
std::optional<qint64> exactInt64(const QJsonValue &value);

// Members of an untyped object, looked up by their names as sent; a value of
// another kind counts as absent.
std::optional<QString> stringAt(const QJsonObject &object, QLatin1StringView key);
std::optional<bool> boolAt(const QJsonObject &object, QLatin1StringView key);
std::optional<QJsonObject> objectAt(const QJsonObject &object, QLatin1StringView key);

// The first `count` user-perceived characters (grapheme clusters) of `text`.
QString leadingGraphemes(const QString &text, int count);
