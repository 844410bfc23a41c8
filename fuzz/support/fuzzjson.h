#pragma once

// Helpers of the fuzz targets that read JSON replies.

#include "json.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <optional>

namespace fuzzjson {

// The input as JSON, or nothing when it is not JSON.
inline std::optional<QJsonValue> parse(const QByteArray &bytes)
{
    try {
        return json::parse(bytes);
    } catch (const json::DecodingError &) {
        return std::nullopt;
    }
}

// The value, then each member of an object or element of an array, down to
// `depth` levels: a seed that wraps replies (a stand-in data file's
// {"history": {"<id>": [rows]}}) reaches the readers too.
template <class Visit>
void forEachLevel(const QJsonValue &value, Visit visit, int depth = 2)
{
    visit(value);
    if (depth == 0)
        return;
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            forEachLevel(it.value(), visit, depth - 1);
    } else if (value.isArray()) {
        for (const QJsonValue &element : value.toArray())
            forEachLevel(element, visit, depth - 1);
    }
}

// Decodes the value as T with both key strategies; what decodes must encode again.
// Errors are expected; anything else (a crash, a sanitizer report) is a finding.
template <class T, bool encodable = true>
void decodeAs(const QJsonValue &value)
{
    for (const json::KeyStrategy keys : {json::KeyStrategy::SnakeCase, json::KeyStrategy::Verbatim}) {
        try {
            const T decoded = json::decode<T>(value, keys);
            if constexpr (encodable)
                (void)json::toBytes(json::encode(decoded, keys));
        } catch (const json::DecodingError &) {
        } catch (const json::EncodingError &) {
        }
    }
}

}  // namespace fuzzjson
