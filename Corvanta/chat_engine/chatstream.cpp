// ChatStream: the answer, thinking, tools and progress of a turn, artifacts and
// clarifying questions, the end of a turn, and the coalescing of streamed text.

#include "chatstream.h"

#include "textlimits.h"

#include <algorithm>
#include <utility>

// Applies the events of a streamed turn to the message list. Answer text and thinking deltas first
// collect in the shared buffer, and a flush moves them to the message of the turn they were
// buffered for; the other events edit the list directly. Messages are addressed by position, and a
// flush can append one, so handlers that flush do so before they look up their target. The list,
// the index, the buffer and the session id are held by reference and must outlive this object; the
// index is only read here and has to be kept in step with the list elsewhere.
Q_LOGGING_CATEGORY(lcChat, CORVANTA_APP_ID ".chat")

ChatStream::ChatStream(MessageList &messages, const MessageIndex &index, StreamBuffer &buffer,
                       const std::optional<QString> &sessionID, Clock now)
    : m_messages(messages), m_index(index), m_buffer(buffer), m_sessionID(sessionID), m_now(std::move(now))
{
}

// Logs the kind of event but none of its text. Callers return right after it, so a dropped event
// neither buffers anything nor starts a message.
void ChatStream::logMissingTurn(const QString &kind) const
{
    qCCritical(lcChat, "Dropped chat-stream event with nil turn_id: %s", qUtf8Printable(kind));
}

// --- Finding a turn's message ------------------------------------------------------
//
// A message of a turn is never the user's own: messages loaded from history carry
// their turn id on the user's row too, and the turn's answer, thinking, tools,
// rating and questions belong to the assistant's message.

qsizetype ChatStream::turnMessageIndex(const std::optional<QString> &turnID)
{
    // Without a turn id there is nothing to look up, so such a call appends a new message each
    // time.
    if (turnID) {
        if (const auto found = m_index.firstOfTurn(*turnID))
            return *found;
    }
    m_messages.append(ChatMessage{
        .id = newUuidText(),
        .role = MessageRole::assistant,
        .turnID = turnID,
        .sessionID = m_sessionID,
        .createdAt = m_now(),
        .isStreaming = true,
    });
    return m_messages.size() - 1;
}

// --- Answer, thinking, tools, progress ----------------------------------------------

void ChatStream::assistantDelta(const QString &content, const std::optional<QString> &turnID)
{
    if (!turnID) {
        logMissingTurn(QStringLiteral("assistant delta"));
        return;
    }
    // The buffer holds the answer text of one turn at a time. The flush has to run before the new
    // id is stored, because flushAnswer reads the id to find the message; after a flush the id
    // stays, so further deltas of the same turn simply append.
    if (m_buffer.answer.turnID != turnID) {
        flushAnswer();  // the previous turn's text lands on its own message first
        m_buffer.answer.turnID = turnID;
    }
    m_buffer.answer.text += content;  // in place: the buffer is never copied
    m_buffer.schedule();
}

void ChatStream::assistantFinal(const QString &content, const std::optional<QString> &turnID)
{
    if (!turnID) {
        logMissingTurn(QStringLiteral("assistant final"));
        return;
    }
    // Both flushes must come before the content is replaced. With "Hel" committed, "lo" still
    // buffered and "Hello" as the final text, a later flush would otherwise produce "Hellolo" and
    // mark the message as streaming again.
    flushThinking();
    flushAnswer();
    m_messages.edit(turnMessageIndex(turnID), [&](ChatMessage &m) {
        m.content = content;
        m.isStreaming = false;
        m.liveProgress.reset();
    });
}

void ChatStream::thinking(const QString &text, bool isDelta, const std::optional<QString> &turnID)
{
    if (!turnID) {
        logMissingTurn(QStringLiteral("thinking"));
        return;
    }
    // The switch of turns is handled for whole texts too, so the clear below can only discard
    // deltas of this same turn.
    if (m_buffer.thinking.turnID != turnID) {
        flushThinking();
        m_buffer.thinking.turnID = turnID;
    }
    if (isDelta) {
        m_buffer.thinking.text += text;
        m_buffer.schedule();
        return;
    }
    // A whole thinking text replaces the turn's thinking; deltas not yet committed
    // are superseded by it.
    m_buffer.thinking.text.clear();
    // Replaces every earlier block with one; an empty text leaves no block at all.
    m_messages.edit(turnMessageIndex(turnID),
                    [&](ChatMessage &m) { m.thinking = text.isEmpty() ? QStringList() : QStringList{text}; });
}

void ChatStream::tool(const ToolEvent &event, const std::optional<QString> &turnID)
{
    if (!turnID) {
        logMissingTurn(QStringLiteral("tool ") + event.name);
        return;
    }
    m_messages.edit(turnMessageIndex(turnID), [&](ChatMessage &m) {
        // One row per tool within a turn: its status follows the latest event.
        for (qsizetype j = m.toolCalls.size() - 1; j >= 0; --j) {
            // Matched by name, not by call: "search" reported as running and then as completed
            // stays one row, which keeps the id and raw name of its first event. The return only
            // leaves the edit.
            if (m.toolCalls[j].name == event.name) {
                m.toolCalls[j].status = event.status;
                return;
            }
        }
        m.toolCalls.append(ToolCall{
            .id = newUuidText(),
            .name = event.name,
            .rawName = event.rawName,
            .status = event.status,
            .turnID = turnID,
        });
    });
}

