#include "runindex.h"

#include <algorithm>

namespace {

// The first message of a turn that is not the user's own.
std::optional<qsizetype> turnAnswer(const QString &turnID, const QList<ChatMessage> &messages)
{
    for (qsizetype i = 0; i < messages.size(); ++i)
        if (messages[i].turnID == turnID && messages[i].role != MessageRole::user)
            return i;
    return std::nullopt;
}

template <class Holds>
std::optional<qsizetype> firstHolding(const QList<ChatMessage> &messages, Holds &&holds)
{
    for (qsizetype i = 0; i < messages.size(); ++i)
        if (holds(messages[i]))
            return i;
    return std::nullopt;
}

}  // namespace

void RunIndex::addDelegate(const QString &scopeID, const QString &parentTurnID)
{
    m_delegateParents.insert(scopeID, parentTurnID);
}

void RunIndex::addVerification(const QString &verificationID, const QString &parentTurnID)
{
    m_verificationParents.insert(verificationID, parentTurnID);
}

void RunIndex::clear()
{
    m_delegateParents.clear();
    m_verificationParents.clear();
}

std::optional<qsizetype> RunIndex::delegateMessage(const QString &scopeID, const QList<ChatMessage> &messages) const
{
    if (const auto parent = m_delegateParents.constFind(scopeID); parent != m_delegateParents.cend())
        if (const auto found = turnAnswer(parent.value(), messages))
            return found;
    return firstHolding(messages, [&](const ChatMessage &m) {
        return std::any_of(m.delegateRuns.cbegin(), m.delegateRuns.cend(),
                           [&](const DelegateRun &run) { return run.id == scopeID; });
    });
}

std::optional<qsizetype> RunIndex::verificationMessage(const QString &verificationID,
                                                       const QList<ChatMessage> &messages) const
{
    if (const auto parent = m_verificationParents.constFind(verificationID); parent != m_verificationParents.cend())
        if (const auto found = turnAnswer(parent.value(), messages))
            return found;
    return firstHolding(messages, [&](const ChatMessage &m) {
        return m.verification && m.verification->verificationId == verificationID;
    });
}
