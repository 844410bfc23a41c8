/*
 * Turns each raw stream event into at most one typed application event and hands it to the
 * subscribers. Data flows from the bus into handle(), then transform(), which uses the turn id to
 * decide which run the event belongs to and whether it may pass, and then eventKind(), which maps
 * the type string and JSON fields to a value. eventKind() does not check scope, so the filtering
 * in transform() has to come first. An event yields nothing when required fields are missing, when
 * its text is empty where text is needed, or when its type is ignored, unknown or barred for its
 * scope. The session and turn ids travel with every result, so receivers can route it.
 */
#include "eventtransformer.h"

#include "eventbus.h"
#include "jsonvalues.h"
#include "toolcatalog.h"
#include "uuidtext.h"

#include <QDateTime>
#include <QJsonArray>
#include <QPointer>

Q_LOGGING_CATEGORY(lcTransform, CORVANTA_APP_ID ".transform")

using namespace Qt::StringLiterals;

namespace {

// Reading `data` (keys exactly as sent) beyond the readers of jsonvalues.h.
std::optional<qint64> integerAt(const QJsonObject &data, QLatin1StringView key)
{
    return anyToInt(data.value(key));
}

// All or nothing: one element that is not a string makes the whole list absent, so ["a", 1] gives
// none rather than ["a"]. An empty array gives an empty list, which stays distinct from none.
std::optional<QStringList> stringsAt(const QJsonObject &data, QLatin1StringView key)
{
    const QJsonValue v = data.value(key);
    if (!v.isArray())
        return std::nullopt;
    QStringList out;
    for (const QJsonValue &element : v.toArray()) {
        if (!element.isString())
            return std::nullopt;
        out.append(element.toString());
    }
    return out;
}

// Same rule as stringsAt(): a single element that is not an object discards the whole array. For
// "clarifying_questions" this means one stray number among the questions leaves no bundle at all.
std::optional<QList<QJsonObject>> objectsAt(const QJsonObject &data, QLatin1StringView key)
{
    const QJsonValue v = data.value(key);
    if (!v.isArray())
        return std::nullopt;
    QList<QJsonObject> out;
    for (const QJsonValue &element : v.toArray()) {
        if (!element.isObject())
            return std::nullopt;
        out.append(element.toObject());
    }
    return out;
}

// The text of a "thinking" event: "message", else "text"; an empty "message" wins.
QString thinkingText(const QJsonObject &data)
{
    return stringAt(data, "message"_L1).value_or(stringAt(data, "text"_L1).value_or(QString()));
}

// transform() uses this both to route a delegate's tools and, through isMainTurnOnlyType(), to
// drop tools of other side scopes. parseToolEvent() relies on it too, since it treats every type
// but the end and failed ones as a start.
bool isToolType(const QString &type)
{
    return type == u"tool_start" || type == u"tool_end" || type == u"tool_failed";
}

// The types that never reach a store from outside the main turn.
bool isMainTurnOnlyType(const QString &type)
{
    return type == u"thinking" || isToolType(type) || type == u"progress" || type == u"message";
}

// Expects one of the six types that eventKind() lists before calling. The types are tested one by
// one and the last return takes whatever remains, so a type added to that list without a branch
// here would be delivered as Crashed.
std::optional<VaroEvent> verificationKind(const SSEEvent &event)
{
    const QJsonObject &data = event.data;
    const std::optional<QString> id = stringAt(data, "verification_id"_L1);
    // Checked before the type because every variant built below carries the id.
    if (!id) {
        EventTransformer::logDropped(event.type + QStringLiteral(" missing verification_id"), event);
        return std::nullopt;
    }
    const QString &type = event.type;
    if (type == u"verification_workflow_start") {
        const std::optional<QString> parent = stringAt(data, "parent_turn_id"_L1);
        if (!parent) {
            qCInfo(lcTransform, "verification_workflow_start without parent_turn_id \u2014 dropped");
            return std::nullopt;
        }
        return varo::Verification{verification::Started{*id, *parent}};
    }
    if (type == u"verification_pass_start")
        return varo::Verification{verification::PassStarted{*id, stringAt(data, "pass_type"_L1).value_or(QString())}};
    // Missing texts become empty strings, so an incomplete report still marks the pass as
    // completed.
    if (type == u"verification_pass_complete") {
        return varo::Verification{
            verification::PassCompleted{*id, VerificationPass{stringAt(data, "pass_type"_L1).value_or(QString()),
                                                              stringAt(data, "verdict"_L1).value_or(QString()),
                                                              stringAt(data, "report_text"_L1).value_or(QString())}}};
    }
    // The intent and source verdicts stay optional, so a receiver can tell a verdict that was not
    // sent from an empty one; the overall verdict loses that distinction.
    if (type == u"verification_workflow_complete") {
        return varo::Verification{verification::Completed{*id, stringAt(data, "overall_verdict"_L1).value_or(QString()),
                                                          stringAt(data, "intent_verdict"_L1),
                                                          stringAt(data, "source_verdict"_L1)}};
    }
    if (type == u"verification_failed_max_retries")
        return varo::Verification{verification::FailedMaxRetries{*id}};
    // Only "verification_failed" is left at this point.
    return varo::Verification{verification::Crashed{*id}};
}

}  // namespace

