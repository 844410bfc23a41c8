#pragma once

// What the chat store keeps for its own work, for tests and benchmarks only: the
// app reads the store through its properties. Nothing in the app includes this.

#include "activechatstore.h"

class ActiveChatStoreInternals {
public:
    explicit ActiveChatStoreInternals(ActiveChatStore &store) : m_store(store) {}

    const QMap<QString, QDateTime> &workflowStartTimes() const { return m_store.m_workflowStartTimes; }
    const QMap<QString, QString> &verificationParents() const { return m_store.m_stream.runs().verificationParents(); }
    const QMap<QString, QString> &delegateParents() const { return m_store.m_stream.runs().delegateParents(); }
    const std::optional<QString> &lastErrorTurnID() const { return m_store.m_lastErrorTurnID; }

    // The streamed text not yet committed, and whether a flush waits.
    const StreamBuffer &buffer() const { return m_store.m_buffer; }
    bool flushScheduled() const { return m_store.m_buffer.isScheduled(); }
    // Commits the buffered answer text now, as the flush would.
    void flushPendingAssistant() { m_store.m_stream.flushAnswer(); }
    // Commits every buffered text now (answer, thinking, delegated runs, intake
    // reasoning), as the end of the flush interval would.
    void flushBuffered() { m_store.m_buffer.flushNow(); }

    // The list as it is kept, and the index kept in step with it.
    const MessageList &messageList() const { return m_store.m_messages; }
    const MessageIndex &messageIndex() const { return m_store.m_index; }

    std::optional<qsizetype> intakeChipIndex(const std::optional<qint64> &documentID,
                                             const std::optional<QString> &filename) const
    {
        return m_store.m_intake.chipIndex(documentID, filename);
    }

private:
    ActiveChatStore &m_store;
};

inline ActiveChatStoreInternals internals(ActiveChatStore &store)
{
    return ActiveChatStoreInternals(store);
}
