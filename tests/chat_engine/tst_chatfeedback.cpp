// Rating answers and answering clarifying questions, with their requests and
// their rollbacks.
#include "chatfixture.h"

#include <QJsonArray>

using chattest::Fixture;

namespace {

const QString kSession = QStringLiteral("sess-fb");
const QString kTurn = QStringLiteral("turn-3");

// q3 offers no options, so an answer to it is either typed or missing. The answer lines below rely
// on the exact question texts.
const ClarifyingQuestionsBundle kBundle{
    .questions = {{"q1", "Which court passed the order?", "single_select", {"Sessions Court", "High Court"}, true},
                  {"q2", "Reliefs sought?", "multi_select", {"Bail", "Stay", "Quashing"}, false},
                  {"q3", "Anything else?", "single_select", {}, true}},
    .context = "Needed for the forum and the prayer.",
};

// A conversation as history gives it: the user's row carries the turn id too.
QList<ChatMessage> conversation()
{
    // All three messages share one turn id, so a lookup by turn alone is ambiguous. The tests rely
    // on the positions: 0 is the question, 1 the first answer and the only one with questions, 2 a
    // second answer that must stay untouched.
    return {
        ChatMessage{.id = "u1", .role = MessageRole::user, .content = "Bail?", .turnID = kTurn},
        ChatMessage{.id = "a1",
                    .role = MessageRole::assistant,
                    .content = "Some questions first.",
                    .turnID = kTurn,
                    .clarifyingQuestions = kBundle},
        ChatMessage{.id = "a2", .role = MessageRole::assistant, .content = "Second answer", .turnID = kTurn},
    };
}

// Gives the body of the latest request to the path, or an empty object when none was sent, so that
// a comparison fails instead of reading from an empty list.
QJsonObject lastBody(const Fixture &f, const QString &path)
{
    const QList<standin::Request> sent = f.server.requestsTo(path);
    return sent.isEmpty() ? QJsonObject() : sent.last().json().object();
}

void replyTo(Fixture &f, const QString &path, int status)
{
    f.server.route("POST", path, [status](const standin::Request &) {
        // The reply to a success names a foreign session and turn on purpose: the tests check that
        // the store does not take them over.
        return status < 300 ? standin::Reply::json(QByteArray(R"({"session_id":"other","turn_id":"t9"})"), status)
                            : standin::Reply::raw("refused", "text/plain", status);
    });
}

// Takes the task by value and so keeps it alive while the event loop runs. A task that does not
// end gives false after 10 seconds instead of blocking the run. Callers that stored the task have
// to move it in.
bool finish(QCoro::Task<> task)
{
    return QTest::qWaitFor([&] { return task.isReady(); }, 10000);
}

}  // namespace

// Each test builds its own Fixture with its own server and store, so init has only the shared
// configuration to reset. Many tests read the store twice, once straight after the call for the
// immediate change and once after the reply.
class ChatFeedbackTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { testenv::resetConfig(); }

    void ratingToggles();
    void ratingWithoutSessionOrMessage();
    void failedRatingRollsBackSilently();
    void dismiss();
    void answerLines_data();
    void answerLines();
    void submitAnswers();
    void failedSubmissionRollsBack();
    void submitWithoutBundleOrInNewChat();
    void fromQml();
};

// Four calls in a row on one answer: set "up", repeat it, set "down", then clear. Each step starts
// from the rating the previous one left.
void ChatFeedbackTest::ratingToggles()
{
    Fixture f;
    replyTo(f, "/api/feedback", 204);
    f.store->setSessionID(kSession);
    f.store->setMessages(conversation());

    QVERIFY(finish(f.store->rate(kTurn, QString("up"))));
    QCOMPARE(f.store->messages()[1].rating, QString("up"));  // the answer, never the question
    QVERIFY(!f.store->messages()[0].rating);
    QVERIFY(!f.store->messages()[2].rating);  // the first answer of the turn
    QCOMPARE(lastBody(f, "/api/feedback"),
             QJsonObject({{"session_id", kSession}, {"turn_id", kTurn}, {"rating", "up"}}));

    // Repeating the current rating takes it back. The request then has no rating key at all,
    // rather than a null.
    QVERIFY(finish(f.store->rate(kTurn, QString("up"))));
    QVERIFY(!f.store->messages()[1].rating);
    QCOMPARE(lastBody(f, "/api/feedback"), QJsonObject({{"session_id", kSession}, {"turn_id", kTurn}}));

    QVERIFY(finish(f.store->rate(kTurn, QString("down"))));
    QCOMPARE(f.store->messages()[1].rating, QString("down"));
    // Passing no rating clears whatever is set, here "down", without having to repeat it.
    QVERIFY(finish(f.store->rate(kTurn, std::nullopt)));
    QVERIFY(!f.store->messages()[1].rating);
    QVERIFY(!lastBody(f, "/api/feedback").contains("rating"));
    // Clearing is sent too, so four calls make four requests.
    QCOMPARE(f.server.requestsTo("/api/feedback").size(), 4);
}

