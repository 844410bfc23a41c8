#pragma once

// The stored rows of a conversation as GET /api/conversations/session/<id>
// returns them, and their conversion into the conversation's messages: artifact
// rows and shared-document rows are folded into the assistant message they
// belong to, clarifying-question rows carry their questions.

#include "chatmessage.h"
#include "json.h"
#include "wiretypes.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One stored row, read tolerantly: a field whose keys are all absent, null or of
// the wrong type takes its default; only a row that is not an object fails.
struct HistoryMessage {
    std::optional<QString> id = {};
    QString role = QStringLiteral("assistant");
    QString content = {};
    std::optional<QString> turnId = {};
    std::optional<QString> agentType = {};
    std::optional<QDateTime> createdAt = {};
    std::optional<QString> feedbackRating = {};
    std::optional<QString> contentType = {};
    std::optional<QJsonObject> metadata = {};  // member names as sent

    bool operator==(const HistoryMessage &) const = default;
};

template <>
struct json::Coder<HistoryMessage> {
    static HistoryMessage decode(const QJsonValue &value, const json::Context &at);
};

using HistoryResponse = HistoryResponseOf<HistoryMessage>;

namespace history {

// One row as a message of the conversation `sessionID`; `now` for rows without a time.
ChatMessage convertHistoryMessage(const HistoryMessage &row, const QString &sessionID, const QDateTime &now);

// The message a shared-document row at `row` attaches to, in the converted list.
std::optional<qsizetype> sharedFileAnchorIndex(qsizetype row, const QList<ChatMessage> &converted,
                                               const HistoryMessage &message);

// The whole conversion: rows to messages, the folding of artifact and shared-document
// rows, and the removal of those rows.
QList<ChatMessage> messagesFromHistory(const QList<HistoryMessage> &rows, const QString &sessionID,
                                       const QDateTime &now);

}  // namespace history
