// Feeds arbitrary bytes to every reader of the service's replies: the JSON parser
// and codec (with both key strategies, into nested and list replies), the server
// date rules, the error-body reader and the log preview. None of them may crash,
// hang or read out of bounds; errors are expected.
#include "apiclient.h"
#include "wiretypes.h"

#include <cstddef>
#include <cstdint>

namespace {

template <class T>
void decodeAs(const QJsonValue &value)
{
    for (const json::KeyStrategy keys : {json::KeyStrategy::SnakeCase, json::KeyStrategy::Verbatim}) {
        try {
            const T decoded = json::decode<T>(value, keys);
            // What decodes must encode again.
            (void)json::toBytes(json::encode(decoded, keys));
        } catch (const json::DecodingError &) {
        } catch (const json::EncodingError &) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    const QString text = QString::fromUtf8(bytes);
    (void)parseServerDate(text);
    (void)parseCalendarDate(text);
    (void)json::convertFromSnakeCase(text);
    (void)json::convertToSnakeCase(text);

    (void)APIClient::parseErrorBody(bytes);
    (void)APIClient::bodyPreview(QStringLiteral("/api/matters"), bytes);

    QJsonValue value;
    try {
        value = json::parse(bytes);
    } catch (const json::DecodingError &) {
        return 0;
    }
    decodeAs<LoginResponse>(value);
    decodeAs<BoardResponse>(value);
    decodeAs<UsageResponse>(value);
    decodeAs<QList<InvoiceRow>>(value);
    decodeAs<PasskeyCredentialList>(value);
    decodeAs<PasskeyRegisterChallenge>(value);
    decodeAs<ProfileUpdatePatch>(value);
    decodeAs<QMap<QString, QJsonValue>>(value);
    return 0;
}
