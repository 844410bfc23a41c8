/*
 * Checks how a raw server-sent event becomes a typed application event, or is dropped, and what is
 * logged in either case. Table rows hold the event type, turn id and JSON payload as text. A
 * helper builds the raw event from them, the transformer converts it, and the result is compared
 * as the one-line text that describe() writes. The remaining tests cover what a text table cannot
 * express well: generated ids and times, log privacy, the JSON parsing helpers and the order of
 * delivery to subscribers. The tests share no state, since each builds its own events, log capture
 * and transformer.
 */
#include "describeevent.h"
#include "eventtransformer.h"
#include "jsonvalues.h"
#include "logcapture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

using testing::describe;

namespace {

// Needed because an empty turn id is a legal value with its own rows, so "" cannot also stand for
// an absent one.
const QString kNone = QStringLiteral("<none>");  // an absent turn id in the tables

// Builds the event from one payload in two forms: parsed into data, and as text in raw. The
// session id is fixed to s1, so a test that cares about it has to overwrite it.
SSEEvent rawEvent(const QString &type, const QString &turnID, const QByteArray &data)
{
    SSEEvent e;
    e.type = type;
    e.sessionID = QStringLiteral("s1");
    // Leaves the optional without a value for kNone. An empty string is still assigned, giving a
    // turn id that is present but empty.
    if (turnID != kNone)
        e.turnID = turnID;
    e.data = QJsonDocument::fromJson(data).object();
    // The payload bytes are spliced in as written, not serialised again, so key order and spacing
    // survive. Rows that spell out a raw text must therefore repeat the payload character for
    // character.
    e.raw = QString::fromUtf8(R"({"type":")" + type.toUtf8() + R"(","data":)" + data + "}");
    return e;
}

}  // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot with the same name without that ending, which then runs once per row, so the two names must
// change together.
class EventTransformerTest : public QObject {
    Q_OBJECT
private slots:
    void transform_data();
    void transform();
    void scopes_data();
    void scopes();
    void everyIgnoredTypeIsSilent();
    void keepsSessionAndTurn();
    void oviaTipGetsIdAndTime();
    void dropLineQuotesNoContent();
    void anyToInt_data();
    void anyToInt();
    void parseClarifyingQuestion();
    void deliversToEveryHandlerInOrder();
};