// ---------------------------------------------------------------------------
// Subscription and delivery

EventTransformer::EventTransformer(QObject *parent) : QObject(parent) {}

// The bus offers no unsubscribe, so its handler can outlive this object. The QPointer turns null
// on destruction, and later events then do nothing instead of calling into a dead object.
EventTransformer::EventTransformer(EventBus &bus, QObject *parent) : QObject(parent)
{
    // The bus posts one job per event to the main thread and calls this from
    // there, in stream order; the event is transformed and delivered at once.
    m_busSubscription = bus.subscribe([self = QPointer(this)](const SSEEvent &event) {
        if (self)
            self->handle(event);
    });
}

// Handlers are called in the order they were added, each with the same transformed event.
QUuid EventTransformer::subscribe(Handler handler)
{
    const QUuid id = QUuid::createUuid();
    m_subscribers.append({id, std::move(handler)});
    return id;
}

void EventTransformer::handle(const SSEEvent &event)
{
    const std::optional<TransformedEvent> result = transform(event);
    if (!result)
        return;
    // Looping over a copy also keeps the iteration valid: a handler that calls subscribe() appends
    // to m_subscribers, which could otherwise reallocate the list being walked. The copy is cheap
    // because QList shares its data until one side changes.
    const auto subscribers = m_subscribers;  // handlers added meanwhile wait for the next event
    for (const auto &[id, handler] : subscribers)
        handler(*result);
}

// ---------------------------------------------------------------------------
// Transformation

std::optional<TransformedEvent> EventTransformer::transform(const SSEEvent &event)
{
    // Passes none through unchanged, so the result of eventKind() can be wrapped without a check
    // at the call site.
    auto wrap = [&event](std::optional<VaroEvent> kind) -> std::optional<TransformedEvent> {
        if (!kind)
            return std::nullopt;
        return TransformedEvent{event.sessionID, event.turnID, std::move(*kind)};
    };
    const QString &type = event.type;

    // Intake reasoning of one staged document.
    if (type == u"thinking") {
        // Has to run before the scope is classified: "doc-intake-42" also starts with "doc-", so
        // it would count as document scope and its thinking would be dropped. An id whose tail is
        // not a number, such as "doc-intake-x", falls through and meets exactly that fate.
        if (const std::optional<qint64> documentID = intakeDocumentID(event.turnID)) {
            const QString text = thinkingText(event.data);
            if (text.isEmpty())
                return std::nullopt;
            return wrap(varo::IntakeThinking{*documentID, text, boolAt(event.data, "delta"_L1).value_or(false)});
        }
    }

    const TurnScope scope = classifyScope(event.turnID);

    // Delegated runs carry their own thinking and tools.
    if (scope.kind == TurnScope::Kind::delegate) {
        // A delegate's thinking is tagged with its scope id and never becomes the main turn's
        // Thinking. Both this branch and the tool branch return, so neither kind reaches the
        // filter below for a delegate.
        if (type == u"thinking") {
            const QString text = thinkingText(event.data);
            if (text.isEmpty())
                return std::nullopt;
            return wrap(varo::DelegateThinking{scope.scopeID, text, boolAt(event.data, "delta"_L1).value_or(false)});
        }
        if (isToolType(type))
            return wrap(varo::DelegateTool{scope.scopeID, parseToolEvent(type, event.data)});
    }

    // Decides what may pass from outside the main turn. Events without a turn id are treated like
    // the main turn and pass unfiltered. Side scopes lose thinking, tools, progress and messages,
    // but other types, such as "artifact_ready" from a document scope, still go through.
    switch (scope.kind) {
        case TurnScope::Kind::none:
        case TurnScope::Kind::main:
            break;
        case TurnScope::Kind::document:
        case TurnScope::Kind::matter:
        case TurnScope::Kind::verification:
        case TurnScope::Kind::session:
            if (isMainTurnOnlyType(type))
                return std::nullopt;
            break;
        case TurnScope::Kind::delegate:
            // Thinking and tools have already returned above, so what is dropped here is the
            // delegate's progress, messages and artifacts.
            if (isMainTurnOnlyType(type) || type == u"artifact_ready")
                return std::nullopt;
            break;
    }
    return wrap(eventKind(event));
}

