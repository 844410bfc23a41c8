#pragma once

// Where things are in the open conversation's messages, kept in step with the
// list: the answer messages of each turn, the last answer, the message that holds
// each delegated run and each verification, and how many delegated runs are
// running. The chat store finds a turn's message here in constant time instead
// of scanning the conversation on every stream event.
//
// The index follows the list model's own signals, so every change of the list
// keeps it in step: an appended message or an edit that only adds to a message is
// indexed at once; anything else (a removal, a reset, an edit that moves a
// message to another turn) rebuilds the index at the next lookup.

#include "chatmessage.h"
#include "messagelist.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QString>
#include <QStringList>

#include <optional>

class MessageIndex {
public:
    explicit MessageIndex(const MessageList &messages);
    ~MessageIndex();
    MessageIndex(const MessageIndex &) = delete;
    MessageIndex &operator=(const MessageIndex &) = delete;

    // The first and the last message of a turn that is not the user's own.
    std::optional<qsizetype> firstOfTurn(const QString &turnID) const;
    std::optional<qsizetype> lastOfTurn(const QString &turnID) const;
    // The last message of the assistant.
    std::optional<qsizetype> lastAnswer() const;
    // The first message that holds a delegated run of the scope.
    std::optional<qsizetype> holdingRun(const QString &scopeID) const;
    // The first message that shows the verification.
    std::optional<qsizetype> showingVerification(const QString &verificationID) const;
    // Some delegated run of the conversation is running.
    bool hasRunningDelegates() const;

private:
    // A turn id's key: a 64-bit hash, never 0 (0 is "no turn"). The turns are
    // found by key and each answer checked against the message's own turn id, so
    // two turns that share a key still find their own messages.
    static quint64 turnKey(const std::optional<QString> &turnID);

    // What the index reads of one message, 16 bytes a message. The ids of its
    // delegated runs and its verification, which few messages have, are kept
    // aside (m_runIDs, m_verificationIDs).
    struct Row {
        quint64 turnKey = 0;
        qint32 running = 0;  // delegated runs running
        MessageRole role = MessageRole::user;
    };
    struct Described {
        Row row{};
        QStringList runIDs{};
        std::optional<QString> verificationID{};
    };
    Described describe(qsizetype i) const;

    // The first and the last message of a turn.
    struct TurnRows {
        qsizetype first = 0;
        qsizetype last = 0;
    };
    std::optional<qsizetype> ofTurn(const QString &turnID, bool first) const;

    void appended(qsizetype first, qsizetype last);
    void changed(qsizetype first, qsizetype last);
    void add(qsizetype i, const Described &message);
    void addRuns(qsizetype i, const QStringList &runIDs);
    void addVerification(qsizetype i, const QString &verificationID);
    void ensure() const;
    void rebuild();

    const MessageList &m_messages;
    QList<QMetaObject::Connection> m_connections;

    bool m_stale = false;
    QList<Row> m_rows;
    QHash<qsizetype, QStringList> m_runIDs;        // rows with delegated runs
    QHash<qsizetype, QString> m_verificationIDs;  // rows with a verification
    QHash<quint64, TurnRows> m_turns;              // by turn key; messages not the user's own
    QHash<QString, qsizetype> m_runHolder;
    QHash<QString, qsizetype> m_verificationHolder;
    std::optional<qsizetype> m_lastAnswer;
    int m_running = 0;
};