// Columns: the event type, its turn id, its data, the typed event as
// describe() writes it ("" = dropped) and the transform log line ("" = none).
void EventTransformerTest::transform_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("turnID");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("log");

    // Takes the log line before the turn id, although the table stores the turn id second. A row
    // that needs its own turn id but expects no log line therefore passes {} for the log.
    auto row = [](const char *name, const char *type, const QByteArray &data, const QString &expected,
                  const QString &log = {}, const QString &turnID = QStringLiteral("t1")) {
        QTest::newRow(name) << QString::fromLatin1(type) << turnID << data << expected << log;
    };
    // Gives the start of the error line for a dropped event. Rows append " raw=" and the event
    // text to the reason, and transform() turns that part into the form that is really logged.
    auto dropped = [](const QString &reason) {
        return QStringLiteral("error: SSE transform dropped event: ") + reason;
    };

    // message
    row("delta", "message", R"({"content":"Hi","delta":true})", "assistantDelta Hi");
    // A delta with no text is dropped silently, while a final message with no text is still
    // delivered, as the "final without anything" row shows.
    row("empty delta", "message", R"({"content":"","delta":true})", "");
    row("delta without content", "message", R"({"delta":true})", "");
    row("final without anything", "message", "{}", "assistantFinal");
    // Only the JSON value true marks a delta. The string "true" does not count, so this message is
    // taken as final.
    row("delta as text", "message", R"({"content":"Hi","delta":"true"})", "assistantFinal Hi");
    row("delta false", "message", R"({"content":"Done","delta":false})", "assistantFinal Done");
    // Content of the wrong JSON type is treated as absent and does not cause the event to be
    // dropped.
    row("content not text", "message", R"({"content":5})", "assistantFinal");

    // thinking
    row("thinking message", "thinking", R"({"message":"A","delta":true})", "thinking A true");
    row("thinking text", "thinking", R"({"text":"B"})", "thinking B false");
    // The fallback from message to text depends on the JSON type, not on emptiness. An empty
    // message string still wins and the event is dropped, whereas the number 3 in the next row is
    // passed over and text supplies "B".
    row("empty message beats text", "thinking", R"({"message":"","text":"B"})", "");
    row("thinking message not text", "thinking", R"({"message":3,"text":"B","delta":"yes"})", "thinking B false");
    row("thinking without text", "thinking", "{}", "");

    // tools
    row("background end says failed", "tool_end", R"({"tool_name":"legal__trigger_deep_research","status":"failed"})",
        "tool trigger_deep_research/legal__trigger_deep_research end background bg");
    // The expected text gives the short name, the name as received, the phase, the status and a bg
    // mark for background tools. The short name has lost its "legal__" prefix. With no status in
    // the payload, a failed event reports failed.
    row("background failed", "tool_failed", R"({"tool_name":"legal__trigger_deep_research"})",
        "tool trigger_deep_research/legal__trigger_deep_research failed failed bg");
    row("background start", "tool_start", R"({"tool_name":"trigger_deep_research"})",
        "tool trigger_deep_research/trigger_deep_research start running bg");
    // For a background tool, success means only that the work was handed over, so the status
    // becomes background and not completed. The next row has the same result for "completed", even
    // on a failed event.
    row("background start says success", "tool_start", R"({"tool_name":"trigger_slp_draft","status":"success"})",
        "tool trigger_slp_draft/trigger_slp_draft start background bg");
    row("background failed says completed", "tool_failed", R"({"name":"trigger_case_research","status":"completed"})",
        "tool trigger_case_research/trigger_case_research failed background bg");
    // The trigger_ prefix alone does not make a tool a background one. This name has the prefix,
    // yet ends as an ordinary completed tool.
    row("scholar search is not background", "tool_end", R"({"tool_name":"trigger_scholar_search"})",
        "tool trigger_scholar_search/trigger_scholar_search end completed");
    row("no tool name", "tool_start", "{}", "tool unknown/unknown start running");
    // A tool_name that is not text is skipped and name is used in its place. With neither, both
    // names become "unknown", as in the row above.
    row("name key", "tool_end", R"({"tool_name":7,"name":"search_web"})", "tool search_web/search_web end completed");
    // A recognised status outranks the event type: a start with "error" is failed, and in the next
    // row an end with "running" is still running.
    row("status error", "tool_start", R"({"tool_name":"search_web","status":"error"})",
        "tool search_web/search_web start failed");
    row("status running on end", "tool_end", R"({"tool_name":"search_web","status":"running"})",
        "tool search_web/search_web end running");
    row("status in another case", "tool_end", R"({"tool_name":"search_web","status":"Completed"})",
        "tool search_web/search_web end completed");
    // An unrecognised status is ignored and the event type decides, so "timeout" on a failed event
    // still gives failed.
    row("unknown status on failed", "tool_failed", R"({"tool_name":"search_web","status":"timeout"})",
        "tool search_web/search_web failed failed");

    // progress
    row("progress trimmed", "progress", R"({"message":"  Reading the judgment \n"})", "progress Reading the judgment");
    // Trimming comes before the check for emptiness, so a message of whitespace alone is dropped,
    // without a log line.
    row("progress blank", "progress", R"({"message":"  \n\t "})", "");
    row("progress without message", "progress", R"({"text":"x"})", "");

    // artifacts
    row("artifact full", "artifact_ready", R"({"artifact_id":"a1","title":"Opinion","content_type":"docx",
        "kind":"k","pdf_url":"p","docx_url":"d","url":"u","content":"# Opinion","verification_status":"passed"})",
        R"(artifactReady a1 Opinion docx "p" "t1" "# Opinion" "p" "d" "passed")");
    // The main url is the first one present of pdf_url, docx_url and url. The full row has all
    // three and gets "p", this one gets "d" and the next gets "u". The content type falls back
    // from content_type to kind and then to markdown.
    row("artifact url from docx", "artifact_ready", R"({"artifact_id":"a1","title":"T","docx_url":"d","url":"u"})",
        R"(artifactReady a1 T markdown "d" "t1" none none "d" none)");
    row("artifact url and kind", "artifact_ready", R"({"artifact_id":"a1","title":"T","url":"u","kind":"pdf"})",
        R"(artifactReady a1 T pdf "u" "t1" none none none none)");
    row("artifact without title", "artifact_ready", R"({"artifact_id":"a1"})", "",
        dropped(
            R"(artifact_ready missing artifact_id/title raw={"type":"artifact_ready","data":{"artifact_id":"a1"}})"));
    // An id must be text here. The number 1 is not converted, so the artifact counts as having no
    // id.
    row("artifact id not text", "artifact_ready", R"({"artifact_id":1,"title":"T"})", "",
        dropped(
            R"(artifact_ready missing artifact_id/title raw={"type":"artifact_ready","data":{"artifact_id":1,"title":"T"}})"));

    // clarifying questions
    row("questions", "clarifying_questions", R"({"context":"Before I answer","questions":[
        {"id":"q1","question":"Which court?","type":"single_select","options":["HC","SC"],"allow_other":true},
        {"id":"q2","question":"No type"},
        {"id":"q3","question":"Facts?","type":"free_text","options":["a",1],"allow_other":"yes"}]})",
        "clarifyingQuestions Before I answer false [q1|Which court?|single_select|HC,SC|true] "
        "[q3|Facts?|free_text||false]");
    const QString noQuestions = QStringLiteral("clarifying_questions with no decodable questions");
    // A question without a type is skipped on its own: q2 above disappears while q1 and q3 stay.
    // Here the skipped question was the only one, so nothing is left to ask and the event is
    // dropped.
    row("questions without type", "clarifying_questions", R"({"questions":[{"id":"q","question":"Q"}]})", "",
        dropped(noQuestions +
                R"( raw={"type":"clarifying_questions","data":{"questions":[{"id":"q","question":"Q"}]}})"));
    // An element that is not an object spoils the whole list, so the valid first question is lost
    // too. This is stricter than the skipping of a question that merely lacks a field.
    row("question not an object", "clarifying_questions",
        R"({"questions":[{"id":"q","question":"Q","type":"single_select"},"x"]})", "",
        dropped(
            noQuestions +
            R"( raw={"type":"clarifying_questions","data":{"questions":[{"id":"q","question":"Q","type":"single_select"},"x"]}})"));

    // workflow
    row("workflow start", "workflow_start", "{}", "workflowStart");
    row("workflow complete", "workflow_complete", "{}", "workflowComplete");
    row("user workflow start", "user_workflow_start", "{}", "userWorkflowStart");
    row("user workflow complete", "user_workflow_complete", "{}", "userWorkflowComplete");
    // An empty message is still text, so it hides error and the failure is delivered with no
    // wording. In the next row the number 4 is not text, so error is used, and with neither field
    // a stock sentence appears.
    row("failed, empty message", "workflow_failed", R"({"message":"","error":"E"})", "workflowFailed");
    row("failed, error only", "workflow_failed", R"({"message":4,"error":"Quota exceeded"})",
        "workflowFailed Quota exceeded");
    row("failed, nothing", "workflow_failed", "{}",
        "workflowFailed Something went wrong while generating the response.");
    row("error event", "error", R"({"message":"Tool crashed"})", "errorEvent Tool crashed");
    row("error event, nothing", "error", R"({"error":null})",
        "errorEvent Something went wrong while generating the response.");

    // delegated runs
    row("delegate start", "delegate_workflow_start", R"({"parent_turn_id":"t1","label":"Case law"})",
        "delegateStart caseresearch::7 t1 Case law", {}, "caseresearch::7");
    // An empty scope is accepted because the turn id is present. The two spaces in the expected
    // text enclose that empty scope.
    row("delegate start, empty scope", "delegate_workflow_start", R"({"parent_turn_id":"t1","label":"L"})",
        "delegateStart  t1 L", {}, "");
    // Both the label and the turn id are missing, and the log names the label, which fixes the
    // order of the checks: payload fields first, scope second. These drops are logged as info, not
    // as errors.
    row("delegate start without label or turn", "delegate_workflow_start", R"({"parent_turn_id":"t1"})", "",
        QString::fromUtf8("info: delegate_workflow_start without parent_turn_id/label — dropped"), kNone);
    row("delegate start without turn", "delegate_workflow_start", R"({"parent_turn_id":"t1","label":"L"})", "",
        QString::fromUtf8("info: delegate_workflow_start without scope turn_id — dropped"), kNone);
    row("delegate complete", "delegate_workflow_complete", "{}", "delegateComplete opinion::2", {}, "opinion::2");
    row("delegate complete without turn", "delegate_workflow_complete", "{}", "",
        QString::fromUtf8("info: delegate_workflow_complete without scope turn_id — dropped"), kNone);

    // shared documents
    row("document shared", "document_shared", R"({"url":"https://x/d.pdf","filename":"d.pdf","document_id":7,
        "file_size_bytes":"2048","file_type":"pdf"})",
        R"(documentShared 7 d.pdf https://x/d.pdf 2048 pdf "t1")");
    // Shows the defaults: document id 0 and file type bin. The size 12.9 is cut to 12, and the row
    // above shows that a size sent as the text "2048" is read as a number.
    row("document shared defaults", "document_shared", R"({"url":"u","filename":"f","file_size_bytes":12.9})",
        R"(documentShared 0 f u 12 bin "t1")");
    row("document shared without url", "document_shared", R"({"filename":"f"})", "",
        dropped(R"(document_shared missing url/filename raw={"type":"document_shared","data":{"filename":"f"}})"));

    // verification
    row("verification start", "verification_workflow_start", R"({"verification_id":"v1","parent_turn_id":"t1"})",
        "verification started v1 parent=t1", {}, "verify::v1");
    // A missing parent is logged as info, while a missing verification_id, tested further down, is
    // logged as an error with the event's type and length.
    row("verification start without parent", "verification_workflow_start", R"({"verification_id":"v1"})", "",
        QString::fromUtf8("info: verification_workflow_start without parent_turn_id — dropped"));
    row("pass start", "verification_pass_start", R"({"verification_id":"v1","pass_type":"intent"})",
        "verification passStarted v1 intent");
    // The pass type is optional and becomes an empty string, hence the trailing space in the
    // expected text.
    row("pass start defaults", "verification_pass_start", R"({"verification_id":"v1"})",
        "verification passStarted v1 ");
    row("pass complete", "verification_pass_complete",
        R"({"verification_id":"v1","pass_type":"source","verdict":"pass","report_text":"All cited"})",
        "verification passCompleted v1 source/pass/All cited");
    // An absent verdict and an empty one stay distinct: the intent verdict is none, the source
    // verdict is "".
    row("workflow complete, intent absent", "verification_workflow_complete",
        R"({"verification_id":"v1","overall_verdict":"pass","source_verdict":""})",
        R"(verification completed v1 overall=pass intent=none source="")");
    row("failed max retries", "verification_failed_max_retries", R"({"verification_id":"v1"})",
        "verification failedMaxRetries v1");
    row("crashed", "verification_failed", R"({"verification_id":"v1"})", "verification crashed v1");
    // All the verification types share one rule: the id must be text, so the number 5 is refused
    // and the event is dropped.
    for (const char *type :
         {"verification_workflow_start", "verification_pass_start", "verification_pass_complete",
          "verification_workflow_complete", "verification_failed_max_retries", "verification_failed"}) {
        QTest::addRow("%s without id", type)
            << type << "t1" << QByteArray(R"({"verification_id":5})") << ""
            << dropped(QString::fromLatin1(type) + " missing verification_id raw={\"type\":\"" + type +
                       R"(","data":{"verification_id":5}})");
    }

    // intake
    row("intake started", "intake_started", R"({"document_ids":[1,"2","abc",3.5],"filenames":["a.pdf","b.pdf"]})",
        "intakeStarted [1,2,3] [a.pdf,b.pdf]");
    // A document_ids value that is not a list gives an empty list, and one non-text filename
    // empties the whole filename list. Ids are handled one by one instead: in the row above "abc"
    // is skipped, "2" becomes 2 and 3.5 becomes 3.
    row("intake started, odd values", "intake_started", R"({"document_ids":"1","filenames":["a",2]})",
        "intakeStarted [] []");
    row("document processing", "document_processing", R"({"document_id":"12","filename":"a.pdf","status":"ocr"})",
        R"(documentProcessing 12 "a.pdf" "ocr")");
    // Nothing is required here. The id "x" is not a number and so becomes none, and the event is
    // still delivered.
    row("document processing, nothing", "document_processing", R"({"document_id":"x"})",
        "documentProcessing none none none");
    row("document ready", "document_ready",
        R"({"document_id":12,"filename":"deed.pdf","metadata":{"document_type":"sale_deed","parties":[{},{}]}})",
        R"(documentReady 12 "deed.pdf" "sale_deed" 2)");
    // The party count is read from a list inside metadata only. The number 2 is not taken as a
    // count and the outer parties list is ignored. An empty list, in the next row, counts as 0,
    // which differs from none.
    row("document ready, parties not a list", "document_ready", R"({"metadata":{"parties":2},"parties":[1]})",
        "documentReady none none none none");
    row("document ready, empty parties", "document_ready", R"({"metadata":{"parties":[]}})",
        "documentReady none none none 0");
    row("document error", "document_error", R"({"document_id":3,"filename":"f","error":"Unreadable"})",
        R"(documentError 3 "f" "Unreadable")");

    // side assistant
    row("tip", "ovia_tip", R"({"content":"Try the notice skill","tip_type":"skill","prompt":"Draft a notice"})",
        R"(oviaTip skill Try the notice skill "Draft a notice")");
    row("tip fallbacks", "ovia_tip", R"({"text":"T","kind":"k"})", "oviaTip k T none");
    row("tip default kind", "ovia_tip", R"({"text":"T"})", "oviaTip text T none");
    // As with thinking, an empty first choice still wins over the fallback, so the tip has no text
    // and is dropped.
    row("tip, empty content beats text", "ovia_tip", R"({"content":"","text":"T"})", "");

    // app-level refreshes
    row("token warning", "token_warning", "{}", "usageShouldRefresh");
    row("session update", "session_update", "{}", "mattersShouldRefresh");
    row("announcement", "announcement", "{}", "announcementsShouldRefresh");
    row("announcement ended", "announcement_ended", "{}", "announcementsShouldRefresh");
    row("briefcase tier", "briefcase_tier_completed", "{}", "referralsShouldRefresh");

    // unknown
    row("type in another case", "Message", R"({"content":"x"})", "",
        dropped(R"(unknown event type 'Message' raw={"type":"Message","data":{"content":"x"}})"));
    // A known but ignored type is dropped without a log line, unlike the unknown type above. Type
    // names are case-sensitive, which is why "Message" is unknown there.
    row("heartbeat", "heartbeat", "{}", "");
}

