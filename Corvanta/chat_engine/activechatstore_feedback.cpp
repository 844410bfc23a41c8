// ActiveChatStore: ratings of answers and the answers to clarifying questions.

#include "activechatstore.h"

#include "apiclient.h"
#include "endpoints.h"
#include "outcome.h"
#include "textlimits.h"

#include <algorithm>

QCoro::Task<> ActiveChatStore::rate(QString turnID, std::optional<QString> rating)
{
    if (!m_sessionID)
        co_return;
    const auto i = firstTurnMessage(turnID);
    if (!i)
        co_return;
    const std::optional<QString> previous = m_messages.at(*i).rating;
    // Choosing the rating that is already set clears it.
    const std::optional<QString> next = rating == previous ? std::nullopt : rating;
    editMessage(*i, [&](ChatMessage &m) { m.rating = next; });

    const FeedbackRequest body{.sessionId = *m_sessionID, .turnId = turnID, .rating = next};
    const auto sent = co_await outcomeOf(*m_api, this, Endpoints::sendFeedback(*m_api, body));
    // On a failure the rating quietly goes back to what it was.
    if (sent.ok || !sent.current)
        co_return;
    if (const auto again = firstTurnMessage(turnID))
        editMessage(*again, [&](ChatMessage &m) { m.rating = previous; });
}

void ActiveChatStore::rateAnswer(const QString &turnID, const QString &rating)
{
    rate(turnID, rating.isEmpty() ? std::nullopt : std::optional<QString>(rating));
}

void ActiveChatStore::dismissClarifyingQuestions(const QString &turnID)
{
    const auto i = firstTurnMessage(turnID);
    if (!i || !m_messages.at(*i).clarifyingQuestions)
        return;
    editMessage(*i, [](ChatMessage &m) { m.clarifyingQuestions->dismissed = true; });
}

QString ActiveChatStore::clarifyingAnswerLines(const ClarifyingQuestionsBundle &bundle,
                                               const QList<ClarifyingQuestionResponse> &responses)
{
    QStringList lines;
    for (const ClarifyingQuestionResponse &response : responses) {
        const auto question = std::find_if(bundle.questions.cbegin(), bundle.questions.cend(),
                                           [&](const ClarifyingQuestion &q) { return q.id == response.id; });
        if (question == bundle.questions.cend())
            continue;
        QString answer;
        if (!response.selected.isEmpty())
            answer = response.selected.join(QStringLiteral(", "));
        else if (response.other && !response.other->trimmed().isEmpty())
            answer = *response.other;
        else
            answer = QStringLiteral("No answer");
        lines.append(question->question + QStringLiteral(": ") + answer);
    }
    return lines.join(u'\n');
}

QCoro::Task<> ActiveChatStore::submitClarifyingAnswers(QString turnID, QList<ClarifyingQuestionResponse> responses)
{
    const auto i = firstTurnMessage(turnID);
    if (!i || !m_messages.at(*i).clarifyingQuestions)
        co_return;
    const QString answers = clarifyingAnswerLines(*m_messages.at(*i).clarifyingQuestions, responses);
    editMessage(*i, [](ChatMessage &m) { m.clarifyingQuestions->dismissed = true; });
    const QString answerID = newUuidText();
    appendMessage(ChatMessage{
        .id = answerID,
        .role = MessageRole::user,
        .content = answers,
        .sessionID = m_sessionID,
        .createdAt = now(),
    });
    setIsBusy(true);

    const ResearchRequest body{
        .message = QStringLiteral("User answers to clarifying questions:\n") + answers,
        .sessionId = m_sessionID,
        .agentType = rawValue(agentType()),
        .verifierEnabled = m_verifierEnabled,
    };
    const quint64 generation = m_generation;
    const auto sent = co_await outcomeOf(*m_api, this, Endpoints::research(*m_api, body));
    if (sent.reply || !sent.current)
        co_return;

    // Undo the three local changes, each on the item found again.
    if (const auto asked = firstTurnMessage(turnID); asked && m_messages.at(*asked).clarifyingQuestions)
        editMessage(*asked, [](ChatMessage &m) { m.clarifyingQuestions->dismissed = false; });
    for (qsizetype j = m_messages.size() - 1; j >= 0; --j)
        if (m_messages.idAt(j) == answerID)
            m_messages.removeAt(j);
    if (generation == m_generation)
        setIsBusy(false);
    setLastError(sent.failure);
}

void ActiveChatStore::answerClarifyingQuestions(const QString &turnID, const QVariantList &responses)
{
    QList<ClarifyingQuestionResponse> list;
    for (const QVariant &entry : responses) {
        const QVariantMap map = entry.toMap();
        ClarifyingQuestionResponse response{.id = map.value(QStringLiteral("id")).toString(),
                                            .selected = map.value(QStringLiteral("selected")).toStringList()};
        if (const QVariant other = map.value(QStringLiteral("other")); other.isValid() && !other.isNull())
            response.other = other.toString();
        list.append(response);
    }
    submitClarifyingAnswers(turnID, list);
}
