#include "sseparser.h"

#include "jsonvalues.h"

#include <QJsonDocument>
#include <QJsonParseError>

Q_LOGGING_CATEGORY(lcSse, CORVANTA_APP_ID ".sse")

namespace {

// Spaces, tabs and other horizontal white space; not line breaks.
bool isHorizontalSpace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimmedHorizontally(QStringView text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && isHorizontalSpace(text[begin]))
        ++begin;
    while (end > begin && isHorizontalSpace(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin).toString();
}

}  // namespace

void SSELineReader::feed(QByteArrayView chunk, const Sink &sink)
{
    m_buffer.append(chunk);
    takeLines(sink);
}

void SSELineReader::finish()
{
    // What is left was cut off by the end of the body: the resume brings it whole.
    reset();
}

void SSELineReader::reset()
{
    m_buffer.clear();
    m_scanned = 0;
    m_pendingID.reset();
}

// The empty line between the CR and the LF of a CR LF is skipped like any other.
void SSELineReader::takeLines(const Sink &sink)
{
    const char *data = m_buffer.constData();
    const qsizetype size = m_buffer.size();
    qsizetype start = 0;
    for (qsizetype i = m_scanned; i < size; ++i) {
        const char c = data[i];
        if (c != '\n' && c != '\r')
            continue;
        if (i > start)
            handleLine(QString::fromUtf8(data + start, i - start), sink);
        start = i + 1;
    }
    if (start > 0)
        m_buffer.remove(0, start);
    m_scanned = m_buffer.size();
}

void SSELineReader::handleLine(QStringView line, const Sink &sink)
{
    if (line.isEmpty())
        return;
    if (line.startsWith(u"id:")) {
        m_pendingID = trimmedHorizontally(line.sliced(3));
        return;
    }
    if (!line.startsWith(u"data:"))
        return;
    QStringView payload = line.sliced(5);
    if (payload.startsWith(u' '))
        payload = payload.sliced(1);
    const SSEDataLine data{payload.toString(), std::exchange(m_pendingID, std::nullopt)};
    sink(data);
}

SSEEnvelope parseEnvelope(const SSEDataLine &line)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line.payload.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        // The payload may be the user's conversation: its length and the reason only.
        const QString reason =
            error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("not a JSON object");
        qCDebug(lcSse, "SSE parse failed: length=%lld reason=%s", qlonglong(line.payload.size()),
                qUtf8Printable(reason));
        return std::monostate{};
    }
    const QJsonObject envelope = document.object();
    const QString type = stringAt(envelope, QLatin1StringView("type")).value_or(QStringLiteral("message"));
    const QJsonValue dataValue = envelope.value(QLatin1StringView("data"));
    const QJsonObject data = dataValue.isObject() ? dataValue.toObject() : QJsonObject();
    if (type == u"auth_error")
        return SSEAuthError{stringAt(data, QLatin1StringView("code")), stringAt(data, QLatin1StringView("error"))};
    return SSEEvent{line.id,
                    type,
                    stringAt(envelope, QLatin1StringView("session_id")),
                    stringAt(envelope, QLatin1StringView("turn_id")),
                    data,
                    line.payload};
}
