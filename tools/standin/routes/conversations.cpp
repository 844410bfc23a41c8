// The event stream, research turns played from scripts, conversation history,
// feedback, and documents staged into a conversation.
#include "demostate.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTimer>

namespace demo {

namespace {

// Which scripted turn answers a message: answers to clarifying questions get the
// answer that uses them (their question texts may hold any of the words below,
// which would ask the questions again); otherwise a word in it picks one, else
// the basic research turn.
QString scriptFor(const QString &message)
{
    if (message.startsWith(u"User answers to clarifying questions:"))
        return QStringLiteral("research-answers");
    const QString text = message.toLower();
    if (text.contains(u"slp") || text.contains(u"special leave"))
        return QStringLiteral("research-slp");
    if (text.contains(u"opinion") || text.contains(u"draft"))
        return QStringLiteral("research-opinion");
    if (text.contains(u"quash") || text.contains(u"clarify"))
        return QStringLiteral("research-clarify");
    return QStringLiteral("research-basic");
}

// Text values "$TURN_ID" and "$SESSION_ID" anywhere in a script's data become the turn's ids.
QJsonValue fillIds(const QJsonValue &value, const QString &sessionId, const QString &turnId)
{
    if (value.isString()) {
        if (value.toString() == u"$TURN_ID")
            return turnId;
        if (value.toString() == u"$SESSION_ID")
            return sessionId;
        return value;
    }
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue &element : value.toArray())
            out.append(fillIds(element, sessionId, turnId));
        return out;
    }
    if (value.isObject()) {
        QJsonObject out;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            out.insert(it.key(), fillIds(it.value(), sessionId, turnId));
        return out;
    }
    return value;
}

QString newSessionId(State &demo)
{
    return State::newId(demo.sessionSerial, QStringLiteral("demo-session-%1"), [&demo](const QString &id) {
        return indexOf(demo.sessions, "session_id", id) >= 0 || demo.history.contains(id);
    });
}

// Whether a row of any conversation names the document.
bool holdsDocument(const State &demo, qint64 documentId)
{
    for (const QJsonArray &rows : std::as_const(demo.history))
        for (const QJsonValue &row : rows)
            if (row.toObject().value("metadata").toObject().value("document_id").toInteger(-1) == documentId)
                return true;
    return false;
}

// The vault's id of a document attached in a chat.
QString vaultId(qint64 documentId)
{
    return QStringLiteral("v-%1").arg(documentId);
}

// A document attached in a chat is kept in the vault with the account's other
// uploads, filed under the conversation's matter; it is "processing" until the
// service has read it.
void addToVault(State &demo, qint64 documentId, const QString &sessionId, const standin::FormPart &file)
{
    const QString id = vaultId(documentId);
    QJsonObject document{
        {"id", id},
        {"title", QFileInfo(file.fileName).completeBaseName()},
        {"original_filename", file.fileName},
        {"mime_type", file.contentType.isEmpty() ? QStringLiteral("application/octet-stream")
                                                 : QString::fromLatin1(file.contentType)},
        {"file_size_bytes", file.data.size()},
        {"source", "upload"},
        {"status", "processing"},
        {"summary", "Attached in a conversation."},
        {"created_at", ago(0)},
    };
    if (const int at = indexOf(demo.sessions, "session_id", sessionId); at >= 0)
        if (const QJsonValue matter = demo.sessions.at(at).toObject().value("matter_id"); matter.isString())
            document.insert("matter_id", matter);
    demo.vault.prepend(document);
    demo.uploads.insert(id, file.data);
}

void touchSession(State &demo, const QString &sessionId)
{
    if (const int at = indexOf(demo.sessions, "session_id", sessionId); at >= 0) {
        QJsonObject session = demo.sessions.at(at).toObject();
        session.insert("message_count", demo.history.value(sessionId).size());
        session.insert("last_message_at", ago(0));
        demo.sessions.replace(at, session);
    }
}