// Covers the two missing preconditions in turn: first a known turn without a session, then a
// session with an unknown turn. In both cases the task still finishes, sends nothing and leaves
// the list as it was.
void ChatFeedbackTest::ratingWithoutSessionOrMessage()
{
    Fixture f;
    f.store->setMessages(conversation());
    QVERIFY(finish(f.store->rate(kTurn, QString("up"))));
    f.store->setSessionID(kSession);
    QVERIFY(finish(f.store->rate("turn-unknown", QString("up"))));
    QVERIFY(f.server.requests().isEmpty());
    COMPARE_MESSAGES(f.store->messages(), conversation());
}

void ChatFeedbackTest::failedRatingRollsBackSilently()
{
    Fixture f;
    f.server.holdDelayedReplies(true);  // the refusal comes after the list changes
    // The delay marks this reply as one the server holds back until releaseHeld, so the test
    // decides when the refusal arrives.
    f.server.route("POST", "/api/feedback",
                   [](const standin::Request &) { return standin::Reply::raw("no", "text/plain", 500).after(1); });
    f.store->setSessionID(kSession);
    QList<ChatMessage> messages = conversation();
    // Starts from "down" so that the test can tell restoring the earlier rating from merely
    // clearing the new one.
    messages[1].rating = "down";
    f.store->setMessages(messages);
    auto task = f.store->rate(kTurn, QString("up"));
    QCOMPARE(f.store->messages()[1].rating, QString("up"));  // at once
    // Waits until the request has reached the server, so the change of the list surely falls
    // between request and reply.
    QTRY_COMPARE(f.server.heldDelays().size(), 1);
    // The list changes while the request is out: the rollback finds the message by its turn.
    f.store->setMessages(QList<ChatMessage>{ChatMessage{.id = "new", .role = MessageRole::user}} + f.store->messages());
    f.server.releaseHeld();
    QVERIFY(finish(std::move(task)));
    // The message put in front moved the answer from index 1 to 2. A rollback to the remembered
    // index would have hit the user's question.
    QCOMPARE(f.store->messages()[2].rating, QString("down"));
    // A refused rating is undone without a message, unlike a refused submission of answers.
    QVERIFY(!f.store->lastError());
}

// Dismissing sets a flag and keeps the bundle in the message. It is a local change that sends no
// request, and an unknown turn is passed over.
void ChatFeedbackTest::dismiss()
{
    Fixture f;
    f.store->setMessages(conversation());
    f.store->dismissClarifyingQuestions("turn-unknown");
    f.store->dismissClarifyingQuestions(kTurn);
    QVERIFY(f.store->messages()[1].clarifyingQuestions->dismissed);
    QVERIFY(!f.store->messages()[0].clarifyingQuestions);
    QVERIFY(f.server.requests().isEmpty());
}

