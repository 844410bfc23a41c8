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
#include "valuelistmodel.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QString>
#include <QStringList>

#include <optional>

class MessageIndex {
public:
    explicit MessageIndex(const ValueListModel<ChatMessage> &messages);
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
    // What the index reads of one message.
    struct Row {
        std::optional<QString> turnID = {};
        MessageRole role = MessageRole::user;
        QStringList runIDs = {};
        std::optional<QString> verificationID = {};
        int running = 0;  // delegated runs running
    };
    static Row describe(const ChatMessage &message);

    void appended(qsizetype first, qsizetype last);
    void changed(qsizetype first, qsizetype last);
    void add(qsizetype i, const Row &row);
    void addRuns(qsizetype i, const QStringList &runIDs);
    void addVerification(qsizetype i, const QString &verificationID);
    void ensure() const;
    void rebuild();

    const ValueListModel<ChatMessage> &m_messages;
    QList<QMetaObject::Connection> m_connections;

    bool m_stale = false;
    QList<Row> m_rows;
    QHash<QString, qsizetype> m_firstOfTurn;
    QHash<QString, qsizetype> m_lastOfTurn;
    QHash<QString, qsizetype> m_runHolder;
    QHash<QString, qsizetype> m_verificationHolder;
    std::optional<qsizetype> m_lastAnswer;
    int m_running = 0;
};
