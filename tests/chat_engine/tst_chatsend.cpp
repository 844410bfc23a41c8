// Sending research requests, conversation switches and change notification,
// with the real client against the stand-in service.
#include "chatfixture.h"

#include <QRegularExpression>
#include <QtEndian>

using chattest::Fixture;

namespace {

const QString kSession = QStringLiteral("sess-42");

// Gives an empty object when nothing was sent, so a comparison fails with a readable difference
// instead of reading the last entry of an empty list.
QJsonObject lastResearchBody(const Fixture &f)
{
    const QList<standin::Request> sent = f.server.requestsTo("/api/research");
    return sent.isEmpty() ? QJsonObject() : sent.last().json().object();
}

}  // namespace

class ChatSendTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { testenv::resetConfig(); }

    void blankTextSendsNothing();
    void newChatSendAdoptsTheSession();
    void sendInOpenConversationKeepsFirstStart();
    void verifierSwitchIsSent();
    void acknowledgementWithoutSession_data();
    void acknowledgementWithoutSession();
    void failedSendRestoresText_data();
    void failedSendRestoresText();
    void lateAcknowledgementAfterNewChat();
    void lateAcknowledgementAfterOpeningAnother();
    void lateFailureLeavesTheOtherConversationBusy();
    void startTimesAreHeldToEight();
    void sendWhileBusySendsAgain();
    void newChatResetsTheTurn();
    void openSessionKeepsErrorAndInput();
    void notifiesOnlyOnRealChanges();
    void workingState();
    void messagesAsListModel();
    void completionChimeIsAWav();
};

// Text made only of white space is dropped before any state changes: no message, no busy mark and
// no request.
void ChatSendTest::blankTextSendsNothing()
{
    Fixture f;
    QVERIFY(f.send(" \n\t "));
    QVERIFY(f.store->messages().isEmpty());
    QVERIFY(!f.store->isBusy());
    QVERIFY(f.server.requests().isEmpty());
}

void ChatSendTest::newChatSendAdoptsTheSession()
{
    Fixture f;
    // The acknowledgement also carries a field the store has no use for, which must not upset
    // reading the reply.
    f.acknowledge({{"session_id", kSession}, {"turn_id", "turn-9"}, {"extra", 1}});
    f.store->setPendingInput("draft");
    const QDateTime start = f.clock;
    // Not awaited yet, so the checks that follow see the store while the reply is still
    // outstanding.
    auto task = f.store->send("  bail  ");

    // The user's message is there at once, before the service answers.
    QCOMPARE(f.store->messages().size(), 1);
    const ChatMessage m = f.store->messages()[0];
    QCOMPARE(m.role, MessageRole::user);
    QCOMPARE(m.content, QString("  bail  "));
    // An upper-case random UUID: the third group starts with 4 for the version, the fourth with 8,
    // 9, A or B for the variant.
    QVERIFY(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$")
                .match(m.id)
                .hasMatch());
    // The message is made before the reply, when a new chat has no session or turn to give it.
    QVERIFY(!m.sessionID);
    QVERIFY(!m.turnID);
    QVERIFY(!m.isStreaming);
    QCOMPARE(m.createdAt, start);
    QVERIFY(f.store->isBusy());
    QCOMPARE(f.store->pendingInput(), QString());

    QVERIFY(QTest::qWaitFor([&] { return task.isReady(); }, 10000));
    const QJsonObject body = lastResearchBody(f);
    // The whole object is compared, so this also proves that a new chat sends no session_id key.
    // The text goes out with its outer spaces; trimming matters only for the blank check.
    QCOMPARE(body, QJsonObject({{"message", "  bail  "}, {"agent_type", "varo"}, {"verifier_enabled", true}}));
    const standin::Request request = f.server.requestsTo("/api/research").last();
    QCOMPARE(request.header("authorization"), QByteArray("Bearer test-access"));
    QCOMPARE(request.header("content-type"), QByteArray("application/json"));

    QCOMPARE(f.store->sessionID(), kSession);
    QVERIFY(!f.store->messages()[0].sessionID);  // the message keeps none
    // The time is that of the send, filed under the session learned from the reply.
    QCOMPARE(internals(*f.store).workflowStartTimes(), (QMap<QString, QDateTime>{{kSession, start}}));
    QVERIFY(f.store->isBusy());  // the turn runs on the stream
    QVERIFY(!f.store->lastError());
}