// Each response holds a question id, the selected options and the typed text. The expected result
// is one "question: answer" line per known question, joined by newlines without one at the end.
void ChatFeedbackTest::answerLines_data()
{
    using Responses = QList<ClarifyingQuestionResponse>;
    QTest::addColumn<Responses>("responses");
    QTest::addColumn<QString>("lines");
    QTest::newRow("none") << Responses{} << "";
    // Selected options win over typed text, so "typed" does not show up.
    QTest::newRow("options, other ignored")
        << Responses{{"q2", {"Bail", "Stay"}, QString("typed")}} << "Reliefs sought?: Bail, Stay";
    // Typed text is not trimmed: the space after the colon and the two typed ones give three in a
    // row, and the trailing space stays.
    QTest::newRow("other kept as typed") << Responses{{"q1", {}, QString("  Magistrate ")}}
                                         << "Which court passed the order?:   Magistrate ";
    // Text of nothing but whitespace counts as no answer, the same as no text.
    QTest::newRow("blank other") << Responses{{"q3", {}, QString(" \n ")}} << "Anything else?: No answer";
    QTest::newRow("nothing") << Responses{{"q3", {}, std::nullopt}} << "Anything else?: No answer";
    // Lines follow the order of the responses, not of the bundle: q3 comes before q1. The id "zz"
    // leaves no line, not even an empty one.
    QTest::newRow("unknown question skipped, order kept")
        << Responses{{"q3", {}, std::nullopt}, {"zz", {"x"}, std::nullopt}, {"q1", {"High Court"}, std::nullopt}}
        << "Anything else?: No answer\nWhich court passed the order?: High Court";
}

void ChatFeedbackTest::answerLines()
{
    QFETCH(QList<ClarifyingQuestionResponse>, responses);
    QFETCH(QString, lines);
    QCOMPARE(ActiveChatStore::clarifyingAnswerLines(kBundle, responses), lines);
}

// Checks the submission twice: before the reply, when the answer is already shown, and after it,
// when the request is known.
void ChatFeedbackTest::submitAnswers()
{
    Fixture f;
    replyTo(f, "/api/research", 200);
    f.store->setSessionID(kSession);
    f.store->setMessages(conversation());
    // Switched off so that the request must carry the setting; a new store sends true, as the test
    // for a new chat shows.
    f.store->setVerifierEnabled(false);
    auto task = f.store->submitClarifyingAnswers(
        kTurn, {{"q1", {"High Court"}, std::nullopt}, {"q2", {"Bail", "Quashing"}, std::nullopt}});
    // These checks run before the reply is processed: busy state, dismissal and the added message
    // must not wait for the server.
    QVERIFY(f.store->isBusy());
    QVERIFY(f.store->messages()[1].clarifyingQuestions->dismissed);
    QCOMPARE(f.store->messages().size(), 4);
    const ChatMessage answer = f.store->messages()[3];
    // The message shown has the answer lines only and no turn id yet. The request below puts a
    // heading line in front of the same text.
    QCOMPARE(answer,
             (ChatMessage{.id = answer.id,
                          .role = MessageRole::user,
                          .content = "Which court passed the order?: High Court\nReliefs sought?: Bail, Quashing",
                          .sessionID = kSession,
                          .createdAt = f.clock}));
    QVERIFY(finish(std::move(task)));
    QCOMPARE(lastBody(f, "/api/research"),
             QJsonObject({{"message",
                           "User answers to clarifying questions:\nWhich court passed the order?: High "
                           "Court\nReliefs sought?: Bail, Quashing"},
                          {"session_id", kSession},
                          {"agent_type", "varo"},
                          {"verifier_enabled", false}}));
    QVERIFY(f.store->isBusy());  // until the stream ends the turn
    // The reply named the session "other", but the store keeps the one it had.
    QCOMPARE(f.store->sessionID(), kSession);
    QVERIFY(internals(*f.store).workflowStartTimes().isEmpty());
}

void ChatFeedbackTest::failedSubmissionRollsBack()
{
    Fixture f;
    f.server.holdDelayedReplies(true);  // the refusal comes after the list grows
    f.server.route("POST", "/api/research", [](const standin::Request &) {
        return standin::Reply::raw("overloaded", "text/plain", 503).after(1);
    });
    f.store->setSessionID(kSession);
    f.store->setMessages(conversation());
    auto task = f.store->submitClarifyingAnswers(kTurn, {{"q1", {"High Court"}, std::nullopt}});
    QTRY_COMPARE(f.server.heldDelays().size(), 1);
    // An event of another turn adds a fifth message after the three of the conversation and the
    // answer just submitted.
    f.feed("progress", {{"message", "Another turn"}}, "turn-4", kSession);  // the list grows meanwhile
    QCOMPARE(f.store->messages().size(), 5);
    f.server.releaseHeld();
    QVERIFY(finish(std::move(task)));
    QCOMPARE(f.store->messages().size(), 4);  // the answer message is gone, by its id
    // Had the rollback removed the last message instead of the submitted one, this one would be
    // gone.
    QCOMPARE(f.store->messages()[3].turnID, QString("turn-4"));
    // The questions come back, so the user can answer them again.
    QVERIFY(!f.store->messages()[1].clarifyingQuestions->dismissed);
    QVERIFY(!f.store->isBusy());
    // The error shows the status code, not the text "overloaded" from the reply.
    QCOMPARE(f.store->lastError(), QString("HTTP 503: request failed"));
}

