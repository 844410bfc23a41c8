// Arbitrary bytes as the body of the event stream: split into chunks at
// positions taken from the input, read line by line, each data line through the
// envelope parser and the event transformer.
#include "eventtransformer.h"
#include "sseparser.h"

#include <QByteArray>
#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the chunk length, so splits land everywhere.
    const qsizetype chunk = 1 + data[0] % 16;
    const QByteArray body(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    SSELineReader reader;
    const auto sink = [](const SSEDataLine &line) {
        SSEEnvelope envelope = parseEnvelope(line);
        if (const auto *event = std::get_if<SSEEvent>(&envelope))
            (void)EventTransformer::transform(*event);
    };
    for (qsizetype at = 0; at < body.size(); at += chunk)
        reader.feed(QByteArrayView(body).sliced(at, std::min(chunk, body.size() - at)), sink);
    reader.finish(sink);
    return 0;
}
