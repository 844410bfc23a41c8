#pragma once

#include <QVariant>

#include <optional>

namespace detail {
// What QML reads of an optional field: the value, or undefined when absent.
template <typename T>
QVariant optionalToVariant(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}
}  // namespace detail