// A second send in the same conversation does not restart its clock: with sends at 0 and 30
// seconds, the time kept is that of 0.
void ChatSendTest::sendInOpenConversationKeepsFirstStart()
{
    Fixture f;
    f.acknowledge({{"session_id", kSession}});
    f.store->setSessionID(kSession);
    const QDateTime first = f.clock;
    QVERIFY(f.send("first"));
    QCOMPARE(lastResearchBody(f).value("session_id"), QJsonValue(kSession));
    QCOMPARE(f.store->messages()[0].sessionID, kSession);
    f.advance(30);
    QVERIFY(f.send("second"));
    QCOMPARE(internals(*f.store).workflowStartTimes().value(kSession), first);
}

// The switch is on by default, as the body of a new chat's request shows, so only the off state
// needs a test here.
void ChatSendTest::verifierSwitchIsSent()
{
    Fixture f;
    f.acknowledge({{"session_id", kSession}});
    f.store->setVerifierEnabled(false);
    QVERIFY(f.send("draft an SLP"));
    QCOMPARE(lastResearchBody(f).value("verifier_enabled"), QJsonValue(false));
}

// Qt Test runs this first and then the test of the same name once per row. A missing, a null and
// an empty session all have to end the same way.
void ChatSendTest::acknowledgementWithoutSession_data()
{
    QTest::addColumn<QJsonObject>("ack");
    QTest::newRow("no session_id") << QJsonObject{{"turn_id", "t"}};
    QTest::newRow("null session_id") << QJsonObject{{"session_id", QJsonValue::Null}};
    QTest::newRow("empty session_id") << QJsonObject{{"session_id", ""}};
}

// Without a session the new chat could never receive the turn's events: the send
// counts as failed instead of leaving the store busy for ever.
void ChatSendTest::acknowledgementWithoutSession()
{
    QFETCH(QJsonObject, ack);
    Fixture f;
    f.acknowledge(ack);
    // True here although the send fails, so the outcome has to be read from the store's error and
    // not from this result.
    QVERIFY(f.send("question"));
    QVERIFY(!f.store->sessionID());
    QVERIFY(!f.store->isBusy());
    QCOMPARE(f.store->lastError(), ActiveChatStore::missingSessionText());
    QCOMPARE(f.store->pendingInput(), QString("question"));
    QVERIFY(internals(*f.store).workflowStartTimes().isEmpty());
    // The message stays in the list even though its text also returns to the input for another
    // try.
    QCOMPARE(f.store->messages().size(), 1);
}

// The three rows fail in different places: an error status, a good status with nothing in it, and
// a rejected login. In the first, the body text does not reach the error shown.
void ChatSendTest::failedSendRestoresText_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error");
    QTest::newRow("server error") << 500 << QByteArray("Upstream model unavailable")
                                  << "HTTP 500: request failed";
    QTest::newRow("empty reply") << 200 << QByteArray() << "No data returned";
    QTest::newRow("expired session") << 401 << QByteArray(R"({"error":"token_expired"})") << "Session expired";
}

void ChatSendTest::failedSendRestoresText()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, error);
    Fixture f;
    f.server.route("POST", "/api/research",
                   [&](const standin::Request &) { return standin::Reply::raw(body, "text/plain", status); });
    f.store->setSessionID(kSession);
    QVERIFY(f.send("Quash the FIR?"));
    QCOMPARE(f.store->lastError(), error);
    QVERIFY(!f.store->isBusy());
    QCOMPARE(f.store->pendingInput(), QString("Quash the FIR?"));
    QCOMPARE(f.store->messages().size(), 1);  // the message stays
    QCOMPARE(f.store->sessionID(), kSession);
    // A start time is kept only once the service has accepted the request; a failed send must not
    // leave a conversation looking as if it had a turn running.
    QVERIFY(internals(*f.store).workflowStartTimes().isEmpty());
}

