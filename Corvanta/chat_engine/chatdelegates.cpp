// ActiveChatStore: delegated runs of the agent.

#include "activechatstore.h"

#include "textlimits.h"

// A repeated start for the same scope finds the run already in the parent turn's message and only
// sets it back to running, so its first label, thinking and tool calls stay and no second run is
// added.
void ActiveChatStore::handleDelegateStart(const QString &scopeID, const QString &parentTurnID, const QString &label)
{
    m_runs.addDelegate(scopeID, parentTurnID);
    editMessage(turnMessageIndex(parentTurnID), [&](ChatMessage &m) {
        if (DelegateRun *run = findRun(m, scopeID)) {
            run->status = ToolStatus::running;  // a restart keeps what the run already shows
            return;
        }
        m.delegateRuns.append(DelegateRun{
            .id = scopeID,
            .parentTurnID = parentTurnID,
            .label = label,
            .status = ToolStatus::running,
        });
    });
}

void ActiveChatStore::handleDelegateComplete(const QString &scopeID)
{
    flushPendingDelegateThinking();  // the run's thinking is complete before it shows as done
    // The holdsRun test has to come first, because the edit dereferences the result of findRun
    // without checking it. A completion for a run that no message holds changes no message.
    if (const auto i = delegateMessageIndex(scopeID); i && holdsRun(*i, scopeID))
        editMessage(*i, [&](ChatMessage &m) { findRun(m, scopeID)->status = ToolStatus::completed; });
    setDelegateResolving(true);
}

void ActiveChatStore::handleDelegateThinking(const QString &scopeID, const QString &text, bool isDelta)
{
    if (isDelta) {
        // Deltas gather per scope and reach the message at a flush, so a burst of small pieces
        // does not cost one message edit each.
        m_buffer.delegateThinking[scopeID] += text;
        scheduleFlush();
        return;
    }
    // A whole text supersedes the deltas not yet applied.
    m_buffer.delegateThinking.remove(scopeID);
    const auto i = delegateMessageIndex(scopeID);
    if (!i || !holdsRun(*i, scopeID))
        return;
    editMessage(*i,
                [&](ChatMessage &m) { findRun(m, scopeID)->thinking = lastCharacters(text, thinkingCharacterLimit); });
}

void ActiveChatStore::handleDelegateTool(const QString &scopeID, const ToolEvent &event)
{
    const auto i = delegateMessageIndex(scopeID);
    if (!i || !holdsRun(*i, scopeID))
        return;
    editMessage(*i, [&](ChatMessage &m) {
        QList<ToolCall> &calls = findRun(m, scopeID)->toolCalls;
        // Calls are matched by name, and a match changes only the status. Events for read, search
        // and read again therefore leave two calls, the first with the latest status.
        for (qsizetype j = calls.size() - 1; j >= 0; --j) {
            if (calls[j].name == event.name) {
                calls[j].status = event.status;
                return;
            }
        }
        calls.append(ToolCall{
            .id = newUuidText(),
            .name = event.name,
            .rawName = event.rawName,
            .status = event.status,
            .turnID = scopeID,
        });
    });
}
