#pragma once

// The grammar of the research stream's body, apart from the transport: bytes in,
// one call per "data:" line out, and the JSON envelope of such a line.
//
// Lines end at LF, CR LF or CR. "id:" sets the id of the next data line (trimmed
// of horizontal white space; an empty id is still an id). "data:" is one event
// (one leading space removed); data lines are never joined. Everything else
// ("event:", "retry:", comments) is ignored and leaves the pending id alone.
//
// A line counts only once its line break has arrived: a body that ends or is cut
// inside a line drops that line, so a cut event is never delivered half and its id
// never becomes the one to resume from. Each byte is scanned for a line break once,
// however small the pieces it arrives in.

#include "sseevent.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QLoggingCategory>
#include <QString>

#include <functional>
#include <optional>
#include <variant>

Q_DECLARE_LOGGING_CATEGORY(lcSse)

struct SSEDataLine {
    QString payload{};
    std::optional<QString> id{};  // the pending id when the line was read

    bool operator==(const SSEDataLine &) const = default;
};

class SSELineReader {
public:
    using Sink = std::function<void(const SSEDataLine &)>;

    // Appends a chunk and hands over every data line it completes.
    void feed(QByteArrayView chunk, const Sink &sink);
    // The body ended: a last line without its line break is dropped, and so is
    // an id not yet followed by its data line.
    void finish();
    // A new connection: nothing buffered, no pending id.
    void reset();

private:
    void takeLines(const Sink &sink);
    void handleLine(QStringView line, const Sink &sink);

    QByteArray m_buffer;     // the bytes of the line not yet ended
    qsizetype m_scanned = 0;  // how many of them are known to hold no line break
    std::optional<QString> m_pendingID;
};

// An "auth_error" envelope: the "code" and "error" texts of its data.
struct SSEAuthError {
    std::optional<QString> code{};
    std::optional<QString> message{};

    bool operator==(const SSEAuthError &) const = default;
};

// A data line's JSON envelope: an event, an authentication error, or nothing
// when the payload is not a JSON object (logged at debug level).
using SSEEnvelope = std::variant<std::monostate, SSEEvent, SSEAuthError>;
SSEEnvelope parseEnvelope(const SSEDataLine &line);
