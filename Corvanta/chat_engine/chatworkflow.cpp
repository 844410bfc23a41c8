// ActiveChatStore: the life of a turn (workflow start and completion, failures
// and errors) and the completion of long turns.

#include "activechatstore.h"

#include "jsonsettings.h"
#include "outcome.h"

void ActiveChatStore::handleWorkflowStart()
{
    setIsBusy(true);
    if (m_pendingBackgroundResearch) {
        // The background research has come back and the service works on it.
        setPendingBackgroundResearch(false);
        completeBackgroundTools();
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
    flushAll();
    setIsBusy(false);
    setDelegateResolving(false);
}

void ActiveChatStore::handleUserWorkflowComplete(const std::optional<QString> &sessionID)
{
    flushAll();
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
    flushAll();  // text received before the error stays visible
    setLastError(message.trimmed().isEmpty() ? defaultErrorText : message);
    setIsBusy(false);
    setPendingBackgroundResearch(false);
    completeBackgroundTools();
    failDelegateRuns(m_lastErrorTurnID);
    setDelegateResolving(false);
}

void ActiveChatStore::failDelegateRuns(const std::optional<QString> &parentTurnID)
{
    m_messages.editEachWithExtras([&](ChatMessage &m) {
        bool changed = false;
        for (DelegateRun &run : m.delegateRuns) {
            if (run.status == ToolStatus::running && (!parentTurnID || run.parentTurnID == *parentTurnID)) {
                run.status = ToolStatus::failed;
                changed = true;
            }
        }
        return changed;
    });
}

void ActiveChatStore::completeBackgroundTools()
{
    m_messages.editEachWithExtras([](ChatMessage &m) {
        bool changed = false;
        for (ToolCall &call : m.toolCalls) {
            if (call.status == ToolStatus::background) {
                call.status = ToolStatus::completed;
                changed = true;
            }
        }
        return changed;
    });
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

// A switch that is on unless the settings hold the Boolean false under its key.
bool settingIsOn(const QString &key)
{
    const QVariant value = JsonSettings::standard()->value(key);
    return !(value.typeId() == QMetaType::Bool && !value.toBool());
}

// The notification, unless it is switched off. `notify` is a copy, so that the
// call outlives the store if it must.
QCoro::Task<> notifyIfOn(ActiveChatStore::ResearchCompleteNotifier notify, QString sessionID, QString summary)
{
    if (notify && settingIsOn(QStringLiteral("notifications.researchComplete")))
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
    if (!notified.ok || !notified.current || !settingIsOn(QStringLiteral("voice.autoSummarize")) ||
        summary.trimmed().isEmpty())
        co_return;
    if (m_speak)
        m_speak(summary, summaryTurn, summaryTurn, QStringLiteral("en-IN"));
}
