#pragma once

// The stream events of the open conversation, applied to its messages: the
// agent's answer and thinking, its tools and progress, artifacts, clarifying
// questions, shared documents, verifications and delegated runs.
//
// It edits the messages only. What an event does to the chat store's own state
// (busy, background research, the timing of turns) the store does around it.
//
// A turn's message is found through the message index, a delegated run's and a
// verification's through the run index; an event whose turn has no message yet
// starts one, a streaming answer of the open conversation. Streamed text
// collects in the stream buffer and lands on its message at the buffer's flush.

#include "chatmessage.h"
#include "messageindex.h"
#include "messagelist.h"
#include "runindex.h"
#include "streambuffer.h"
#include "varoevent.h"
#include "wiretypes.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QString>

#include <functional>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcChat)

class ChatStream {
public:
    using Clock = std::function<QDateTime()>;

    // New answers belong to the conversation `sessionID` names at the time (the
    // store's own, followed as it changes) and are dated by `now`.
    ChatStream(MessageList &messages, const MessageIndex &index, StreamBuffer &buffer,
               const std::optional<QString> &sessionID, Clock now);

    // --- The events --------------------------------------------------------------
    // The answer, thinking, tools and progress of a turn: an event that names no
    // turn is dropped, with a log line.
    void assistantDelta(const QString &content, const std::optional<QString> &turnID);
    void assistantFinal(const QString &content, const std::optional<QString> &turnID);
    void thinking(const QString &text, bool isDelta, const std::optional<QString> &turnID);
    void tool(const ToolEvent &event, const std::optional<QString> &turnID);
    void progress(const QString &message, const std::optional<QString> &turnID);
    void artifact(const ArtifactRef &artifact);
    void clarifyingQuestions(const ClarifyingQuestionsBundle &bundle, const std::optional<QString> &turnID);
    void documentShared(const SharedFile &file);
    void verification(const VerificationEvent &event);
    void delegateStart(const QString &scopeID, const QString &parentTurnID, const QString &label);
    void delegateComplete(const QString &scopeID);
    void delegateThinking(const QString &scopeID, const QString &text, bool isDelta);
    void delegateTool(const QString &scopeID, const ToolEvent &event);

    // --- The end of a turn ---------------------------------------------------------
    // Marks the background tools of every message completed.
    void completeBackgroundTools();
    // Marks the running delegated runs of the turn failed; without a turn, every
    // running delegated run.
    void failDelegateRuns(const std::optional<QString> &parentTurnID);

    // --- Committing streamed text ----------------------------------------------------
    void flushAnswer();
    void flushThinking();
    // The thinking, then the answer: all the turn's text received so far shows.
    void flushTurn();
    void flushDelegateThinking();

    const RunIndex &runs() const { return m_runs; }
    // Forgets every run (another conversation opens).
    void clearRuns() { m_runs.clear(); }

private:
    // The message of a turn: the first message of that turn that is not the user's
    // own; a new streaming answer when there is none.
    qsizetype turnMessageIndex(const std::optional<QString> &turnID);
    std::optional<qsizetype> delegateMessageIndex(const QString &scopeID) const
    {
        return m_runs.delegateMessage(scopeID, m_index);
    }
    std::optional<qsizetype> verificationMessageIndex(const QString &verificationID) const
    {
        return m_runs.verificationMessage(verificationID, m_index);
    }
    static DelegateRun *findRun(ChatMessage &message, const QString &scopeID);
    bool holdsRun(qsizetype i, const QString &scopeID) const;
    void endVerification(const QString &verificationID, const QString &status);
    void logMissingTurn(const QString &kind) const;

    MessageList &m_messages;
    const MessageIndex &m_index;
    StreamBuffer &m_buffer;
    const std::optional<QString> &m_sessionID;
    Clock m_now;
    RunIndex m_runs;
};
