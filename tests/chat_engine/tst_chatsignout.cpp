// Replies that arrive after the sign-out: nothing of the first user reaches the
// chat store the next user sees.
#include "chatfixture.h"
#include "landed.h"

#include <QJsonArray>

using chattest::Fixture;

namespace {

const QString kSession = QStringLiteral("sess-first-user");
const QString kTurn = QStringLiteral("turn-1");
const QString kTyped = QStringLiteral("Privileged facts of my client's case");

bool finish(QCoro::Task<> task)
{
    return QTest::qWaitFor([&] { return task.isReady(); }, 10000);
}

// The store as the next user finds it: a new chat with nothing in it.
void verifyEmpty(Fixture &f)
{
    QVERIFY(!f.store->sessionID());
    QVERIFY(f.store->messages().isEmpty());
    QCOMPARE(f.store->lastError(), std::nullopt);
    QCOMPARE(f.store->pendingInput(), QString());
    QVERIFY(!f.store->isBusy());
    QVERIFY(internals(*f.store).workflowStartTimes().isEmpty());
}

}  // namespace

class ChatSignOutTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { testenv::resetConfig(); }

    void sendAnsweredAfterSignOut_data();
    void sendAnsweredAfterSignOut();
    void clarifyingAnswersFailAfterSignOut();
    void historyArrivesAfterSignOut();
    void noSpokenSummaryAfterSignOut();
};

void ChatSignOutTest::sendAnsweredAfterSignOut_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("newChat");
    QTest::newRow("fails, in a new chat") << 503 << true;
    QTest::newRow("fails, in a conversation") << 503 << false;
    QTest::newRow("acknowledged, in a new chat") << 200 << true;
    QTest::newRow("acknowledged, in a conversation") << 200 << false;
}

void ChatSignOutTest::sendAnsweredAfterSignOut()
{
    QFETCH(int, status);
    QFETCH(bool, newChat);
    Fixture f;
    f.server.holdDelayedReplies(true);  // the reply comes after the sign-out
    f.server.route("POST", "/api/research", [status](const standin::Request &) {
        return (status == 200 ? standin::Reply::json(QJsonDocument(QJsonObject{{"session_id", kSession}}))
                              : standin::Reply::raw("Chat error", "text/plain", status))
            .after(1);
    });
    if (!newChat)
        f.store->setSessionID(kSession);
    auto task = f.store->send(kTyped);
    QTRY_COMPARE(f.server.heldDelays().size(), 1);  // on its way
    f.signOut();
    f.server.releaseHeld();
    QVERIFY(finish(std::move(task)));
    verifyEmpty(f);
}

void ChatSignOutTest::clarifyingAnswersFailAfterSignOut()
{
    Fixture f;
    f.server.holdDelayedReplies(true);  // the reply comes after the sign-out
    f.server.route("POST", "/api/research", [](const standin::Request &) {
        return standin::Reply::raw("Chat error", "text/plain", 503).after(1);
    });
    f.store->setSessionID(kSession);
    f.store->setMessages({ChatMessage{.id = "a1",
                                      .role = MessageRole::assistant,
                                      .content = "Two questions first.",
                                      .turnID = kTurn,
                                      .clarifyingQuestions = ClarifyingQuestionsBundle{
                                          .questions = {{"q1", "Which court?", "single_select", {"High Court"}, true}},
                                      }}});
    auto task = f.store->submitClarifyingAnswers(kTurn, {{"q1", {"High Court"}, std::nullopt}});
    QTRY_COMPARE(f.server.heldDelays().size(), 1);  // on its way
    f.signOut();
    f.server.releaseHeld();
    QVERIFY(finish(std::move(task)));
    verifyEmpty(f);
}

void ChatSignOutTest::historyArrivesAfterSignOut()
{
    Fixture f;
    f.server.holdDelayedReplies(true);  // the reply comes after the sign-out
    f.server.route("GET", "/api/conversations/session/:id", [](const standin::Request &) {
        const QJsonObject row{{"id", "q"}, {"role", "user"}, {"content", kTyped}, {"turn_id", kTurn}};
        return standin::Reply::json(QJsonDocument(QJsonObject{{"messages", QJsonArray{row}}})).after(1);
    });
    testing::ReplyCounter replies(&f.server.api);
    f.store->openSession(kSession);
    QTRY_COMPARE(f.server.heldDelays().size(), 1);  // on its way
    f.signOut();
    f.server.releaseHeld();
    QVERIFY(replies.waitFor(1));  // the history has landed
    verifyEmpty(f);
}

// The first user's answer is not read aloud once they have signed out.
void ChatSignOutTest::noSpokenSummaryAfterSignOut()
{
    Fixture f;
    f.store->setSessionID(kSession);
    f.gate.isOpen = false;  // the notification request is still being handed over
    f.feed("user_workflow_start", {}, kTurn, kSession);
    f.feed("message", {{"content", "The answer for the first user."}}, kTurn, kSession);
    f.advance(130);
    f.feed("user_workflow_complete", {}, kTurn, kSession);
    QCOMPARE(f.log.size(), 2);  // the sound and the notification
    f.signOut();
    f.gate.open();
    QVERIFY(testing::drainPostedEvents());
    QCOMPARE(f.log.size(), 2);
}

QTEST_GUILESS_MAIN(ChatSignOutTest)
#include "tst_chatsignout.moc"