void ChatFeedbackTest::submitWithoutBundleOrInNewChat()
{
    Fixture f;
    replyTo(f, "/api/research", 200);
    QList<ChatMessage> messages = conversation();
    f.store->setMessages(messages);
    QVERIFY(finish(f.store->submitClarifyingAnswers("turn-unknown", {})));
    // Now the turn is known but its answer has no questions. This must be as harmless as an
    // unknown turn: the task ends and nothing is sent.
    messages[1].clarifyingQuestions.reset();
    f.store->setMessages(messages);
    QVERIFY(finish(f.store->submitClarifyingAnswers(kTurn, {})));
    QVERIFY(f.server.requests().isEmpty());

    // A new chat: no session id in the body, and the reply's is not adopted.
    f.store->setMessages(conversation());
    QVERIFY(finish(f.store->submitClarifyingAnswers(kTurn, {})));
    // With no responses the text ends right after the heading's newline. The missing session is
    // left out of the body, not sent as null or an empty string.
    QCOMPARE(lastBody(f, "/api/research"), QJsonObject({{"message", "User answers to clarifying questions:\n"},
                                                        {"agent_type", "varo"},
                                                        {"verifier_enabled", true}}));
    QVERIFY(!f.store->sessionID());
    // The user's message is added even when there is no answer line to show.
    QCOMPARE(f.store->messages().last().content, QString());
}

// The views call the store through its invokables with plain QML values.
void ChatFeedbackTest::fromQml()
{
    Fixture f;
    replyTo(f, "/api/feedback", 204);
    replyTo(f, "/api/research", 200);
    f.store->setSessionID(kSession);
    QList<ChatMessage> messages = conversation();
    messages[1].rating = "down";
    f.store->setMessages(messages);

    // An empty string from QML stands for no rating and so clears "down". invokeMethod gives false
    // when no invokable matches the name and argument types, so the check also guards the
    // signature the views depend on.
    QVERIFY(QMetaObject::invokeMethod(f.store.get(), "rateAnswer", Q_ARG(QString, kTurn), Q_ARG(QString, "")));
    QVERIFY(!f.store->messages()[1].rating);
    // QML may hand over the selection as a string list or as a list of variants; both must read
    // the same. An invalid "other" counts as nothing typed.
    const QVariantList responses{
        QVariantMap{{"id", "q1"}, {"selected", QStringList{}}, {"other", "Magistrate"}},
        QVariantMap{{"id", "q2"}, {"selected", QVariantList{"Bail", "Stay"}}, {"other", QVariant()}},
    };
    QVERIFY(QMetaObject::invokeMethod(f.store.get(), "answerClarifyingQuestions", Q_ARG(QString, kTurn),
                                      Q_ARG(QVariantList, responses)));
    QCOMPARE(f.store->messages().last().content,
             QString("Which court passed the order?: Magistrate\nReliefs sought?: Bail, Stay"));
    // The invokable gives no task to wait for, so the test watches for the request at the server.
    QVERIFY(QTest::qWaitFor([&] { return f.server.requestsTo("/api/research").size() == 1; }, 10000));
    // Answering has already dismissed the questions; dismissing them once more must leave the flag
    // set.
    QVERIFY(QMetaObject::invokeMethod(f.store.get(), "dismissClarifyingQuestions", Q_ARG(QString, kTurn)));
    QVERIFY(f.store->messages()[1].clarifyingQuestions->dismissed);
}

QTEST_GUILESS_MAIN(ChatFeedbackTest)
#include "tst_chatfeedback.moc"