void ChatSendTest::lateAcknowledgementAfterNewChat()
{
    Fixture f;
    f.server.holdDelayedReplies(true);  // the acknowledgement comes after the new chat
    // The second argument delays the reply, which is what lets the server hold it.
    f.acknowledge({{"session_id", kSession}}, 1);
    const QDateTime start = f.clock;
    auto task = f.store->send("question");
    // The request must have arrived before the chat changes, or the reply would not be late.
    QTRY_COMPARE(f.server.heldDelays().size(), 1);
    f.store->startNewChat();
    f.server.releaseHeld();
    QVERIFY(QTest::qWaitFor([&] { return task.isReady(); }, 10000));
    QVERIFY(!f.store->sessionID());  // the new chat stays new
    QVERIFY(f.store->messages().isEmpty());
    QVERIFY(!f.store->isBusy());
    // The conversation the turn runs in is timed, for when it is opened again.
    QCOMPARE(internals(*f.store).workflowStartTimes().value(kSession), start);
}

// Here the conversation has a session from the start and the user moves to another one. The start
// time must go to the session that sent the question, not to the one now open.
void ChatSendTest::lateAcknowledgementAfterOpeningAnother()
{
    Fixture f;
    f.server.holdDelayedReplies(true);  // the acknowledgement comes after the other opens
    f.acknowledge({{"session_id", kSession}}, 1);
    f.store->setSessionID(kSession);
    auto task = f.store->send("question");
    QTRY_COMPARE(f.server.heldDelays().size(), 1);
    f.store->openSession("sess-other");
    f.server.releaseHeld();
    QVERIFY(QTest::qWaitFor([&] { return task.isReady(); }, 10000));
    QCOMPARE(f.store->sessionID(), QString("sess-other"));
    QVERIFY(!internals(*f.store).workflowStartTimes().contains("sess-other"));
    QVERIFY(internals(*f.store).workflowStartTimes().contains(kSession));
}

// A failed send normally ends the busy state. When another conversation is open by then, its own
// running turn has to stay busy, while the error and the unsent text are still handed back.
void ChatSendTest::lateFailureLeavesTheOtherConversationBusy()
{
    Fixture f;
    f.server.holdDelayedReplies(true);  // the failure comes after the other conversation's turn starts
    f.server.route("POST", "/api/research",
                   [](const standin::Request &) { return standin::Reply::raw("busy", "text/plain", 503).after(1); });
    f.store->setSessionID(kSession);
    auto task = f.store->send("question");
    QTRY_COMPARE(f.server.heldDelays().size(), 1);
    f.store->openSession("sess-other");
    // Makes the newly opened conversation busy by its own turn, so that busy below cannot be a
    // leftover of the send.
    f.feed("workflow_start", {}, "turn-x", QString("sess-other"));
    QVERIFY(f.store->isBusy());
    f.server.releaseHeld();
    QVERIFY(QTest::qWaitFor([&] { return task.isReady(); }, 10000));
    QVERIFY(f.store->isBusy());  // not the failed send's conversation
    QCOMPARE(f.store->lastError(), QString("HTTP 503: request failed"));
    QCOMPARE(f.store->pendingInput(), QString("question"));
}

void ChatSendTest::startTimesAreHeldToEight()
{
    Fixture f;
    // Echoes the session it was sent, so each of the nine conversations is acknowledged under its
    // own id.
    f.server.route("POST", "/api/research", [](const standin::Request &r) {
        return standin::Reply::json(QJsonDocument(QJsonObject{{"session_id", r.json()["session_id"]}}));
    });
    for (int i = 0; i < 9; ++i) {
        f.store->setSessionID(QStringLiteral("s%1").arg(i));
        QVERIFY(f.send("q"));
        // Moves the clock so that all start times differ and the earliest one is clear. The ninth
        // entry, "s8", then pushes out "s0".
        f.advance(1);
    }
    QCOMPARE(internals(*f.store).workflowStartTimes().size(), 8);
    QVERIFY(!internals(*f.store).workflowStartTimes().contains("s0"));  // the earliest went
    QVERIFY(internals(*f.store).workflowStartTimes().contains("s8"));
}

// Being busy does not block a send: both messages are listed and both requests go out.
void ChatSendTest::sendWhileBusySendsAgain()
{
    Fixture f;
    f.acknowledge({{"session_id", kSession}});
    f.store->setSessionID(kSession);
    f.store->setIsBusy(true);
    QVERIFY(f.send("one"));
    QVERIFY(f.send("two"));
    QCOMPARE(f.store->messages().size(), 2);
    QCOMPARE(f.server.requestsTo("/api/research").size(), 2);
}

