#pragma once

// Which turn each delegated run and each verification belongs to, as their start
// events said, and so which message of the conversation shows them.

#include "messageindex.h"

#include <QMap>
#include <QString>

#include <optional>

class RunIndex {
public:
    void addDelegate(const QString &scopeID, const QString &parentTurnID);
    void addVerification(const QString &verificationID, const QString &parentTurnID);
    // Forgets every run (another conversation opens).
    void clear();

    const QMap<QString, QString> &delegateParents() const { return m_delegateParents; }
    const QMap<QString, QString> &verificationParents() const { return m_verificationParents; }

    // The message that holds the delegated run of a scope: the answer of its parent
    // turn, else a message that already holds a run of that scope.
    std::optional<qsizetype> delegateMessage(const QString &scopeID, const MessageIndex &messages) const;
    // The message of the turn a verification checks: the answer of that turn, else
    // a message that already shows the verification.
    std::optional<qsizetype> verificationMessage(const QString &verificationID, const MessageIndex &messages) const;

private:
    QMap<QString, QString> m_delegateParents;      // delegate scope id -> its parent turn
    QMap<QString, QString> m_verificationParents;  // verification id -> the turn it checks
};
