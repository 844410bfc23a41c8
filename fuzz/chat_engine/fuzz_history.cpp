// Arbitrary bytes as a conversation's stored rows: the tolerant row reader, then
// the conversion into messages with the folding of artifact and shared-document
// rows. Reading may fail only with json::DecodingError; the conversion takes any
// rows and never yields more messages than rows. Seeds: the stand-in's data.
#include "chathistory.h"
#include "fuzzjson.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void readHistory(const QJsonValue &value)
{
    fuzzjson::decodeAs<HistoryMessage, false>(value);
    try {
        const QList<HistoryMessage> rows =
            value.isArray() ? json::decode<QList<HistoryMessage>>(value, json::KeyStrategy::SnakeCase)
                            : json::decode<HistoryResponse>(value, json::KeyStrategy::SnakeCase).messages;
        static const QDateTime now = QDateTime::fromSecsSinceEpoch(1'750'000'000, Qt::UTC);
        const QList<ChatMessage> messages = history::messagesFromHistory(rows, QStringLiteral("session-1"), now);
        if (messages.size() > rows.size())
            std::abort();
    } catch (const json::DecodingError &) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const std::optional<QJsonValue> value = fuzzjson::parse(bytes))
        fuzzjson::forEachLevel(*value, readHistory);
    return 0;
}