// Walks a chain of type comparisons where the first match returns. Empty deltas, thinking,
// progress and tips vanish silently, while missing required fields and unknown types leave a log
// entry.
std::optional<VaroEvent> EventTransformer::eventKind(const SSEEvent &event)
{
    const QString &type = event.type;
    const QJsonObject &data = event.data;

    if (type == u"message") {
        const QString content = stringAt(data, "content"_L1).value_or(QString());
        // An empty delta adds nothing and is dropped, but an empty final message is still
        // delivered as AssistantFinal.
        if (boolAt(data, "delta"_L1).value_or(false)) {
            if (content.isEmpty())
                return std::nullopt;
            return varo::AssistantDelta{content};
        }
        return varo::AssistantFinal{content};
    }
    if (type == u"thinking") {
        const QString text = thinkingText(data);
        if (text.isEmpty())
            return std::nullopt;
        return varo::Thinking{text, boolAt(data, "delta"_L1).value_or(false)};
    }
    if (isToolType(type))
        return varo::Tool{parseToolEvent(type, data)};
    if (type == u"progress") {
        // Trimmed before the test, so a message of spaces alone counts as empty.
        const QString message = stringAt(data, "message"_L1).value_or(QString()).trimmed();
        if (message.isEmpty())
            return std::nullopt;
        return varo::Progress{message};
    }
    if (type == u"artifact_ready") {
        const std::optional<QString> id = stringAt(data, "artifact_id"_L1);
        const std::optional<QString> title = stringAt(data, "title"_L1);
        // Only the id and title are required; every other field below is optional or has a
        // default.
        if (!id || !title) {
            logDropped(QStringLiteral("artifact_ready missing artifact_id/title"), event);
            return std::nullopt;
        }
        ArtifactRef artifact;
        artifact.id = *id;
        artifact.title = *title;
        // Falls back on absence, not emptiness: "content_type" wins even if it is an empty string,
        // then "kind", then "markdown".
        artifact.kind =
            stringAt(data, "content_type"_L1).value_or(stringAt(data, "kind"_L1).value_or(QStringLiteral("markdown")));
        artifact.pdfURL = stringAt(data, "pdf_url"_L1);
        artifact.docxURL = stringAt(data, "docx_url"_L1);
        // The general link prefers the PDF, then the DOCX, then the plain "url". With "docx_url"
        // and "url" sent but no "pdf_url", it is the DOCX link. Presence decides, so pdfURL and
        // docxURL must be filled in first.
        artifact.url = artifact.pdfURL    ? artifact.pdfURL
                       : artifact.docxURL ? artifact.docxURL
                                          : stringAt(data, "url"_L1);
        artifact.turnID = event.turnID;
        artifact.fullContent = stringAt(data, "content"_L1);
        artifact.verificationStatus = stringAt(data, "verification_status"_L1);
        return varo::ArtifactReady{artifact};
    }
    if (type == u"clarifying_questions") {
        ClarifyingQuestionsBundle bundle;
        // A question that cannot be decoded is skipped and the rest are kept: of three objects,
        // one without an "id" leaves a bundle of two. Only a bundle with none left is dropped.
        for (const QJsonObject &object : objectsAt(data, "questions"_L1).value_or(QList<QJsonObject>()))
            if (std::optional<ClarifyingQuestion> question = parseClarifyingQuestion(object))
                bundle.questions.append(*question);
        if (bundle.questions.isEmpty()) {
            logDropped(QStringLiteral("clarifying_questions with no decodable questions"), event);
            return std::nullopt;
        }
        bundle.context = stringAt(data, "context"_L1).value_or(QString());
        return varo::ClarifyingQuestions{bundle};
    }
    if (type == u"workflow_start")
        return varo::WorkflowStart{};
    if (type == u"workflow_complete")
        return varo::WorkflowComplete{};
    if (type == u"user_workflow_start")
        return varo::UserWorkflowStart{};
    if (type == u"user_workflow_complete")
        return varo::UserWorkflowComplete{};
    if (type == u"workflow_failed")
        return varo::WorkflowFailed{eventMessage(data)};
    if (type == u"error")
        return varo::ErrorEvent{eventMessage(data)};
    if (type == u"delegate_workflow_start") {
        const std::optional<QString> parent = stringAt(data, "parent_turn_id"_L1);
        const std::optional<QString> label = stringAt(data, "label"_L1);
        if (!parent || !label) {
            qCInfo(lcTransform, "delegate_workflow_start without parent_turn_id/label \u2014 dropped");
            return std::nullopt;
        }
        if (!event.turnID) {
            qCInfo(lcTransform, "delegate_workflow_start without scope turn_id \u2014 dropped");
            return std::nullopt;
        }
        // The delegate's identity is the event's own turn id, while the parent comes from the
        // data. For ids with a delegate prefix this is the same string that DelegateThinking and
        // DelegateTool carry as scope id, so receivers can match them to this start.
        return varo::DelegateStart{*event.turnID, *parent, *label};
    }
    if (type == u"delegate_workflow_complete") {
        if (!event.turnID) {
            qCInfo(lcTransform, "delegate_workflow_complete without scope turn_id \u2014 dropped");
            return std::nullopt;
        }
        return varo::DelegateComplete{*event.turnID};
    }
    if (type == u"document_shared") {
        const std::optional<QString> url = stringAt(data, "url"_L1);
        const std::optional<QString> filename = stringAt(data, "filename"_L1);
        if (!url || !filename) {
            logDropped(QStringLiteral("document_shared missing url/filename"), event);
            return std::nullopt;
        }
        // The url and filename are required; a document id or size of 0 here can mean that the
        // field was absent.
        return varo::DocumentShared{SharedFile{integerAt(data, "document_id"_L1).value_or(0), *filename, *url,
                                               integerAt(data, "file_size_bytes"_L1).value_or(0),
                                               stringAt(data, "file_type"_L1).value_or(QStringLiteral("bin")),
                                               event.turnID}};
    }
    // A type with this prefix that is not in the set does not return here; it falls through to the
    // unknown-type log at the end. The set and the branches of verificationKind() must be changed
    // together.
    if (type.startsWith(u"verification_")) {
        static const QSet<QString> verificationTypes{
            QStringLiteral("verification_workflow_start"),     QStringLiteral("verification_pass_start"),
            QStringLiteral("verification_pass_complete"),      QStringLiteral("verification_workflow_complete"),
            QStringLiteral("verification_failed_max_retries"), QStringLiteral("verification_failed"),
        };
        if (verificationTypes.contains(type))
            return verificationKind(event);
    }
    if (type == u"intake_started") {
        // The two lists follow different rules: unreadable ids are skipped one by one, while one
        // bad filename empties the whole name list. Their lengths can therefore differ, and
        // pairing them by index needs a check.
        return varo::IntakeStarted{anyToIntArray(data.value("document_ids"_L1)),
                                   stringsAt(data, "filenames"_L1).value_or(QStringList())};
    }
    if (type == u"document_processing") {
        // No field is required, so the event is delivered even when all three are absent.
        return varo::DocumentProcessing{integerAt(data, "document_id"_L1), stringAt(data, "filename"_L1),
                                        stringAt(data, "status"_L1)};
    }
    if (type == u"document_ready") {
        const std::optional<QJsonObject> metadata = objectAt(data, "metadata"_L1);
        std::optional<QString> documentType;
        std::optional<qint64> partyCount;
        if (metadata) {
            documentType = stringAt(*metadata, "document_type"_L1);
            const QJsonValue parties = metadata->value("parties"_L1);
            // The count is none when "metadata" or "parties" is missing or of the wrong kind, and
            // 0 only for an array sent empty; three entries give 3.
            if (parties.isArray())
                partyCount = parties.toArray().size();
        }
        return varo::DocumentReady{integerAt(data, "document_id"_L1), stringAt(data, "filename"_L1), documentType,
                                   partyCount};
    }
    if (type == u"document_error") {
        return varo::DocumentError{integerAt(data, "document_id"_L1), stringAt(data, "filename"_L1),
                                   stringAt(data, "error"_L1)};
    }
    if (type == u"ovia_tip") {
        const QString text = stringAt(data, "content"_L1).value_or(stringAt(data, "text"_L1).value_or(QString()));
        if (text.isEmpty())
            return std::nullopt;
        // The id and time are created here rather than read from the event, so transforming the
        // same event twice gives two distinct tips. The leading "::" picks the global OviaTip data
        // type, not the event of the same name in varo.
        return varo::OviaTip{::OviaTip{
            newUuidText(),
            stringAt(data, "tip_type"_L1).value_or(stringAt(data, "kind"_L1).value_or(QStringLiteral("text"))), text,
            stringAt(data, "prompt"_L1), QDateTime::currentDateTimeUtc()}};
    }
    // This and the next three results carry no payload; they only tell receivers that something
    // changed.
    if (type == u"token_warning")
        return varo::UsageShouldRefresh{};
    if (type == u"session_update")
        return varo::MattersShouldRefresh{};
    if (type == u"announcement" || type == u"announcement_ended")
        return varo::AnnouncementsShouldRefresh{};
    if (type == u"briefcase_tier_completed")
        return varo::ReferralsShouldRefresh{};
    // Checked after all handled types, so a type listed as ignored but also matched above would
    // still be delivered. Its effect is to keep expected types out of the error log.
    if (ignoredTypes().contains(type))
        return std::nullopt;
    logDropped(QStringLiteral("unknown event type '") + type + u'\'', event);
    return std::nullopt;
}

