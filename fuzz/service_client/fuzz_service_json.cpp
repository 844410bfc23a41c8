// Feeds arbitrary bytes to the service client's own readers: the JSON parser and
// codec (both key strategies, the profile patch's null, a map of values), the
// server date rules, the error-body reader and the log preview. None of them may
// crash, hang or read out of bounds; errors are expected. The reply types are
// fuzz_records' part.
#include "apiclient.h"
#include "fuzzjson.h"
#include "wiretypes.h"

#include <cstddef>
#include <cstdint>

using fuzzjson::decodeAs;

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

    const std::optional<QJsonValue> parsed = fuzzjson::parse(bytes);
    if (!parsed)
        return 0;
    const QJsonValue &value = *parsed;
    decodeAs<ProfileUpdatePatch>(value);
    decodeAs<QMap<QString, QJsonValue>>(value);
    return 0;
}
