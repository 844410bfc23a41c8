// An error reply's body, as the service or anything between sends it, through
// APIError: the sentence a user sees comes from the body's own message or is the
// client's own text, never the raw body. The first byte picks the status.
// Seeds: the stand-in's data (its error bodies and every other reply).
#include "apierror.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const int status = 400 + data[0] % 200;
    const QString body = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    const std::optional<QString> message = APIError::bodyMessage(body);
    const QString shown = APIError::httpStatus(status, body).errorDescription();
    if (message) {
        if (message->isEmpty() || shown != *message) {
            std::fprintf(stderr, "a body's message is not what the user sees\n");
            std::abort();
        }
    } else if (!shown.startsWith(QStringLiteral("HTTP ") + QString::number(status) + u':')) {
        std::fprintf(stderr, "without a message the user sees more than the status\n");
        std::abort();
    }
    (void)APIError::httpStatus(status, std::nullopt).errorDescription();
    return 0;
}