void ChatSendTest::newChatResetsTheTurn()
{
    Fixture f;
    f.store->setSessionID(kSession);
    // These events fill as much turn state as they can: an error from the first turn, a second
    // turn that is running, and message and thinking pieces. The reset is then tested against real
    // leftovers and not an empty store.
    f.feed("user_workflow_start", {}, "t1", kSession);
    f.feed("tool_start", {{"tool_name", "trigger_slp_draft"}}, "t1", kSession);
    f.feed("message", {{"content", "buffered"}, {"delta", true}}, "t1", kSession);
    f.feed("error", {{"message", "boom"}}, "t1", kSession);
    f.feed("workflow_start", {}, "t2", kSession);
    f.feed("tool_start", {{"tool_name", "trigger_slp_draft"}}, "t2", kSession);
    f.feed("user_workflow_start", {}, "t2", kSession);
    f.feed("thinking", {{"message", "x"}, {"delta", true}}, "t2", kSession);
    f.store->setPendingInput("draft");
    QVERIFY(f.store->isWorking());

    f.store->startNewChat();
    QVERIFY(!f.store->sessionID());
    QVERIFY(f.store->messages().isEmpty());
    QVERIFY(!f.store->isBusy());
    QVERIFY(!f.store->pendingBackgroundResearch());
    QVERIFY(!f.store->isWorking());
    // Buffered thinking has to go together with its turn id, or the next flush would put old text
    // into the new chat.
    QVERIFY(internals(*f.store).buffer().thinking.text.isEmpty());
    QVERIFY(!internals(*f.store).buffer().thinking.turnID);
    QVERIFY(!f.store->lastError());
    QCOMPARE(f.store->pendingInput(), QString());
    QCOMPARE(internals(*f.store).lastErrorTurnID(), QString("t1"));                    // kept
    // Nothing was sent in this test, so the entry comes from the workflow events on the stream,
    // which record a start time as well.
    QCOMPARE(internals(*f.store).workflowStartTimes().keys(), QStringList{kSession});  // kept
    QVERIFY(f.settle());  // the waiting flush finds nothing to commit
    QVERIFY(f.store->messages().isEmpty());
}

// Opening a conversation clears the messages even when it is the one already open, but leaves the
// error and the typed text. Starting a new chat clears both of those too.
void ChatSendTest::openSessionKeepsErrorAndInput()
{
    Fixture f;
    f.store->setSessionID(kSession);
    f.store->setMessages({ChatMessage{.id = "m", .role = MessageRole::assistant}});
    f.store->setLastError(QString("shown"));
    f.store->setPendingInput("typed");
    f.store->openSession(kSession);
    QCOMPARE(f.store->sessionID(), kSession);
    QVERIFY(f.store->messages().isEmpty());
    QCOMPARE(f.store->lastError(), QString("shown"));
    QCOMPARE(f.store->pendingInput(), QString("typed"));
}

void ChatSendTest::notifiesOnlyOnRealChanges()
{
    Fixture f;
    QSignalSpy busy(f.store.get(), &ActiveChatStore::isBusyChanged);
    QSignalSpy messages(f.store.get(), &ActiveChatStore::messagesChanged);
    QSignalSpy session(f.store.get(), &ActiveChatStore::sessionIDChanged);
    // These are the values a fresh store already has, so none of the three setters may signal.
    f.store->setIsBusy(false);
    f.store->setSessionID(std::nullopt);
    f.store->setMessages({});
    QCOMPARE(busy.size(), 0);
    QCOMPARE(session.size(), 0);
    QCOMPARE(messages.size(), 0);

    const QList<ChatMessage> list{ChatMessage{.id = "a", .content = "x"}};
    f.store->setMessages(list);
    // An equal list, so only the first of the two calls counts.
    f.store->setMessages(list);
    QCOMPARE(messages.size(), 1);
    // The session has to match the one the events carry for them to reach this conversation.
    f.store->setSessionID(kSession);
    f.feed("progress", {{"message", "same"}}, "t", kSession);  // appends, then edits
    // How many signals the first event causes is left open; only the one added by the second is
    // checked.
    const int afterAppend = int(messages.size());
    f.feed("progress", {{"message", "same"}}, "t", kSession);  // an in-place edit always notifies
    QCOMPARE(messages.size(), afterAppend + 1);
}

