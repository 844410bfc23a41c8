#pragma once

// An event-stream body fed to a transformer the way the client reads one: in
// slices of `chunk` bytes through the line reader, each data line through the
// envelope parser, each event through handle().
#include "eventtransformer.h"
#include "sseparser.h"

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <variant>

namespace fuzzing {

inline void feedStream(const QByteArray &body, qsizetype chunk, EventTransformer &transformer)
{
    SSELineReader reader;
    const auto sink = [&transformer](const SSEDataLine &line) {
        SSEEnvelope envelope = parseEnvelope(line);
        if (const auto *event = std::get_if<SSEEvent>(&envelope))
            transformer.handle(*event);
    };
    for (qsizetype at = 0; at < body.size(); at += chunk)
        reader.feed(QByteArrayView(body).sliced(at, std::min(chunk, body.size() - at)), sink);
    reader.finish();
}

}  // namespace fuzzing