// Classifies by case-sensitive prefix, and only a delegate keeps an id: "opinion::7" gives
// delegate with scope id "opinion::7", and "stage-2" gives document. Any other non-empty id counts
// as the main turn, so a new kind of side run needs its prefix added here or its messages will
// appear as the main turn's.
TurnScope EventTransformer::classifyScope(const std::optional<QString> &turnID)
{
    using K = TurnScope::Kind;
    if (!turnID || turnID->isEmpty())
        return {K::none, {}};
    const QString &t = *turnID;
    if (t.startsWith(u"verify::"))
        return {K::verification, {}};
    for (auto prefix : {u"caseresearch::", u"opinion::", u"citation::", u"slp::"})
        if (t.startsWith(prefix))
            return {K::delegate, t};
    if (t.startsWith(u"doc-") || t.startsWith(u"stage-"))
        return {K::document, {}};
    if (t.startsWith(u"matter-"))
        return {K::matter, {}};
    if (t.startsWith(u"session-") || t.startsWith(u"briefcase-") || t.startsWith(u"artifact-"))
        return {K::session, {}};
    return {K::main, {}};
}

// Gives the number behind the prefix, so "doc-intake-42" yields 42; a missing turn id, another
// prefix or an empty tail yields none.
std::optional<qint64> EventTransformer::intakeDocumentID(const std::optional<QString> &turnID)
{
    static constexpr QStringView prefix = u"doc-intake-";
    if (!turnID || !turnID->startsWith(prefix))
        return std::nullopt;
    const QStringView rest = QStringView(*turnID).sliced(prefix.size());
    // Signs are refused here, whatever the number parser would make of them: "doc-intake-+7" and
    // "doc-intake--7" are not intake ids.
    if (rest.isEmpty() || rest.front() == u'+' || rest.front() == u'-')
        return std::nullopt;
    return parseDecimalInt64(rest);
}

