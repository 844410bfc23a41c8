/*
 * Turns the stored rows of a conversation into messages and puts them into the open conversation.
 * Each row is decoded leniently and becomes one message; artifacts and shared documents are then
 * attached to the assistant answers they belong to, and the rows that carried them are removed
 * last. Until that removal, row and message share the same index, and the search for an anchor
 * relies on it. loadHistory fetches the rows, drops a reply that has gone stale while it waited,
 * and merges the result with the messages already shown.
 */
#include "chathistory.h"

#include "activechatstore.h"
#include "apiclient.h"
#include "endpoints.h"

#include "eventtransformer.h"
#include "jsonvalues.h"
#include "outcome.h"
#include "serverdate.h"
#include "textlimits.h"

#include <QJsonArray>
#include <QSet>

#include <initializer_list>

HistoryMessage json::Coder<HistoryMessage>::decode(const QJsonValue &value, const json::Context &at)
{
    const json::ObjectReader in(value, at);
    // The first key that holds text. The client's decoder has already turned the
    // wire's snake_case into camelCase; the second key serves rows without that.
    const auto text = [&](std::initializer_list<const char *> keys) -> std::optional<QString> {
        // A key whose value is not a string is passed over, not taken as the answer: with turnId
        // null and turn_id "t1" the result is "t1".
        for (const char *key : keys)
            if (const QJsonValue v = in.value(QLatin1StringView(key)); v.isString())
                return v.toString();
        return std::nullopt;
    };

    HistoryMessage row;
    row.id = text({"id"});
    // An id sent as a number becomes its decimal text, so 42 is kept as "42". A row with neither
    // form keeps no id here and is given a new one on conversion.
    if (!row.id) {
        if (const auto number = exactInt64(in.value(QLatin1StringView("id"))))
            row.id = QString::number(*number);
    }
    row.role = text({"role"}).value_or(QStringLiteral("assistant"));
    row.content = text({"content"}).value_or(QString());
    row.turnId = text({"turnId", "turn_id"});
    row.agentType = text({"agentType", "agent_type"});
    // Parsing happens inside the loop so that an unreadable createdAt does not stop created_at
    // from being tried.
    for (const char *key : {"createdAt", "created_at"}) {
        const auto date = text({key});
        row.createdAt = date ? parseServerDate(*date) : std::nullopt;  // an unreadable date counts as absent
        if (row.createdAt)
            break;
    }
    row.feedbackRating = text({"feedbackRating", "feedback_rating"});
    row.contentType = text({"contentType", "content_type"});
    if (const QJsonValue metadata = in.value(QLatin1StringView("metadata")); metadata.isObject())
        row.metadata = metadata.toObject();
    return row;
}