// Runs one table row and checks both outputs of the transformer, the typed event and the log.
void EventTransformerTest::transform()
{
    QFETCH(QString, type);
    QFETCH(QString, turnID);
    QFETCH(QByteArray, data);
    QFETCH(QString, expected);
    QFETCH(QString, log);

    // Has to exist before the call to transform(), or the lines written by that call would be
    // missed.
    LogCapture capture({CORVANTA_APP_ID ".transform"});
    const SSEEvent event = rawEvent(type, turnID, data);
    const std::optional<TransformedEvent> result = EventTransformer::transform(event);
    // A dropped event gives a null QString, which compares equal to the empty string in the table.
    QCOMPARE(result ? describe(result->kind) : QString(), expected);
    // The table names the dropped event's text; the log line gives only its type and length.
    const qsizetype rawAt = log.indexOf(QStringLiteral(" raw="));
    if (rawAt >= 0) {
        // First proves that the text in the row is the event's real raw text. The 5 is the length
        // of " raw=".
        QCOMPARE(log.mid(rawAt + 5), event.raw);
        // Rewrites the expected line into its logged form. For the artifact without a title, "
        // raw=" and the 53 characters after it become " type=artifact_ready length=53".
        log = log.left(rawAt) + QStringLiteral(" type=") + type + QStringLiteral(" length=") +
              QString::number(event.raw.size());
    }
    // Compares the whole list of lines, so an extra line fails the test just as a missing one
    // does.
    QCOMPARE(capture.lines(), log.isEmpty() ? QStringList() : QStringList{log});
}

