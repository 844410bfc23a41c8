#pragma once

// The compact form in which the chat store keeps a finished message.
//
// A ChatMessage is a convenient value (432 bytes, a heap block for each string,
// UTF-16 text), but a long conversation is mostly finished messages that are
// only read. PackedMessage keeps one of them in about a quarter of that:
//
// - the id, the turn id and the text in one heap block, each in the smallest
//   of Latin-1, UTF-8 and UTF-16 that holds it exactly;
// - the texts that repeat from message to message (the conversation id, the row
//   kind, the agent, the rating) as keys into a StringPool the list shares;
// - the time as the QDateTime itself (8 bytes, no heap block for UTC and local
//   times);
// - everything a message rarely has (thinking, tools, artifacts, questions,
//   progress, verification, delegated runs, shared files, cost) in one shared
//   block, absent when the message has none of it.
//
// unpack() gives back a message equal to the one packed, field for field. The
// single reads (id, turn id, role, runs, verification) decode only what they
// are asked for.

#include "chatmessage.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSharedData>
#include <QString>

#include <initializer_list>
#include <optional>
#include <utility>

// Texts that repeat across a conversation's messages, each kept once. Key 0
// means absent; a pool holds at most 65,534 texts.
class StringPool {
public:
    static constexpr quint16 absent = 0;

    // The key of the text, adding it when new; none when the pool is full.
    std::optional<quint16> intern(const std::optional<QString> &text);
    std::optional<QString> at(quint16 key) const
    {
        return key == absent ? std::nullopt : std::optional<QString>(m_texts.at(key - 1));
    }
    void clear();

private:
    QList<QString> m_texts;
    QHash<QString, quint16> m_keys;
};

// The rare parts of a message, shared by the copies of its packed form.
struct MessageExtras : QSharedData {
    std::optional<double> costUSD{};
    QStringList thinking{};
    QList<ToolCall> toolCalls{};
    QList<ArtifactRef> artifacts{};
    SharedOptional<ClarifyingQuestionsBundle> clarifyingQuestions{};
    std::optional<QString> liveProgress{};
    SharedOptional<VerificationRun> verification{};
    QList<DelegateRun> delegateRuns{};
    QList<SharedFile> sharedFiles{};

    bool operator==(const MessageExtras &other) const;
};

// One heap block of short texts, each in the narrowest encoding that holds it.
class PackedTexts {
public:
    PackedTexts() = default;
    explicit PackedTexts(std::initializer_list<QStringView> texts);
    PackedTexts(const PackedTexts &other);
    PackedTexts(PackedTexts &&other) noexcept : m_block(std::exchange(other.m_block, nullptr)) {}
    PackedTexts &operator=(const PackedTexts &other);
    PackedTexts &operator=(PackedTexts &&other) noexcept;
    ~PackedTexts();

    // The n-th text.
    QString at(int n) const;
    bool operator==(const PackedTexts &other) const;

private:
    quint32 byteSize() const;
    unsigned char *m_block = nullptr;  // [size: 4 bytes][per text: varint (length << 2 | encoding), bytes]
};

class PackedMessage {
public:
    PackedMessage() = default;  // an empty message
    // The packed form of a message; none when the pool is full.
    static std::optional<PackedMessage> pack(const ChatMessage &message, StringPool &pool);
    ChatMessage unpack(const StringPool &pool) const;

    QString id() const { return m_texts.at(0); }
    std::optional<QString> turnID() const
    {
        return m_flags & hasTurn ? std::optional<QString>(m_texts.at(1)) : std::nullopt;
    }
    QString content() const { return m_texts.at(2); }
    MessageRole role() const { return MessageRole(m_role); }
    // The rare parts; null when the message has none.
    const MessageExtras *extras() const { return m_extras.data(); }

    bool operator==(const PackedMessage &other) const;

private:
    enum Flag : quint8 { hasTurn = 1, streaming = 2 };

    PackedTexts m_texts;  // id, turn id, content
    QDateTime m_createdAt;
    QExplicitlySharedDataPointer<const MessageExtras> m_extras;
    quint16 m_sessionID = StringPool::absent;
    quint16 m_contentType = StringPool::absent;
    quint16 m_agentType = StringPool::absent;
    quint16 m_rating = StringPool::absent;
    quint8 m_role = 0;  // a MessageRole
    quint8 m_flags = 0;
};
