// Arbitrary bytes into the tolerant readers and the record decoders: any input
// either decodes or raises json::DecodingError; nothing else may happen.
#include "chatmessage.h"
#include "json.h"
#include "jsonvalues.h"
#include "records.h"

#include <QByteArray>
#include <QJsonArray>
#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>

namespace {

template <class T, bool encodable = true>
void tryDecode(const QJsonValue &value)
{
    for (auto keys : {json::KeyStrategy::SnakeCase, json::KeyStrategy::Verbatim}) {
        try {
            const T decoded = json::decode<T>(value, keys);
            if constexpr (encodable)
                (void)json::encode(decoded);
        } catch (const json::DecodingError &) {
        } catch (const json::EncodingError &) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QJsonValue value;
    try {
        value = json::parse(bytes);
    } catch (const json::DecodingError &) {
        // Not JSON: still a text the string helpers must survive.
        const QString text = QString::fromUtf8(bytes);
        (void)parseDecimalInt64(text);
        (void)leadingGraphemes(text, 80);
        return 0;
    }
    tryDecode<ChatSession>(value);
    tryDecode<VaultDocument>(value);
    tryDecode<QList<VaultDocument>>(value);
    tryDecode<AnyDecodable, false>(value);
    tryDecode<ClarifyingQuestion>(value);
    tryDecode<Matter>(value);
    tryDecode<Announcement>(value);
    tryDecode<ReferrerSummary>(value);
    tryDecode<QList<SkillCategory>>(value);
    tryDecode<StageResponse>(value);
    (void)anyToInt(value);
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            (void)anyToInt(it.value());
    }
    return 0;
}