// Which types survive under which turn ids.
void EventTransformerTest::scopes_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("turnID");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("expected");

    // Carries usable fields for message, thinking, progress and tool events at once, so that a
    // drop under the document scopes below is due to the turn id and not to a missing field.
    const QByteArray text = R"({"message":"Reading","content":"Answer","delta":true,"tool_name":"search_web"})";
    const QByteArray artifact = R"({"artifact_id":"a","title":"T"})";
    // Turn ids that belong to a document, stage or similar scope, not to the main chat. The last
    // four start like an intake id but have no valid number: none at all, a trailing letter, a
    // plus sign, and a value too large for 64 bits. They get no intake thinking either.
    for (const char *turn : {"doc-4", "stage-1", "matter-2", "verify::v", "session-9", "briefcase-1", "artifact-3",
                             "doc-intake-", "doc-intake-12a", "doc-intake-+12", "doc-intake-99999999999999999999"}) {
        for (const char *type : {"message", "thinking", "progress", "tool_start", "tool_end", "tool_failed"})
            QTest::addRow("%s under %s", type, turn) << type << turn << text << "";
        // Artifacts and workflow completion pass through these scopes, and the artifact keeps the
        // scoped turn id.
        QTest::addRow("artifact under %s", turn)
            << "artifact_ready" << turn << artifact
            << "artifactReady a T markdown none \"" + QString(turn) + "\" none none none none";
        QTest::addRow("workflow complete under %s", turn) << "workflow_complete" << turn << text << "workflowComplete";
    }
    for (const char *turn : {"caseresearch::1", "opinion::x", "citation::y", "slp::z"}) {
        for (const char *type : {"message", "progress", "artifact_ready"})
            QTest::addRow("%s under %s", type, turn) << type << turn << (text + artifact) << "";
        // Under a delegate prefix, thinking is not dropped but turned into a delegate event that
        // carries the full turn id, so that a receiver can tell parallel runs apart. Tool events
        // are treated the same way.
        QTest::addRow("thinking under %s", turn)
            << "thinking" << turn << text << QString("delegateThinking %1 Reading true").arg(turn);
        QTest::addRow("tool end under %s", turn)
            << "tool_end" << turn << QByteArray(R"({"tool_name":"trigger_citation_table"})")
            << QString("delegateTool %1 trigger_citation_table/trigger_citation_table end background bg").arg(turn);
        QTest::addRow("empty thinking under %s", turn) << "thinking" << turn << QByteArray(R"({"text":""})") << "";
        // Errors are not tied to a scope: one from a delegated run arrives as the ordinary error
        // event.
        QTest::addRow("error under %s", turn)
            << "error" << turn << QByteArray("{}") << "errorEvent Something went wrong while generating the response.";
    }
    // The number after doc-intake- becomes the document id, here 12. Only thinking gets this
    // treatment; progress under the same turn id is dropped, as a row below shows.
    QTest::newRow("intake thinking") << "thinking"
                                     << "doc-intake-12" << QByteArray(R"({"text":"Parties","delta":true})")
                                     << "intakeThinking 12 Parties true";
    QTest::newRow("intake thinking, empty") << "thinking"
                                            << "doc-intake-12" << QByteArray(R"({"message":""})") << "";
    QTest::newRow("intake progress is document scope") << "progress"
                                                       << "doc-intake-12" << QByteArray(R"({"message":"x"})") << "";
    // A prefix in another case does not match, so the event is handled as part of the main chat.
    QTest::newRow("prefixes are case-sensitive")
        << "thinking"
        << "CaseResearch::1" << QByteArray(R"({"text":"x"})") << "thinking x false";
    // An absent, an empty and an unprefixed turn id all count as the main chat.
    QTest::newRow("no turn id") << "progress" << kNone << QByteArray(R"({"message":"x"})") << "progress x";
    QTest::newRow("empty turn id") << "progress"
                                   << "" << QByteArray(R"({"message":"x"})") << "progress x";
    QTest::newRow("main turn") << "progress"
                               << "turn-9" << QByteArray(R"({"message":"x"})") << "progress x";
}

