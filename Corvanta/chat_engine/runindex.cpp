#include "runindex.h"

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

std::optional<qsizetype> RunIndex::delegateMessage(const QString &scopeID, const MessageIndex &messages) const
{
    if (const auto parent = m_delegateParents.constFind(scopeID); parent != m_delegateParents.cend())
        if (const auto found = messages.firstOfTurn(parent.value()))
            return found;
    return messages.holdingRun(scopeID);
}

std::optional<qsizetype> RunIndex::verificationMessage(const QString &verificationID,
                                                       const MessageIndex &messages) const
{
    if (const auto parent = m_verificationParents.constFind(verificationID); parent != m_verificationParents.cend())
        if (const auto found = messages.firstOfTurn(parent.value()))
            return found;
    return messages.showingVerification(verificationID);
}
