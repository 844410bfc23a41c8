// ActiveChatStore: applying the stream events of the open conversation, and the
// 16 ms coalescing of streamed text.

#include "activechatstore.h"

#include "textlimits.h"

#include <algorithm>
#include <utility>

void ActiveChatStore::handle(const TransformedEvent &event)
{
    // Only the open conversation's events apply; an event without a session id
    // always does.
    if (event.sessionID && (!m_sessionID || *m_sessionID != *event.sessionID)) {
        endTurnElsewhere(event);
        return;
    }

    const std::optional<QString> &turnID = event.turnID;
    std::visit(
        Overloaded{
            [&](const varo::AssistantDelta &e) { handleAssistantDelta(e.content, turnID); },
            [&](const varo::AssistantFinal &e) { handleAssistantFinal(e.content, turnID); },
            [&](const varo::Thinking &e) { handleThinking(e.text, e.isDelta, turnID); },
            [&](const varo::Tool &e) { handleToolEvent(e.event, turnID); },
            [&](const varo::Progress &e) { handleProgress(e.message, turnID); },
            [&](const varo::ArtifactReady &e) { handleArtifact(e.artifact); },
            [&](const varo::ClarifyingQuestions &e) { handleClarifyingQuestions(e.bundle, turnID); },
            [&](const varo::WorkflowFailed &e) { handleWorkflowFailed(e.message, event); },
            [&](const varo::ErrorEvent &e) { handleErrorEvent(e.message, event); },
            [&](const varo::WorkflowStart &) { handleWorkflowStart(); },
            [&](const varo::WorkflowComplete &) { handleWorkflowComplete(); },
            [&](const varo::UserWorkflowStart &) { handleUserWorkflowStart(event.sessionID); },
            [&](const varo::UserWorkflowComplete &) { handleUserWorkflowComplete(event.sessionID); },
            [&](const varo::Verification &e) { handleVerification(e.event); },
            [&](const varo::DelegateStart &e) { handleDelegateStart(e.scopeID, e.parentTurnID, e.label); },
            [&](const varo::DelegateComplete &e) { handleDelegateComplete(e.scopeID); },
            [&](const varo::DelegateThinking &e) { handleDelegateThinking(e.scopeID, e.text, e.isDelta); },
            [&](const varo::DelegateTool &e) { handleDelegateTool(e.scopeID, e.event); },
            [&](const varo::DocumentShared &e) { handleDocumentShared(e.file); },
            [&](const varo::IntakeThinking &e) { handleIntakeThinking(e.documentID, e.text, e.isDelta); },
            [&](const varo::IntakeStarted &e) { handleIntakeStarted(e.documentIDs, e.filenames); },
            [&](const varo::DocumentProcessing &e) { handleDocumentProcessing(e.documentID, e.filename, e.status); },
            [&](const varo::DocumentReady &e) {
                handleDocumentReady(e.documentID, e.filename, e.documentType, e.partyCount);
            },
            [&](const varo::DocumentError &e) { handleDocumentError(e.documentID, e.filename, e.message); },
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

void ActiveChatStore::logMissingTurn(const QString &kind) const
{
    qCCritical(lcChat, "Dropped chat-stream event with nil turn_id: %s", qUtf8Printable(kind));
}

// --- Finding a turn's message ------------------------------------------------------
//
// A message of a turn is never the user's own: messages loaded from history carry
// their turn id on the user's row too, and the turn's answer, thinking, tools,
// rating and questions belong to the assistant's message.

qsizetype ActiveChatStore::turnMessageIndex(const std::optional<QString> &turnID)
{
    if (turnID) {
        if (const auto found = firstTurnMessage(*turnID))
            return *found;
    }
    appendMessage(ChatMessage{
        .id = newUuidText(),
        .role = MessageRole::assistant,
        .turnID = turnID,
        .sessionID = m_sessionID,
        .createdAt = now(),
        .isStreaming = true,
    });
    return m_messages.size() - 1;
}

// --- Answer, thinking, tools, progress ----------------------------------------------

void ActiveChatStore::handleAssistantDelta(const QString &content, const std::optional<QString> &turnID)
{
    if (!turnID) {
        logMissingTurn(QStringLiteral("assistant delta"));
        return;
    }
    if (m_buffer.answer.turnID != turnID) {
        flushPendingAssistant();  // the previous turn's text lands on its own message first
        m_buffer.answer.turnID = turnID;
    }
    m_buffer.answer.text += content;  // in place: the buffer is never copied
    scheduleFlush();
}

void ActiveChatStore::handleAssistantFinal(const QString &content, const std::optional<QString> &turnID)
{
    if (!turnID) {
        logMissingTurn(QStringLiteral("assistant final"));
        return;
    }
    flushPendingThinking();
    flushPendingAssistant();
    editMessage(turnMessageIndex(turnID), [&](ChatMessage &m) {
        m.content = content;
        m.isStreaming = false;
        m.liveProgress.reset();
    });
}

void ActiveChatStore::handleThinking(const QString &text, bool isDelta, const std::optional<QString> &turnID)
{
    if (!turnID) {
        logMissingTurn(QStringLiteral("thinking"));
        return;
    }
    if (m_buffer.thinking.turnID != turnID) {
        flushPendingThinking();
        m_buffer.thinking.turnID = turnID;
    }
    if (isDelta) {
        m_buffer.thinking.text += text;
        scheduleFlush();
        return;
    }
    // A whole thinking text replaces the turn's thinking; deltas not yet committed
    // are superseded by it.
    m_buffer.thinking.text.clear();
    editMessage(turnMessageIndex(turnID),
                [&](ChatMessage &m) { m.thinking = text.isEmpty() ? QStringList() : QStringList{text}; });
}

void ActiveChatStore::handleToolEvent(const ToolEvent &event, const std::optional<QString> &turnID)
{
    if (!turnID) {
        logMissingTurn(QStringLiteral("tool ") + event.name);
        return;
    }
    if (event.isBackground && event.phase == ToolPhase::start)
        setPendingBackgroundResearch(true);
    editMessage(turnMessageIndex(turnID), [&](ChatMessage &m) {
        // One row per tool within a turn: its status follows the latest event.
        for (qsizetype j = m.toolCalls.size() - 1; j >= 0; --j) {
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

void ActiveChatStore::handleProgress(const QString &message, const std::optional<QString> &turnID)
{
    if (!turnID) {
        logMissingTurn(QStringLiteral("progress"));
        return;
    }
    editMessage(turnMessageIndex(turnID), [&](ChatMessage &m) { m.liveProgress = message; });
}

// --- Artifacts and clarifying questions ----------------------------------------------

void ActiveChatStore::handleArtifact(const ArtifactRef &artifact)
{
    flushPendingThinking();
    flushPendingAssistant();
    qCInfo(lcChat, "artifact_ready: id=%s title=%s turn=%s", qUtf8Printable(artifact.id),
           qUtf8Printable(artifact.title), qUtf8Printable(artifact.turnID.value_or(QStringLiteral("nil"))));

    std::optional<qsizetype> target;
    if (artifact.turnID)
        target = lastTurnMessage(*artifact.turnID);
    if (!target)
        target = lastAssistantMessage();
    const qsizetype i = target ? *target : turnMessageIndex(artifact.turnID);

    const QList<ArtifactRef> held = m_messages.at(i).artifacts;
    if (std::any_of(held.cbegin(), held.cend(), [&](const ArtifactRef &a) { return a.id == artifact.id; }))
        return;  // the first announcement stays
    editMessage(i, [&](ChatMessage &m) { m.artifacts.append(artifact); });
}

void ActiveChatStore::handleClarifyingQuestions(const ClarifyingQuestionsBundle &bundle,
                                                const std::optional<QString> &turnID)
{
    std::optional<qsizetype> target;
    if (turnID)
        target = firstTurnMessage(*turnID);
    if (!target)
        target = lastAssistantMessage();
    const qsizetype i = target ? *target : turnMessageIndex(turnID);
    editMessage(i, [&](ChatMessage &m) {
        m.clarifyingQuestions = bundle;
        m.isStreaming = false;
    });
    setIsBusy(false);  // the turn now waits for the user's answers
}

// --- Coalescing ---------------------------------------------------------------------

void ActiveChatStore::flushPendingAssistant()
{
    if (m_buffer.answer.text.isEmpty())
        return;
    const QString text = std::exchange(m_buffer.answer.text, {});
    editMessage(turnMessageIndex(m_buffer.answer.turnID), [&](ChatMessage &m) {
        m.content += text;
        m.isStreaming = true;
        m.liveProgress.reset();  // the progress line gives way to the answer
    });
}

void ActiveChatStore::flushPendingThinking()
{
    if (m_buffer.thinking.text.isEmpty())
        return;
    const QString text = std::exchange(m_buffer.thinking.text, {});
    editMessage(turnMessageIndex(m_buffer.thinking.turnID), [&](ChatMessage &m) {
        if (m.thinking.isEmpty())
            m.thinking.append(text);
        else
            m.thinking.last() += text;  // deltas never start a new block
    });
}

void ActiveChatStore::flushAll()
{
    flushPendingThinking();
    flushPendingAssistant();
}

// --- Delegated-run thinking and intake reasoning --------------------------------------

DelegateRun *ActiveChatStore::findRun(ChatMessage &message, const QString &scopeID)
{
    for (DelegateRun &run : message.delegateRuns)
        if (run.id == scopeID)
            return &run;
    return nullptr;
}

bool ActiveChatStore::holdsRun(qsizetype i, const QString &scopeID) const
{
    const QList<DelegateRun> &runs = m_messages.delegateRunsAt(i);
    return std::any_of(runs.cbegin(), runs.cend(),
                       [&](const DelegateRun &run) { return run.id == scopeID; });
}

void ActiveChatStore::flushPendingDelegateThinking()
{
    if (m_buffer.delegateThinking.isEmpty())
        return;
    const QMap<QString, QString> pending = std::exchange(m_buffer.delegateThinking, {});
    for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
        const auto i = delegateMessageIndex(it.key());
        if (!i || !holdsRun(*i, it.key()))
            continue;  // no run to hold it: dropped
        editMessage(*i, [&](ChatMessage &m) {
            DelegateRun *run = findRun(m, it.key());
            run->thinking = lastCharacters(run->thinking + it.value(), thinkingCharacterLimit);
        });
    }
}

void ActiveChatStore::flushPendingIntakeReasoning()
{
    if (m_buffer.intakeReasoning.isEmpty())
        return;
    const QMap<qint64, QString> pending = std::exchange(m_buffer.intakeReasoning, {});
    for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
        const qint64 documentID = it.key();
        const QString &text = it.value();
        const QList<IntakeChip> &chips = m_intakeChips.values();
        const auto chip =
            std::find_if(chips.cbegin(), chips.cend(), [&](const IntakeChip &c) { return c.documentID == documentID; });
        if (chip == chips.cend()) {
            qCDebug(lcIntake, "intake reasoning flush: no chip yet for doc=%lld, dropped %lld chars",
                    qlonglong(documentID), qlonglong(characterCount(text)));
            continue;
        }
        QString reasoning;
        m_intakeChips.edit(chip - chips.cbegin(), [&](IntakeChip &c) {
            c.readingReasoning = lastCharacters(c.readingReasoning + text, thinkingCharacterLimit);
            reasoning = c.readingReasoning;
        });
        qCDebug(lcIntake, "intake reasoning committed: doc=%lld +%lld total=%lld", qlonglong(documentID),
                qlonglong(characterCount(text)), qlonglong(characterCount(reasoning)));
    }
}