void EventTransformerTest::scopes()
{
    QFETCH(QString, type);
    QFETCH(QString, turnID);
    QFETCH(QByteArray, data);
    QFETCH(QString, expected);
    LogCapture capture({CORVANTA_APP_ID ".transform"});
    const std::optional<TransformedEvent> result = EventTransformer::transform(rawEvent(type, turnID, data));
    QCOMPARE(result ? describe(result->kind) : QString(), expected);
    // Dropping an event because of its scope is normal traffic and must leave no log line.
    QCOMPARE(capture.lines(), QStringList());
}

void EventTransformerTest::everyIgnoredTypeIsSilent()
{
    const QStringList types{"heartbeat",
                            "connection_established",
                            "stage_start",
                            "stage_complete",
                            "stage_failed",
                            "agent_start",
                            "agent_end",
                            "task_start",
                            "task_end",
                            "crew_complete",
                            "info",
                            "simple_answer",
                            "clarifying_answers",
                            "document_queued",
                            "matter_suggestion",
                            "session_blocked"};
    // Compares the sets in both directions, so a type added to or removed from the ignored list
    // must be changed here as well.
    QCOMPARE(EventTransformer::ignoredTypes(), QSet<QString>(types.begin(), types.end()));
    LogCapture capture({CORVANTA_APP_ID ".transform"});
    for (const QString &type : types)
        QVERIFY(!EventTransformer::transform(rawEvent(type, "t1", "{}")));
    QCOMPARE(capture.lines(), QStringList());
}

