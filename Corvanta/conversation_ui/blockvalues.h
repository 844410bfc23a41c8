#pragma once

// The values the blocks are given from QML, read back into the model's types,
// and the form QML receives them in. Both follow from each type's one field
// list (`fields`, see json.h): a map keyed by the field names ("rawName",
// "pdfURL", "fileSizeBytes", "allowOther" …), absent optionals left out.
//
// A block's input may be the value itself (a ToolCall, ArtifactRef … held in a
// QVariant, as the chat store's list roles hand them out) or a plain map or
// JavaScript object with the field names. Optional fields are absent when the
// key is missing, undefined or null; a missing field reads as its default.
// Lists are QVariantLists (or JS arrays) of either.

#include "chatmessage.h"
#include "json.h"

#include <QJsonValue>
#include <QList>
#include <QLoggingCategory>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

// "<application id>.chat.blocks": the blocks and the values they are given.
Q_DECLARE_LOGGING_CATEGORY(lcBlocks)

namespace blockvalues {

namespace detail {
// The input as JSON under the program's field names: held values encoded
// through their fields, maps and lists element by element; null when nothing
// (undefined, null) is given. Null entries of a map are left out.
QJsonValue toJson(const QVariant &value);
// Logs a value that could not be read (the field path, never the content).
void unreadable(const QString &typeName, const json::DecodingError &error);
}  // namespace detail

template <class T>
T read(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<T>())
        return value.value<T>();
    const QJsonValue json = detail::toJson(value);
    if (json.isNull())
        return T{};  // nothing given (yet): the empty value
    try {
        return json::decode<T>(json, json::KeyStrategy::Verbatim);
    } catch (const json::DecodingError &error) {
        detail::unreadable(json::typeName<T>(), error);
        return T{};
    }
}

template <class T>
QList<T> readList(const QVariant &list)
{
    return read<QList<T>>(list);
}

template <class T>
QVariantMap toMap(const T &value)
{
    return json::encode(value, json::KeyStrategy::Verbatim).toObject().toVariantMap();
}

template <class T>
QVariantList toList(const QList<T> &values)
{
    return json::encode(values, json::KeyStrategy::Verbatim).toArray().toVariantList();
}

// The run; `passes` replaces the run's own passes when given (the chat store
// hands them out as a separate list).
VerificationRun verificationRun(const QVariant &value, const QVariant &passes = {});

}  // namespace blockvalues
