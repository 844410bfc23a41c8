// ActiveChatStore: the stream events of the open conversation, each to where it
// belongs; the life of a turn (workflow start and completion, failures and
// errors) and the completion of long turns.

#include "activechatstore.h"

#include "outcome.h"
#include "preferences.h"

#include <variant>

void ActiveChatStore::handle(const TransformedEvent &event)
{
    // Only the open conversation's events apply; an event without a session id
    // always does.
    if (event.sessionID && (!m_sessionID || *m_sessionID != *event.sessionID)) {
        endTurnElsewhere(event);
        return;
    }

    const std::optional<QString> &turnID = event.turnID;
    std::visit(Overloaded{
                   [&](const varo::AssistantDelta &e) { m_stream.assistantDelta(e.content, turnID); },
                   [&](const varo::AssistantFinal &e) { m_stream.assistantFinal(e.content, turnID); },
                   [&](const varo::Thinking &e) { m_stream.thinking(e.text, e.isDelta, turnID); },
                   [&](const varo::Tool &e) {
                       // A background tool of a turn keeps research going after the answer.
                       if (turnID && e.event.isBackground && e.event.phase == ToolPhase::start)
                           setPendingBackgroundResearch(true);
                       m_stream.tool(e.event, turnID);
                   },
                   [&](const varo::Progress &e) { m_stream.progress(e.message, turnID); },
                   [&](const varo::ArtifactReady &e) { m_stream.artifact(e.artifact); },
                   [&](const varo::ClarifyingQuestions &e) {
                       m_stream.clarifyingQuestions(e.bundle, turnID);
                       setIsBusy(false);  // the turn now waits for the user's answers
                   },
                   [&](const varo::WorkflowFailed &e) { handleWorkflowFailed(e.message, event); },
                   [&](const varo::ErrorEvent &e) { handleErrorEvent(e.message, event); },
                   [&](const varo::WorkflowStart &) { handleWorkflowStart(); },
                   [&](const varo::WorkflowComplete &) { handleWorkflowComplete(); },
                   [&](const varo::UserWorkflowStart &) { handleUserWorkflowStart(event.sessionID); },
                   [&](const varo::UserWorkflowComplete &) { handleUserWorkflowComplete(event.sessionID); },
                   [&](const varo::Verification &e) { handleVerification(e.event); },
                   [&](const varo::DelegateStart &e) { m_stream.delegateStart(e.scopeID, e.parentTurnID, e.label); },
                   [&](const varo::DelegateComplete &e) {
                       m_stream.delegateComplete(e.scopeID);
                       setDelegateResolving(true);
                   },
                   [&](const varo::DelegateThinking &e) { m_stream.delegateThinking(e.scopeID, e.text, e.isDelta); },
                   [&](const varo::DelegateTool &e) { m_stream.delegateTool(e.scopeID, e.event); },
                   [&](const varo::DocumentShared &e) { m_stream.documentShared(e.file); },
                   [&](const varo::IntakeThinking &e) { m_intake.reasoning(e.documentID, e.text, e.isDelta); },
                   [&](const varo::IntakeStarted &e) { m_intake.started(e.documentIDs, e.filenames); },
                   [&](const varo::DocumentProcessing &e) { m_intake.processing(e.documentID, e.filename, e.status); },
                   [&](const varo::DocumentReady &e) {
                       m_intake.ready(e.documentID, e.filename, e.documentType, e.partyCount);
                   },
                   [&](const varo::DocumentError &e) { m_intake.failed(e.documentID, e.filename, e.message); },
                   // Tips and the refresh cases belong to other stores.
                   [](const auto &) {},
               },
               event.kind);
}

// A turn of a conversation that is not open ends with its start time, or the
// conversation's next turn would be timed from this one's start.
void ActiveChatStore::endTurnElsewhere(const TransformedEvent &event)
{
    const bool ends = std::holds_alternative<varo::UserWorkflowComplete>(event.kind) ||
                      std::holds_alternative<varo::WorkflowFailed>(event.kind) ||
                      std::holds_alternative<varo::ErrorEvent>(event.kind);
    if (ends && event.sessionID)
        m_workflowStartTimes.remove(*event.sessionID);
}