void ChatStream::progress(const QString &message, const std::optional<QString> &turnID)
{
    if (!turnID) {
        logMissingTurn(QStringLiteral("progress"));
        return;
    }
    m_messages.edit(turnMessageIndex(turnID), [&](ChatMessage &m) { m.liveProgress = message; });
}

// --- Artifacts and clarifying questions ----------------------------------------------

void ChatStream::artifact(const ArtifactRef &artifact)
{
    flushThinking();
    flushAnswer();
    qCInfo(lcChat, "artifact_ready: id=%s title=%s turn=%s", qUtf8Printable(artifact.id),
           qUtf8Printable(artifact.title), qUtf8Printable(artifact.turnID.value_or(QStringLiteral("nil"))));

    // Looked up after the flushes, which may just have appended the turn's message. The order is
    // the turn's latest message, then the last answer of any turn, and a new message only if
    // neither exists.
    std::optional<qsizetype> target;
    if (artifact.turnID)
        target = m_index.lastOfTurn(*artifact.turnID);
    if (!target)
        target = m_index.lastAnswer();
    const qsizetype i = target ? *target : turnMessageIndex(artifact.turnID);

    // Checked before the edit, so a repeated announcement does not touch the list.
    const QList<ArtifactRef> held = m_messages.at(i).artifacts;
    if (std::any_of(held.cbegin(), held.cend(), [&](const ArtifactRef &a) { return a.id == artifact.id; }))
        return;  // the first announcement stays
    m_messages.edit(i, [&](ChatMessage &m) { m.artifacts.append(artifact); });
}

void ChatStream::clarifyingQuestions(const ClarifyingQuestionsBundle &bundle, const std::optional<QString> &turnID)
{
    // Unlike an artifact, the questions go to the first message of the turn; a later bundle
    // replaces an earlier one.
    std::optional<qsizetype> target;
    if (turnID)
        target = m_index.firstOfTurn(*turnID);
    if (!target)
        target = m_index.lastAnswer();
    const qsizetype i = target ? *target : turnMessageIndex(turnID);
    m_messages.edit(i, [&](ChatMessage &m) {
        m.clarifyingQuestions = bundle;
        m.isStreaming = false;
    });
}

// --- The end of a turn -----------------------------------------------------------------

void ChatStream::failDelegateRuns(const std::optional<QString> &parentTurnID)
{
    // The callback returns whether it altered the message, so it must report true for each change
    // it makes.
    m_messages.editEachWithExtras([&](ChatMessage &m) {
        bool changed = false;
        for (DelegateRun &run : m.delegateRuns) {
            // Given turn "t1", a running run of "t1" fails, while a running one of "t2" and those
            // already ended keep their status.
            if (run.status == ToolStatus::running && (!parentTurnID || run.parentTurnID == *parentTurnID)) {
                run.status = ToolStatus::failed;
                changed = true;
            }
        }
        return changed;
    });
}

void ChatStream::completeBackgroundTools()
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

// --- Coalescing ---------------------------------------------------------------------

void ChatStream::flushAnswer()
{
    // Nothing buffered means no edit, and so no empty message is started for the turn.
    if (m_buffer.answer.text.isEmpty())
        return;
    // The text is taken out of the buffer before the edit, so it cannot be committed twice.
    const QString text = std::exchange(m_buffer.answer.text, {});
    m_messages.edit(turnMessageIndex(m_buffer.answer.turnID), [&](ChatMessage &m) {
        m.content += text;
        // Set at every commit, which is why an event that ends the answer has to flush first and
        // clear the flag afterwards.
        m.isStreaming = true;
        m.liveProgress.reset();  // the progress line gives way to the answer
    });
}

void ChatStream::flushThinking()
{
    if (m_buffer.thinking.text.isEmpty())
        return;
    const QString text = std::exchange(m_buffer.thinking.text, {});
    m_messages.edit(turnMessageIndex(m_buffer.thinking.turnID), [&](ChatMessage &m) {
        if (m.thinking.isEmpty())
            m.thinking.append(text);
        else
            m.thinking.last() += text;  // deltas never start a new block
    });
}

void ChatStream::flushTurn()
{
    flushThinking();
    flushAnswer();
}

// --- Delegated runs ------------------------------------------------------------------

DelegateRun *ChatStream::findRun(ChatMessage &message, const QString &scopeID)
{
    // The pointer leads into the message's own list and is invalid once that list grows, so it is
    // used only inside the edit that obtained it.
    for (DelegateRun &run : message.delegateRuns)
        if (run.id == scopeID)
            return &run;
    return nullptr;
}

// Guards the edits that dereference findRun without a null check: the run index can name a message
// whose list lacks the run.
bool ChatStream::holdsRun(qsizetype i, const QString &scopeID) const
{
    const QList<DelegateRun> &runs = m_messages.delegateRunsAt(i);
    return std::any_of(runs.cbegin(), runs.cend(), [&](const DelegateRun &run) { return run.id == scopeID; });
}

void ChatStream::flushDelegateThinking()
{
    if (m_buffer.delegateThinking.isEmpty())
        return;
    // Takes the pieces of all runs at once and leaves the map empty for new ones.
    const QMap<QString, QString> pending = std::exchange(m_buffer.delegateThinking, {});
    for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
        const auto i = delegateMessageIndex(it.key());
        if (!i || !holdsRun(*i, it.key()))
            continue;  // no run to hold it: dropped
        m_messages.edit(*i, [&](ChatMessage &m) {
            DelegateRun *run = findRun(m, it.key());
            // The limit applies to the old and new text together, not to each piece.
            run->thinking = lastCharacters(run->thinking + it.value(), StreamBuffer::thinkingCharacterLimit);
        });
    }
}