// Working is a derived state: it holds while a delegate is being resolved or while a message has a
// running delegate run.
void ChatSendTest::workingState()
{
    Fixture f;
    QVERIFY(!f.store->hasRunningDelegates());
    QVERIFY(!f.store->isWorking());
    QSignalSpy working(f.store.get(), &ActiveChatStore::isWorkingChanged);
    f.store->setDelegateResolving(true);
    QVERIFY(f.store->isWorking());
    f.store->setDelegateResolving(false);
    f.store->setMessages({ChatMessage{.id = "m",
                                      .role = MessageRole::assistant,
                                      .delegateRuns = {DelegateRun{.id = "d", .status = ToolStatus::running}}}});
    QVERIFY(f.store->hasRunningDelegates());
    QVERIFY(f.store->isWorking());
    // Three changes: on with resolving, off when it ends, and on again with the running delegate.
    QCOMPARE(working.size(), 3);
    // Reads the value by name through the meta-object, the way a QML binding would.
    QCOMPARE(f.store->property("isWorking").toBool(), true);
}

void ChatSendTest::messagesAsListModel()
{
    Fixture f;
    f.store->setSessionID(kSession);
    f.feed("tool_start", {{"tool_name", "read_judgment"}}, "t", kSession);
    QAbstractItemModel *model = f.store->messageModel();
    // No message was there before, so the tool event itself created the assistant's row.
    QCOMPARE(model->rowCount(), 1);
    const QHash<int, QByteArray> roles = model->roleNames();
    // Finds the role number from its name, so the test does not depend on how the roles are
    // numbered. A name the model lacks would give 0.
    const auto role = [&](const QByteArray &name) { return roles.key(name); };
    const QModelIndex row = model->index(0, 0);
    QCOMPARE(model->data(row, role("role")).toString(), QString("assistant"));
    QCOMPARE(model->data(row, role("turnID")).toString(), QString("t"));
    // A rating that is not set comes out as an invalid variant, which a view can tell apart from a
    // real value.
    QVERIFY(!model->data(row, role("rating")).isValid());
    QCOMPARE(model->data(row, role("isStreaming")).toBool(), true);
    const QVariantList calls = model->data(row, role("toolCalls")).toList();
    QCOMPARE(calls.size(), 1);
    // The calls travel as a list of variants, each holding a whole ToolCall.
    QCOMPARE(calls[0].value<ToolCall>().name, QString("read_judgment"));
}

void ChatSendTest::completionChimeIsAWav()
{
    const QByteArray wav = completionChimeWav();
    // WAV headers store numbers with the lowest byte first, so they are read that way whatever the
    // machine's own order.
    const auto u16 = [&](int at) { return qFromLittleEndian<quint16>(wav.constData() + at); };
    const auto u32 = [&](int at) { return qFromLittleEndian<quint32>(wav.constData() + at); };
    QCOMPARE(wav.left(4), QByteArray("RIFF"));
    // The RIFF size leaves out its own tag and size field, 8 bytes in all. The data size further
    // down leaves out the whole 44-byte header.
    QCOMPARE(u32(4), quint32(wav.size() - 8));
    QCOMPARE(wav.mid(8, 8), QByteArray("WAVEfmt "));
    QCOMPARE(u16(20), quint16(1));      // PCM
    QCOMPARE(u16(22), quint16(1));      // mono
    QCOMPARE(u32(24), quint32(44100));  // sample rate
    QCOMPARE(u16(34), quint16(16));     // bits
    QCOMPARE(wav.mid(36, 4), QByteArray("data"));
    QCOMPARE(u32(40), quint32(wav.size() - 44));
    // One channel of 2-byte samples at 44100 a second is 88200 bytes a second, so the limits allow
    // between 26460 and 88200 bytes of sound.
    const double seconds = double(u32(40)) / (44100 * 2);
    QVERIFY(seconds > 0.3 && seconds < 1.0);
    int peak = 0;
    // Steps through the samples after the header and stops before an odd last byte. Each one is
    // widened to int first, so that even -32768 has a positive counterpart.
    for (int at = 44; at + 1 < wav.size(); at += 2)
        peak = std::max(peak, std::abs(int(qFromLittleEndian<qint16>(wav.constData() + at))));
    QVERIFY(peak > 3000);   // audible
    QVERIFY(peak < 32000);  // not clipped
}

QTEST_GUILESS_MAIN(ChatSendTest)
#include "tst_chatsend.moc"