// A verification keeps the turn busy from its start until it ends, however it ends.
void ActiveChatStore::handleVerification(const VerificationEvent &event)
{
    m_stream.verification(event);
    std::visit(Overloaded{
                   [&](const verification::Started &) { setIsBusy(true); },
                   [](const verification::PassStarted &) {},
                   [](const verification::PassCompleted &) {},
                   [&](const auto &) { setIsBusy(false); },
               },
               event);
}

void ActiveChatStore::handleWorkflowStart()
{
    setIsBusy(true);
    if (m_pendingBackgroundResearch) {
        // The background research has come back and the service works on it.
        setPendingBackgroundResearch(false);
        m_stream.completeBackgroundTools();
    }
}

void ActiveChatStore::handleUserWorkflowStart(const std::optional<QString> &sessionID)
{
    // A turn is timed from its earliest recorded start (the send may have recorded it).
    if (!sessionID || m_workflowStartTimes.contains(*sessionID))
        return;
    m_workflowStartTimes.insert(*sessionID, now());
    pruneWorkflowStartTimes();
}

void ActiveChatStore::handleWorkflowComplete()
{
    m_stream.flushTurn();
    setIsBusy(false);
    setDelegateResolving(false);
}

void ActiveChatStore::handleUserWorkflowComplete(const std::optional<QString> &sessionID)
{
    m_stream.flushTurn();
    setIsBusy(false);
    // With background research pending, the turn is measured at a later completion.
    if (m_pendingBackgroundResearch)
        return;
    finishLongTurn(turnDuration(sessionID));
}

void ActiveChatStore::handleWorkflowFailed(const QString &message, const TransformedEvent &event)
{
    if (event.sessionID)
        m_workflowStartTimes.remove(*event.sessionID);
    m_lastErrorTurnID = event.turnID;
    handleError(message);
}

void ActiveChatStore::handleErrorEvent(const QString &message, const TransformedEvent &event)
{
    // An error ends the turn like a workflow failure: its start time goes too, or
    // the next turn of the conversation would be timed from this one's start.
    if (event.sessionID)
        m_workflowStartTimes.remove(*event.sessionID);
    m_lastErrorTurnID = event.turnID;
    handleError(message);
}

void ActiveChatStore::handleError(const QString &message)
{
    m_stream.flushTurn();  // text received before the error stays visible
    setLastError(message.trimmed().isEmpty() ? defaultErrorText() : message);
    setIsBusy(false);
    setPendingBackgroundResearch(false);
    m_stream.completeBackgroundTools();
    m_stream.failDelegateRuns(m_lastErrorTurnID);
    setDelegateResolving(false);
}

double ActiveChatStore::turnDuration(const std::optional<QString> &sessionID)
{
    if (!sessionID)
        return 0;
    const auto it = m_workflowStartTimes.constFind(*sessionID);
    if (it == m_workflowStartTimes.cend())
        return 0;
    const QDateTime start = it.value();
    m_workflowStartTimes.remove(*sessionID);
    return double(start.msecsTo(now())) / 1000.0;
}

void ActiveChatStore::finishLongTurn(double duration)
{
    if (!m_sessionID || duration < longTurnThresholdSeconds)
        return;
    QString summary;
    std::optional<QString> summaryTurn;
    if (const auto last = lastAssistantMessage()) {
        const ChatMessage answer = m_messages.at(*last);
        summary = answer.content;
        summaryTurn = answer.turnID;
    }
    if (m_playSound)
        m_playSound();
    runLongTurnCompletion(*m_sessionID, summary, summaryTurn);
}

namespace {

// The notification, unless it is switched off. `notify` is a copy, so that the
// call outlives the store if it must.
QCoro::Task<> notifyIfOn(ActiveChatStore::ResearchCompleteNotifier notify, QString sessionID, QString summary)
{
    if (notify && Preferences::instance()->notifyOnComplete())
        co_await notify(sessionID, summary);
}

}  // namespace

// The notification first; the spoken summary only after the notification request
// has been handed over.
QCoro::Task<> ActiveChatStore::runLongTurnCompletion(QString sessionID, QString summary,
                                                     std::optional<QString> summaryTurn)
{
    const auto notified = co_await outcomeOf(*m_api, this, notifyIfOn(m_notifyResearchComplete, sessionID, summary));
    // The answer is not read aloud once its user has signed out.
    if (!notified.ok || !notified.current || !Preferences::instance()->autoSummarize() || summary.trimmed().isEmpty())
        co_return;
    if (m_speak)
        m_speak(summary, summaryTurn, summaryTurn, QStringLiteral("en-IN"));
}