void EventTransformerTest::keepsSessionAndTurn()
{
    SSEEvent event = rawEvent("workflow_complete", "t9", "{}");
    event.sessionID = "s9";
    auto result = EventTransformer::transform(event);
    QVERIFY(result);
    QCOMPARE(result->sessionID, std::optional<QString>("s9"));
    QCOMPARE(result->turnID, std::optional<QString>("t9"));

    // Absent ids must stay absent and not turn into empty strings.
    event.sessionID.reset();
    event.turnID.reset();
    result = EventTransformer::transform(event);
    QVERIFY(result);
    QVERIFY(!result->sessionID && !result->turnID);
}

void EventTransformerTest::oviaTipGetsIdAndTime()
{
    // Lower bound for the creation time. Together with the clock read in the last check it
    // brackets the value, so no fixed time is needed.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const auto a = EventTransformer::transform(rawEvent("ovia_tip", "t1", R"({"content":"x"})"));
    // The same payload a second time: the ids must still differ, so they cannot be derived from
    // the content.
    const auto b = EventTransformer::transform(rawEvent("ovia_tip", "t1", R"({"content":"x"})"));
    QVERIFY(a && b);
    const OviaTip tipA = std::get<varo::OviaTip>(a->kind).tip;
    const OviaTip tipB = std::get<varo::OviaTip>(b->kind).tip;
    // Requires the uppercase form without braces. The \A and \z anchors also rule out a trailing
    // newline, which $ would let through.
    static const QRegularExpression uuid("\\A[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\z");
    QVERIFY2(uuid.match(tipA.id).hasMatch(), qPrintable(tipA.id));
    QVERIFY(tipA.id != tipB.id);
    QVERIFY(tipA.createdAt >= before && tipA.createdAt <= QDateTime::currentDateTimeUtc());
}