// What a played turn leaves in its conversation's history, as the service stores
// it: the final answer, and the rows of artifacts, shared documents and questions.
void record(State &demo, const QJsonObject &envelope)
{
    const QString type = envelope.value("type").toString();
    const QJsonObject data = envelope.value("data").toObject();
    const QString sessionId = envelope.value("session_id").toString();
    const QString turnId = envelope.value("turn_id").toString();
    if (sessionId.isEmpty() || turnId.isEmpty() || turnId.contains(u"::"))
        return;
    const QJsonArray &rows = demo.history[sessionId];
    const QString id = State::newId(demo.serial, turnId + QStringLiteral("-r%1"),
                                    [&rows](const QString &id) { return indexOf(rows, "id", id) >= 0; });
    QJsonObject row{
        {"id", id}, {"role", "assistant"}, {"turn_id", turnId}, {"agent_type", "varo"}, {"created_at", ago(0)}};
    if (type == u"message" && !data.value("delta").toBool()) {
        row.insert("content", data.value("content").toString());
    } else if (type == u"artifact_ready") {
        row.insert("content_type", "artifact");
        row.insert("metadata", QJsonObject{{"artifact_id", data.value("artifact_id")},
                                           {"title", data.value("title")},
                                           {"content_format", data.value("content_type")},
                                           {"full_content", data.value("content")},
                                           {"pdf_url", data.value("pdf_url")},
                                           {"docx_url", data.value("docx_url")}});
    } else if (type == u"document_shared") {
        row.insert("content_type", "document_shared");
        row.insert("metadata", data);
    } else if (type == u"document_ready") {
        // A document attached in a chat is in the vault from its upload; now it is read.
        const int at = indexOf(demo.vault, "id", vaultId(data.value("document_id").toInteger()));
        if (at >= 0) {
            QJsonObject document = demo.vault.at(at).toObject();
            document.insert("status", "ready");
            demo.vault.replace(at, document);
        }
        return;
    } else if (type == u"clarifying_questions") {
        row.insert("content", data.value("context").toString());
        row.insert("content_type", "clarifying_questions");
        row.insert("metadata", data);
    } else {
        return;
    }
    demo.history[sessionId].append(row);
    touchSession(demo, sessionId);
}

void sendEnvelope(State &demo, const QJsonObject &envelope)
{
    const QByteArray id =
        QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + '-' + QByteArray::number(++demo.eventSerial);
    demo.server()->sendEvent(id, QJsonDocument(envelope).toJson(QJsonDocument::Compact));
}

// One step after another, so that the events keep their order however the
// timers fall.
void playSteps(State &demo, QList<std::pair<int, QJsonObject>> steps, qsizetype next)
{
    if (next >= steps.size())
        return;
    const int delay = int(steps[next].first * demo.pace);
    QTimer::singleShot(delay, Qt::PreciseTimer, &demo, [&demo, steps = std::move(steps), next]() mutable {
        record(demo, steps[next].second);
        sendEnvelope(demo, steps[next].second);
        playSteps(demo, std::move(steps), next + 1);
    });
}

// A script is JSON lines: {"delay_ms": N, "type": "...", "data": {...}}, with
// optional "no_turn": true (no turn id) or "turn_prefix": "opinion::" (the turn id
// of a delegated run or a verification: the prefix and the turn's id). The
// session and turn ids are filled in; each event gets an id like "1700000000000-3".
void playScript(State &demo, const QString &name, const QString &sessionId, const QString &turnId)
{
    QFile file(demo.scripts().filePath(name + QStringLiteral(".jsonl")));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("corvanta-standin: no script %s", qPrintable(file.fileName()));
        return;
    }
    QList<std::pair<int, QJsonObject>> steps;  // delay before the event, the envelope
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QJsonObject step = QJsonDocument::fromJson(line).object();
        if (step.isEmpty())
            continue;
        QJsonObject envelope{{"type", step.value("type")},
                             {"data", fillIds(step.value("data"), sessionId, turnId)},
                             {"session_id", sessionId}};
        if (!step.value("no_turn").toBool())
            envelope.insert("turn_id", step.value("turn_prefix").toString() + turnId);
        steps.append({step.value("delay_ms").toInt(), envelope});
    }
    playSteps(demo, std::move(steps), 0);
}