namespace history {

namespace {

std::optional<QString> metadataText(const QJsonObject &metadata, QLatin1StringView key)
{
    // An empty string still counts as present; only an absent member or one of another type gives
    // nullopt.
    const QJsonValue v = metadata.value(key);
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

// The metadata of a row of the given kind, when it has any member at all.
const QJsonObject *metadataOf(const HistoryMessage &row, QLatin1StringView contentType)
{
    if (row.contentType != contentType || !row.metadata || row.metadata->isEmpty())
        return nullptr;
    // The pointer refers into the row itself, so it may be used only while that row exists and its
    // metadata is not replaced.
    return &*row.metadata;
}

std::optional<ClarifyingQuestionsBundle> questionsOf(const HistoryMessage &row)
{
    const QJsonObject *metadata = metadataOf(row, QLatin1StringView("clarifying_questions"));
    if (!metadata)
        return std::nullopt;
    const QJsonValue questions = metadata->value(QLatin1StringView("questions"));
    if (!questions.isArray())
        return std::nullopt;
    const QJsonArray list = questions.toArray();
    // One entry that is not an object rejects the whole list, whereas an object that
    // parseClarifyingQuestion cannot read is merely skipped below. A bundle is returned only if at
    // least one question remains.
    if (!std::all_of(list.begin(), list.end(), [](const QJsonValue &v) { return v.isObject(); }))
        return std::nullopt;
    ClarifyingQuestionsBundle bundle;
    for (const QJsonValue &v : list)
        if (const auto question = parseClarifyingQuestion(v.toObject()))
            bundle.questions.append(*question);
    if (bundle.questions.isEmpty())
        return std::nullopt;
    bundle.context = metadataText(*metadata, QLatin1StringView("context")).value_or(QString());
    return bundle;
}

// An answer that folded rows can attach to. Artifact and shared-document rows
// are removed after folding, so neither may take what another row carries.
bool isAnchor(const ChatMessage &m)
{
    // An absent content type differs from both names, so an assistant message without one
    // qualifies.
    return m.role == MessageRole::assistant && m.contentType != u"artifact" && m.contentType != u"document_shared";
}

}  // namespace

ChatMessage convertHistoryMessage(const HistoryMessage &row, const QString &sessionID, const QDateTime &now)
{
    // A role that messageRoleFromRaw does not recognise becomes assistant, which also lets such a
    // message serve as an anchor for folded rows.
    return ChatMessage{
        .id = row.id.value_or(newUuidText()),
        .role = messageRoleFromRaw(row.role).value_or(MessageRole::assistant),
        .content = row.content,
        .turnID = row.turnId,
        .sessionID = sessionID,
        .contentType = row.contentType,
        .createdAt = row.createdAt.value_or(now),
        .agentType = row.agentType,
        .isStreaming = false,
        .clarifyingQuestions = questionsOf(row),
        .rating = row.feedbackRating,
    };
}

// Tries three places in order: the nearest anchor after the row, the last anchor of the row's own
// turn, then the last anchor of the conversation. For a user row 0, a document row 1 and an answer
// row 2, the document goes to 2; if the document were row 2 and the answer row 1, the first search
// would find nothing and a later one would give 1. The result is empty only when the list has no
// anchor at all.
std::optional<qsizetype> sharedFileAnchorIndex(qsizetype row, const QList<ChatMessage> &converted,
                                               const HistoryMessage &message)
{
    for (qsizetype i = row + 1; i < converted.size(); ++i)
        if (isAnchor(converted[i]))
            return i;
    if (message.turnId) {
        for (qsizetype i = converted.size() - 1; i >= 0; --i)
            if (converted[i].turnID == message.turnId && isAnchor(converted[i]))
                return i;
    }
    for (qsizetype i = converted.size() - 1; i >= 0; --i)
        if (isAnchor(converted[i]))
            return i;
    return std::nullopt;
}

QList<ChatMessage> messagesFromHistory(const QList<HistoryMessage> &rows, const QString &sessionID,
                                       const QDateTime &now)
{
    // Every row gets a message, even one that will be folded away, so that index r means the same
    // row in both lists during the passes below.
    QList<ChatMessage> converted;
    converted.reserve(rows.size());
    for (const HistoryMessage &row : rows)
        converted.append(convertHistoryMessage(row, sessionID, now));

    // Artifacts go to the latest assistant answer of their turn.
    const QLatin1StringView artifactType("artifact");
    for (const HistoryMessage &row : rows) {
        const QJsonObject *metadata = metadataOf(row, artifactType);
        if (!metadata)
            continue;
        const auto id = metadataText(*metadata, QLatin1StringView("artifact_id"));
        const auto title = metadataText(*metadata, QLatin1StringView("title"));
        // The turn is the only link from an artifact to its answer, so a row without one cannot be
        // placed, and neither can one lacking an id or title.
        if (!id || !title || !row.turnId)
            continue;
        // The PDF is preferred as the main url and the DOCX stands in when there is none; with
        // neither, the artifact is still attached, without a url.
        const auto pdf = metadataText(*metadata, QLatin1StringView("pdf_url"));
        const auto docx = metadataText(*metadata, QLatin1StringView("docx_url"));
        const ArtifactRef artifact{
            .id = *id,
            .title = *title,
            .kind = metadataText(*metadata, QLatin1StringView("content_format")).value_or(QStringLiteral("markdown")),
            .url = pdf ? pdf : docx,
            .turnID = row.turnId,
            .fullContent = metadataText(*metadata, QLatin1StringView("full_content")),
            .pdfURL = pdf,
            .docxURL = docx,
        };
        // Searching from the end finds the latest answer of the turn. If the turn has no anchor,
        // the artifact is attached nowhere.
        for (qsizetype i = converted.size() - 1; i >= 0; --i) {
            if (converted[i].turnID == row.turnId && isAnchor(converted[i])) {
                converted[i].artifacts.append(artifact);
                break;
            }
        }
    }

    // Shared documents go to the answer that follows them, else to their turn's.
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const HistoryMessage &row = rows[r];
        const QJsonObject *metadata = metadataOf(row, QLatin1StringView("document_shared"));
        if (!metadata)
            continue;
        const auto url = metadataText(*metadata, QLatin1StringView("url"));
        const auto filename = metadataText(*metadata, QLatin1StringView("filename"));
        if (!url || !filename)
            continue;
        const SharedFile file{
            .id = anyToInt(metadata->value(QLatin1StringView("document_id"))).value_or(0),
            .filename = *filename,
            .url = *url,
            .fileSizeBytes = anyToInt(metadata->value(QLatin1StringView("file_size_bytes"))).value_or(0),
            .fileType = metadataText(*metadata, QLatin1StringView("file_type")).value_or(QStringLiteral("bin")),
            .turnID = row.turnId,
        };
        const auto anchor = sharedFileAnchorIndex(r, converted, row);
        if (!anchor)
            continue;
        QList<SharedFile> &files = converted[*anchor].sharedFiles;
        // An id of 0 means the row gave no usable one, so it is not compared; otherwise two
        // different files without ids would count as one. Two rows with id 7 are kept once even if
        // their urls differ, and equal urls count as the same file whatever the ids.
        const bool known = std::any_of(files.cbegin(), files.cend(), [&](const SharedFile &f) {
            return (file.id != 0 && f.id == file.id) || f.url == file.url;
        });
        if (!known)
            files.append(file);
    }