// Guards client confidentiality: a drop may log the type and length of an event, but not what was
// said in it.
void EventTransformerTest::dropLineQuotesNoContent()
{
    LogCapture capture({CORVANTA_APP_ID ".transform"});
    SSEEvent event = rawEvent("surprise", "t1", "{}");
    // Replaces only raw, leaving data empty, so the expected length must be taken from this new
    // text.
    event.raw = QStringLiteral(R"({"type":"surprise","data":{"content":"My client Ramesh Kumar was arrested"}})");
    QVERIFY(!EventTransformer::transform(event));
    QCOMPARE(capture.lines(), QStringList{"error: SSE transform dropped event: unknown event type 'surprise' "
                                          "type=surprise length=" +
                                          QString::number(event.raw.size())});
    // States the privacy rule apart from the exact wording above, so it still holds if the line
    // format is changed.
    QVERIFY(!capture.lines().join(u'\n').contains(u"Ramesh"));
}

void EventTransformerTest::anyToInt_data()
{
    // The value sits in a list because a JSON document must have an object or an array at its top.
    QTest::addColumn<QByteArray>("json");   // one value inside a list
    QTest::addColumn<QString>("expected");  // "none" or the number

    QTest::newRow("integer") << QByteArray("[5]") << "5";
    QTest::newRow("integral float") << QByteArray("[5.0]") << "5";
    QTest::newRow("exponent") << QByteArray("[1e3]") << "1000";
    // Fractions are cut towards zero, not rounded or floored: 5.9 gives 5 and -5.9 gives -5.
    QTest::newRow("fraction") << QByteArray("[5.9]") << "5";
    QTest::newRow("negative fraction") << QByteArray("[-5.9]") << "-5";
    // The limits of qint64 must come through exactly. A double could not hold this number, since
    // it has only 53 bits of precision.
    QTest::newRow("largest") << QByteArray("[9223372036854775807]") << "9223372036854775807";
    QTest::newRow("smallest") << QByteArray("[-9223372036854775808]") << "-9223372036854775808";
    // One above the largest value gives none; it is neither clamped nor wrapped round.
    QTest::newRow("too large") << QByteArray("[9223372036854775808]") << "none";
    QTest::newRow("far too large") << QByteArray("[1e300]") << "none";
    QTest::newRow("text") << QByteArray(R"(["12"])") << "12";
    QTest::newRow("text with plus") << QByteArray(R"(["+12"])") << "12";
    QTest::newRow("text with minus") << QByteArray(R"(["-12"])") << "-12";
    QTest::newRow("text of the smallest") << QByteArray(R"(["-9223372036854775808"])") << "-9223372036854775808";
    QTest::newRow("text overflow") << QByteArray(R"(["9223372036854775808"])") << "none";
    QTest::newRow("empty text") << QByteArray(R"([""])") << "none";
    QTest::newRow("lone sign") << QByteArray(R"(["-"])") << "none";
    // Text must be an optional sign followed by ASCII digits and nothing else, so spaces, decimal
    // points and digits of other scripts all give none.
    QTest::newRow("space") << QByteArray(R"([" 12"])") << "none";
    QTest::newRow("decimal text") << QByteArray(R"(["1.5"])") << "none";
    QTest::newRow("other digits") << QByteArray(R"(["١٢"])") << "none";
    QTest::newRow("bool") << QByteArray("[true]") << "none";
    QTest::newRow("null") << QByteArray("[null]") << "none";
    QTest::newRow("list") << QByteArray("[[1]]") << "none";
    QTest::newRow("object") << QByteArray(R"([{"a":1}])") << "none";
}

