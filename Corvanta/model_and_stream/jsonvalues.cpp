#include "jsonvalues.h"

#include <QTextBoundaryFinder>

#include <cmath>
#include <limits>

namespace {

// Doubles in [-2^63, 2^63) truncate to a value that fits a qint64.
constexpr double kTwoPow63 = 9223372036854775808.0;

std::optional<qint64> truncatedInt64(double d)
{
    if (!std::isfinite(d))
        return std::nullopt;
    const double t = std::trunc(d);
    if (t < -kTwoPow63 || t >= kTwoPow63)
        return std::nullopt;
    return qint64(t);
}

}  // namespace

std::optional<qint64> parseDecimalInt64(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-')) {
        negative = text[0] == u'-';
        i = 1;
    }
    if (i == text.size())
        return std::nullopt;
    // Accumulate as a negative number so that the minimum fits.
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    if (value == std::numeric_limits<qint64>::min())
        return std::nullopt;
    return -value;
}

std::optional<qint64> exactInt64(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    // Integers that the parser kept exactly come back as they are; a double
    // counts when it is whole and in range.
    const qint64 sentinel = std::numeric_limits<qint64>::min();
    const qint64 asInteger = value.toInteger(sentinel);
    if (asInteger != sentinel)
        return asInteger;
    const double d = value.toDouble();
    if (d == std::trunc(d))
        return truncatedInt64(d);
    return std::nullopt;
}

std::optional<qint64> anyToInt(const QJsonValue &value)
{
    if (value.isDouble()) {
        if (auto exact = exactInt64(value))
            return exact;
        return truncatedInt64(value.toDouble());
    }
    if (value.isString())
        return parseDecimalInt64(value.toString());
    return std::nullopt;
}

std::optional<QString> stringAt(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue v = object.value(key);
    return v.isString() ? std::optional(v.toString()) : std::nullopt;
}

std::optional<bool> boolAt(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue v = object.value(key);
    return v.isBool() ? std::optional(v.toBool()) : std::nullopt;
}

std::optional<QJsonObject> objectAt(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue v = object.value(key);
    return v.isObject() ? std::optional(v.toObject()) : std::nullopt;
}

QString leadingGraphemes(const QString &text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int n = 0; n < count; ++n) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            return text;
        end = next;
    }
    return text.left(end);
}