ToolEvent EventTransformer::parseToolEvent(const QString &type, const QJsonObject &data)
{
    ToolEvent event;
    event.rawName =
        stringAt(data, "tool_name"_L1).value_or(stringAt(data, "name"_L1).value_or(QStringLiteral("unknown")));
    // The raw name is kept as sent, while the base name is the one looked up among the
    // long-running tools below.
    event.name = ToolCatalog::baseToolName(event.rawName);
    event.phase = type == u"tool_end" ? ToolPhase::end : type == u"tool_failed" ? ToolPhase::failed : ToolPhase::start;

    // A recognised status text outranks the phase, so "tool_end" with "error" is failed. With no
    // text, or one not listed here, the phase decides: start gives running, end gives completed,
    // failed gives failed.
    const std::optional<QString> statusText = stringAt(data, "status"_L1);
    const bool saysCompleted = statusText && (*statusText == u"completed" || *statusText == u"success");
    if (saysCompleted)
        event.status = ToolStatus::completed;
    else if (statusText && (*statusText == u"failed" || *statusText == u"error"))
        event.status = ToolStatus::failed;
    else if (statusText && *statusText == u"running")
        event.status = ToolStatus::running;
    else
        event.status = event.phase == ToolPhase::start ? ToolStatus::running
                       : event.phase == ToolPhase::end ? ToolStatus::completed
                                                       : ToolStatus::failed;

    event.isBackground = ToolCatalog::longRunningTools().contains(event.name);
    // Runs last because it replaces the status chosen above. For a long-running tool, an end event
    // or a completed text is shown as background instead of completed; a "tool_failed" event
    // without a status text keeps failed.
    if (event.isBackground && (event.phase == ToolPhase::end || saysCompleted))
        event.status = ToolStatus::background;
    return event;
}