// The service reads a staged document and reports it on the stream: intake
// started, extraction, its reasoning in pieces, then what it found.
void playIntake(State &demo, const QString &sessionId, qint64 documentId, const QString &fileName)
{
    const QString name = fileName.toLower();
    QString type = QStringLiteral("legal_document");
    QJsonArray parties;
    if (name.contains(u"sale")) {
        type = QStringLiteral("sale_deed");
        parties = {"Vendor", "Purchaser"};
    } else if (name.contains(u"lease") || name.contains(u"rent")) {
        type = QStringLiteral("lease_deed");
        parties = {"Lessor", "Lessee"};
    } else if (name.contains(u"order") || name.contains(u"judgment")) {
        type = QStringLiteral("court_order");
        parties = {"Appellant", "Respondent"};
    } else if (name.contains(u"fir")) {
        type = QStringLiteral("first_information_report");
        parties = {"Complainant"};
    }
    const QString doc = QString::number(documentId);
    const auto envelope = [&](const char *eventType, const QString &turn, const QJsonObject &data) {
        return QJsonObject{{"type", eventType}, {"session_id", sessionId}, {"turn_id", turn}, {"data", data}};
    };
    QJsonObject ready{{"document_id", documentId}, {"filename", fileName}};
    QJsonObject metadata{{"document_type", type}};
    if (!parties.isEmpty())
        metadata.insert("parties", parties);
    ready.insert("metadata", metadata);
    QList<std::pair<int, QJsonObject>> steps{
        {300, envelope("intake_started", "stage-" + doc,
                       {{"document_ids", QJsonArray{documentId}}, {"filenames", QJsonArray{fileName}}})},
        {200, envelope("document_processing", "doc-" + doc,
                       {{"document_id", documentId}, {"filename", fileName}, {"status", "extracting"}})},
        {400, envelope("thinking", "doc-intake-" + doc,
                       {{"message", "Reading " + fileName + ": identifying the instrument and its parties. "},
                        {"delta", true}})},
        {300, envelope("thinking", "doc-intake-" + doc,
                       {{"message", "Recitals, schedule of property and execution clauses found."}, {"delta", true}})},
        {400, envelope("document_ready", "doc-" + doc, ready)},
    };
    playSteps(demo, std::move(steps), 0);
}

}  // namespace

