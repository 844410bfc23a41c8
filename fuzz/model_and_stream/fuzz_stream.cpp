// Arbitrary bytes as the body of the event stream: split into chunks at
// positions taken from the input, read line by line, each data line through the
// envelope parser and then through a transformer's handle(), which hands every
// transformed event to its subscribers in turn; a subscriber added meanwhile
// must wait for the next event.
// Seeds: the stand-in's research scripts as stream bodies.
#include "eventtransformer.h"
#include "fuzzjson.h"
#include "fuzzstream.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the chunk length, so splits land everywhere.
    const qsizetype chunk = 1 + data[0] % 16;
    const QByteArray body(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    // A handler added while an event is delivered first sees the next event.
    EventTransformer transformer;
    int delivered = 0;
    std::optional<int> addedAt;
    transformer.subscribe([&](const TransformedEvent &) {
        ++delivered;
        if (addedAt)
            return;
        addedAt = delivered;
        transformer.subscribe([&](const TransformedEvent &) {
            if (delivered == *addedAt)
                std::abort();
        });
    });

    fuzzing::feedStream(body, chunk, transformer);
    return 0;
}