// Takes the first field present, even if its text is empty; the translated fallback is used only
// when neither field can be read as a string.
QString EventTransformer::eventMessage(const QJsonObject &data)
{
    if (const auto message = stringAt(data, "message"_L1))
        return *message;
    if (const auto error = stringAt(data, "error"_L1))
        return *error;
    return tr("Something went wrong while generating the response.");
}

// The reason is written to the log in full, so callers must build it from fixed text and the event
// type, never from payload fields.
void EventTransformer::logDropped(const QString &reason, const SSEEvent &event)
{
    // The event's text may be the user's conversation: only its type and length.
    qCCritical(lcTransform, "SSE transform dropped event: %s type=%s length=%lld", qUtf8Printable(reason),
               qUtf8Printable(event.type), qlonglong(event.raw.size()));
}

// The set is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const QSet<QString> &EventTransformer::ignoredTypes()
{
    static const QSet<QString> types{
        QStringLiteral("heartbeat"),
        QStringLiteral("connection_established"),
        QStringLiteral("stage_start"),
        QStringLiteral("stage_complete"),
        QStringLiteral("stage_failed"),
        QStringLiteral("agent_start"),
        QStringLiteral("agent_end"),
        QStringLiteral("task_start"),
        QStringLiteral("task_end"),
        QStringLiteral("crew_complete"),
        QStringLiteral("info"),
        QStringLiteral("simple_answer"),
        QStringLiteral("clarifying_answers"),
        QStringLiteral("document_queued"),
        QStringLiteral("matter_suggestion"),
        QStringLiteral("session_blocked"),
    };
    return types;
}

// ---------------------------------------------------------------------------

QList<qint64> anyToIntArray(const QJsonValue &value)
{
    // Unlike stringsAt(), elements that cannot be read as integers are left out and the rest keep
    // their order. A value that is not an array gives an empty list, which callers cannot tell
    // from an empty array.
    QList<qint64> out;
    if (!value.isArray())
        return out;
    for (const QJsonValue &element : value.toArray())
        if (const auto n = anyToInt(element))
            out.append(*n);
    return out;
}

// The id, question and type must be present. Options that are absent or contain a non-string
// become an empty list, and the question is still accepted.
std::optional<ClarifyingQuestion> parseClarifyingQuestion(const QJsonObject &object)
{
    const auto id = stringAt(object, "id"_L1);
    const auto question = stringAt(object, "question"_L1);
    const auto type = stringAt(object, "type"_L1);
    if (!id || !question || !type)
        return std::nullopt;
    return ClarifyingQuestion{*id, *question, *type, stringsAt(object, "options"_L1).value_or(QStringList()),
                              boolAt(object, "allow_other"_L1).value_or(false)};
}