    // Must stay after both folding passes, since it shifts the indices. It goes by content type
    // alone, so a row that could not be attached disappears too.
    converted.removeIf(
        [](const ChatMessage &m) { return m.contentType == u"artifact" || m.contentType == u"document_shared"; });
    return converted;
}

}  // namespace history

// --- Loading -----------------------------------------------------------------------

QCoro::Task<> ActiveChatStore::loadHistory(QString sessionID)
{
    // Taken before the request suspends the coroutine, because another conversation may be opened
    // during the wait. Comparing the session id alone would not notice a generation that changed
    // while the id stayed the same.
    const quint64 generation = m_generation;
    const auto done =
        co_await outcomeOf(*m_api, this, Endpoints::conversationHistory<HistoryResponse>(*m_api, sessionID));
    // A reply for a conversation that is no longer open changes nothing.
    if (!done.current || generation != m_generation || m_sessionID != sessionID)
        co_return;
    // On failure the messages already shown are left untouched and only the error text changes.
    if (!done.reply) {
        setLastError(done.httpStatus == 404 ? conversationNotFoundText() : done.failure);
        co_return;
    }
    QList<ChatMessage> messages = history::messagesFromHistory(done.reply->messages, sessionID, now());
    // Messages that arrived while the history loaded (a send, a running turn's
    // events) stay, after the stored ones.
    QSet<QString> stored;
    for (const ChatMessage &m : messages)
        stored.insert(m.id);
    // Matching is by id, and the stored version wins: stored messages a and b with b and c on
    // screen give a, b, c, where b is the stored one.
    for (qsizetype i = 0; i < m_messages.size(); ++i)
        if (!stored.contains(m_messages.idAt(i)))
            messages.append(m_messages.at(i));
    setMessages(std::move(messages));
}
