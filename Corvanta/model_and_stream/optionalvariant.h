#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace detail {
// What QML reads of an optional field: the value, or undefined when absent.
template <typename T>
QVariant optionalToVariant(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

// What QML writes to an optional text: undefined or null clear it.
inline std::optional<QString> optionalText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}
}  // namespace detail
