// ChatStream: delegated runs of the agent.

#include "chatstream.h"

#include "textlimits.h"

// Keeps the delegated runs shown on the parent turn's message. A start registers the run and adds
// its row; later events carry only the scope id and find the message through the run index, and
// are ignored if no such run is held.
void ChatStream::delegateStart(const QString &scopeID, const QString &parentTurnID, const QString &label)
{
    // Registered even on a restart, since the lookups by scope id depend on it.
    m_runs.addDelegate(scopeID, parentTurnID);
    m_messages.edit(turnMessageIndex(parentTurnID), [&](ChatMessage &m) {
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

void ChatStream::delegateComplete(const QString &scopeID)
{
    flushDelegateThinking();  // the run's thinking is complete before it shows as done
    if (const auto i = delegateMessageIndex(scopeID); i && holdsRun(*i, scopeID))
        m_messages.edit(*i, [&](ChatMessage &m) { findRun(m, scopeID)->status = ToolStatus::completed; });
}

void ChatStream::delegateThinking(const QString &scopeID, const QString &text, bool isDelta)
{
    if (isDelta) {
        // Deltas are kept per run, so pieces of parallel runs may interleave without forcing a
        // flush. The first piece creates the entry.
        m_buffer.delegateThinking[scopeID] += text;
        m_buffer.schedule();
        return;
    }
    // A whole text supersedes the deltas not yet applied.
    m_buffer.delegateThinking.remove(scopeID);
    const auto i = delegateMessageIndex(scopeID);
    if (!i || !holdsRun(*i, scopeID))
        return;
    m_messages.edit(*i, [&](ChatMessage &m) {
        findRun(m, scopeID)->thinking = lastCharacters(text, StreamBuffer::thinkingCharacterLimit);
    });
}

void ChatStream::delegateTool(const QString &scopeID, const ToolEvent &event)
{
    const auto i = delegateMessageIndex(scopeID);
    if (!i || !holdsRun(*i, scopeID))
        return;
    m_messages.edit(*i, [&](ChatMessage &m) {
        QList<ToolCall> &calls = findRun(m, scopeID)->toolCalls;
        for (qsizetype j = calls.size() - 1; j >= 0; --j) {
            if (calls[j].name == event.name) {
                calls[j].status = event.status;
                return;
            }
        }
        // The call carries the run's scope id as its turn id, not the parent turn's.
        calls.append(ToolCall{
            .id = newUuidText(),
            .name = event.name,
            .rawName = event.rawName,
            .status = event.status,
            .turnID = scopeID,
        });
    });
}