void conversations(State &demo)
{
    const QJsonObject data = demo.load(QStringLiteral("conversations"));
    demo.sessions = data.value("sessions").toArray();
    const QJsonObject history = data.value("history").toObject();
    for (auto it = history.begin(); it != history.end(); ++it)
        demo.history.insert(it.key(), it.value().toArray());

    // The service keeps an idle stream alive with a heartbeat, which the app ignores.
    demo.heartbeat.setInterval(std::chrono::seconds(20));
    QObject::connect(&demo.heartbeat, &QTimer::timeout, &demo, [&demo] {
        sendEnvelope(demo, QJsonObject{{"type", "heartbeat"}, {"data", QJsonObject()}});
    });
    demo.heartbeat.start();

    demo.route("GET", QStringLiteral("/api/events"), [&demo](const Request &r) {
        if (demo.accessToken.isEmpty() || r.queryValue("access_token") != demo.accessToken)
            return demo.unauthorised();
        return Reply::eventStream();
    });

    demo.routeSignedIn("POST", QStringLiteral("/api/research"), [&demo](const Request &r) {
        const QJsonObject body = r.json().object();
        QString sessionId = body.value("session_id").toString();
        const QString message = body.value("message").toString();
        if (sessionId.isEmpty())
            sessionId = newSessionId(demo);
        // A new conversation, or one that so far holds only staged documents, is
        // listed from its first message.
        if (indexOf(demo.sessions, "session_id", sessionId) < 0) {
            demo.sessions.prepend(QJsonObject{{"session_id", sessionId},
                                              {"title", message.left(80)},
                                              {"last_message_at", ago(0)},
                                              {"message_count", 0}});
        }
        const QString turnId =
            State::newId(demo.turnSerial, QStringLiteral("demo-turn-%1"), [&demo](const QString &id) {
                for (const QJsonArray &rows : std::as_const(demo.history))
                    if (indexOf(rows, "turn_id", id) >= 0)
                        return true;
                return false;
            });
        demo.history[sessionId].append(QJsonObject{{"id", turnId + "-q"},
                                                   {"role", "user"},
                                                   {"content", message},
                                                   {"turn_id", turnId},
                                                   {"agent_type", "varo"},
                                                   {"created_at", ago(0)}});
        touchSession(demo, sessionId);
        // Let the acknowledgement reach the client before the turn's events.
        const QString script = scriptFor(message);
        QTimer::singleShot(50, &demo,
                           [&demo, script, sessionId, turnId] { playScript(demo, script, sessionId, turnId); });
        return json(QJsonObject{{"session_id", sessionId}, {"turn_id", turnId}});
    });

    demo.routeSignedIn("GET", QStringLiteral("/api/conversations/session/:id"), [&demo](const Request &r) {
        const QString id = r.params.value("id");
        if (!demo.history.contains(id))
            return error(404, "not_found", "Conversation not found");
        return json(QJsonObject{{"session_id", id}, {"messages", demo.history.value(id)}});
    });

    demo.routeSignedIn("DELETE", QStringLiteral("/api/conversations/session/:id"), [&demo](const Request &r) {
        const QString id = r.params.value("id");
        const int at = indexOf(demo.sessions, "session_id", id);
        if (at < 0)
            return error(404, "not_found", "Conversation not found");
        demo.sessions.removeAt(at);
        demo.history.remove(id);
        return Reply::empty(204);
    });

    demo.routeSignedIn("POST", QStringLiteral("/api/feedback"), [&demo](const Request &r) {
        const QJsonObject body = r.json().object();
        QJsonArray &rows = demo.history[body.value("session_id").toString()];
        for (qsizetype i = 0; i < rows.size(); ++i) {
            QJsonObject row = rows.at(i).toObject();
            if (row.value("turn_id") == body.value("turn_id") && row.value("role") == QLatin1String("assistant")) {
                row.insert("feedback_rating", body.contains("rating") ? body.value("rating") : QJsonValue());
                rows.replace(i, row);
            }
        }
        return Reply::empty(204);
    });

    demo.routeSignedIn("POST", QStringLiteral("/api/documents/stage"), [&demo](const Request &r) {
        const standin::FormPart *file = r.part("file");
        if (!file)
            return error(400, "missing_file", "Attach the document as the form field \"file\"");
        const standin::FormPart *session = r.part("session_id");
        const QString sessionId = session ? QString::fromUtf8(session->data) : newSessionId(demo);
        const qint64 stagingId =
            State::newId(demo.serial, QStringLiteral("%1"), [&demo](const QString &id) {
                return holdsDocument(demo, id.toLongLong()) || indexOf(demo.vault, "id", vaultId(id.toLongLong())) >= 0;
            }).toLongLong();
        addToVault(demo, stagingId, sessionId, *file);
        const QString fileName = file->fileName;
        QTimer::singleShot(
            0, &demo, [&demo, sessionId, stagingId, fileName] { playIntake(demo, sessionId, stagingId, fileName); });
        return json(QJsonObject{
            {"staging_id", stagingId},
            {"session_id", sessionId},
            {"original_filename", file->fileName},
            {"file_size_bytes", file->data.size()},
            {"content_type", QString::fromLatin1(file->contentType)},
        });
    });
}

}  // namespace demo