void EventTransformerTest::anyToInt()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, expected);
    const QJsonValue value = QJsonDocument::fromJson(json).array().at(0);
    // The leading :: is required. Inside this class the plain name would find the test slot and
    // not the function under test.
    const std::optional<qint64> n = ::anyToInt(value);
    QCOMPARE(n ? QString::number(*n) : QStringLiteral("none"), expected);
    // Undefined is what QJsonObject returns for a missing key, so callers can pass a lookup result
    // without checking it first.
    QVERIFY(!::anyToInt(QJsonValue(QJsonValue::Undefined)));
}

void EventTransformerTest::parseClarifyingQuestion()
{
    const auto q = ::parseClarifyingQuestion(
        QJsonDocument::fromJson(R"({"id":"q","question":"Q?","type":"anything","options":null})").object());
    QVERIFY(q);
    // The question type is kept as received, without a check against known types. Null options
    // become an empty list and a missing allow_other becomes false. The outer parentheses keep the
    // commas from splitting the macro's arguments.
    QCOMPARE(*q, (ClarifyingQuestion{"q", "Q?", "anything", {}, false}));
    QVERIFY(!::parseClarifyingQuestion(QJsonDocument::fromJson(R"({"id":1,"question":"Q?","type":"t"})").object()));
    QVERIFY(!::parseClarifyingQuestion(QJsonDocument::fromJson(R"({"id":"q","type":"t"})").object()));
}

// Fixes the delivery rules: handlers run in the order they subscribed, a dropped event reaches
// none of them, and subscribing from inside a handler is allowed.
void EventTransformerTest::deliversToEveryHandlerInOrder()
{
    EventTransformer transformer;
    QStringList seen;
    transformer.subscribe([&](const TransformedEvent &e) {
        seen << "first " + describe(e.kind);
        // The line above has just added an entry, so the size is 1 only in the very first call,
        // and the late handler is subscribed once.
        if (seen.size() == 1)  // added during a delivery: first called for the next event
            transformer.subscribe([&](const TransformedEvent &e2) { seen << "late " + describe(e2.kind); });
    });
    transformer.subscribe([&](const TransformedEvent &e) { seen << "second " + describe(e.kind); });

    transformer.handle(rawEvent("workflow_start", "t1", "{}"));
    transformer.handle(rawEvent("heartbeat", "t1", "{}"));  // dropped: nobody is called
    transformer.handle(rawEvent("workflow_complete", "t1", "{}"));
    // The late handler is missing from the first event, during which it was added, and comes last
    // for the next delivered one, after the handlers that subscribed before it.
    QCOMPARE(seen, (QStringList{"first workflowStart", "second workflowStart", "first workflowComplete",
                                "second workflowComplete", "late workflowComplete"}));
}

// Starts a QCoreApplication, so no display is needed. The moc file is included below because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(EventTransformerTest)
#include "tst_eventtransformer.moc"
