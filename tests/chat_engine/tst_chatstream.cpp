// Whole streams of raw events, through the transformer into the chat store.
#include "chatfixture.h"
#include "landed.h"
#include "toolcatalog.h"

using chattest::Fixture;

namespace {

const QString kSession = QStringLiteral("sess-7f3a");
const QString kTurn = QStringLiteral("turn-1");
// The raw name as the stream sends it. The store keeps it in rawName and shows the part after
// "mcp__legal__" as the name.
const QString kTool = QStringLiteral("mcp__legal__unified_judgment_search");

// Takes the id and creation time from the actual message, so comparing those two fields proves
// nothing by itself. A test that cares has to check them separately, as basicAnswer does.
ChatMessage assistant(const ChatMessage &actual)
{
    // The fields a live assistant message starts with; the test sets the rest.
    return ChatMessage{.id = actual.id, .role = MessageRole::assistant, .createdAt = actual.createdAt};
}

}  // namespace

// Each test feeds raw events and reads the result from the store. Answer and thinking deltas wait
// in a buffer, so a test calls settle before it looks for them, or leaves it out to show that
// another event commits them.
class ChatStreamTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each data row as well, which longTurn needs: its rows write settings that must
    // not reach the next row.
    void init() { testenv::resetConfig(); }

    void basicAnswer();
    void backgroundResearch();
    void longTurn_data();
    void longTurn();
    void speechWaitsForTheNotification();
    void workflowFailureEndsTheTurn();
    void errorWithoutTurnFailsEveryRunningDelegate();
    void emptyErrorTextFallsBack_data();
    void emptyErrorTextFallsBack();
    void errorForgetsTheTurnStart();
    void turnEndedElsewhereIsNotTimedAgain_data();
    void turnEndedElsewhereIsNotTimedAgain();
    void sessionFilter_data();
    void sessionFilter();
    void missingTurnIdIsDropped();
    void artifactsAndQuestions();
    void thinkingWholeAndDeltas();
    void twoHundredDeltasMakeOneCommit();
    void deltasOfTwoTurnsCommitInOrder();
    void finalAnswerWithoutMessageAndEmptyFinal();
    void historyUserMessageNeverTakesLiveText();
};

// Takes one ordinary turn from start to end and then compares the whole message, so leftovers such
// as a progress line or a streaming flag would show.
void ChatStreamTest::basicAnswer()
{
    Fixture f;
    f.store->setSessionID(kSession);
    // Taken before the first event. The clock moves only when the test advances it, so the message
    // must carry exactly this creation time although the turn ends 42 seconds later.
    const QDateTime start = f.clock;
    auto feed = [&](const QString &type, const QJsonObject &data) { f.feed(type, data, kTurn, kSession); };

    feed("user_workflow_start", {});
    feed("workflow_start", {});
    QVERIFY(f.store->isBusy());
    QVERIFY(f.store->isWorking());
    feed("thinking", {{"message", "The question concerns anticipatory bail."}, {"delta", false}});
    // The text comes under "text" here and under "message" in the line before; both keys have to
    // work. The delta joins the whole text that went before it, so one thinking entry is expected,
    // not two.
    feed("thinking", {{"text", " Section 482 of the BNSS applies."}, {"delta", true}});
    feed("tool_start", {{"tool_name", kTool}});
    feed("progress", {{"message", "  Searching Supreme Court judgments\n"}});
    // Thinking, tool and progress events of one turn share a single message. The progress line is
    // there without a settle and has lost its surrounding white space.
    QCOMPARE(f.store->messages().size(), 1);
    QCOMPARE(f.store->messages()[0].liveProgress, QString("Searching Supreme Court judgments"));
    feed("tool_end", {{"tool_name", kTool}, {"status", "success"}});
    feed("message", {{"content", "**Anticipatory bail** "}, {"delta", true}});
    feed("message", {{"content", "may be sought"}, {"delta", true}});
    QVERIFY(f.settle());
    QCOMPARE(f.store->messages()[0].content, QString("**Anticipatory bail** may be sought"));
    QVERIFY(f.store->messages()[0].isStreaming);
    QVERIFY(!f.store->messages()[0].liveProgress);  // answer text replaces the progress line

    const QString answer = "**Anticipatory bail** may be sought from the Sessions Court or the High Court.";
    f.advance(42);
    // Without a delta flag the text is the whole answer. It replaces what was streamed so far;
    // appending it would show the opening words twice.
    feed("message", {{"content", answer}});
    feed("workflow_complete", {});
    feed("user_workflow_complete", {});

    const ChatMessage m = f.store->message(0);
    ChatMessage expected = assistant(m);
    expected.content = answer;
    expected.turnID = kTurn;
    expected.sessionID = kSession;
    // Overrides the value that assistant copied from the result, so the creation time is really
    // checked against the clock.
    expected.createdAt = start;
    expected.thinking = {"The question concerns anticipatory bail. Section 482 of the BNSS applies."};
    QCOMPARE(m.toolCalls.size(), 1);
    expected.toolCalls = {ToolCall{.id = m.toolCalls[0].id,
                                   .name = "unified_judgment_search",
                                   .rawName = kTool,
                                   .status = ToolStatus::completed,
                                   .turnID = kTurn}};
    COMPARE_MESSAGES(f.store->messages(), QList<ChatMessage>{expected});
    QCOMPARE(ToolCatalog::phrase(m.toolCalls[0].name, m.toolCalls[0].rawName, m.toolCalls[0].status),
             QString("Found court judgments"));
    // The id must be a random UUID written in upper case. The second check compares the id with
    // its own upper-case form, which fails as soon as one hex letter is small.
    QVERIFY(QUuid::fromString(m.id).version() == QUuid::Random);
    QCOMPARE(m.id, m.id.toUpper());

    QVERIFY(!f.store->isBusy());
    QVERIFY(!f.store->isWorking());
    QVERIFY(!f.store->pendingBackgroundResearch());
    QVERIFY(internals(*f.store).workflowStartTimes().isEmpty());  // measured and consumed
    QVERIFY(f.log.isEmpty());                                     // 42 s is no long turn
}

// A turn that starts background research ends for the user before the work is done. The test
// checks that the store goes on counting as working, keeps the start time, and measures the whole
// wait when the findings arrive.
void ChatStreamTest::backgroundResearch()
{
    Fixture f;
    f.acknowledge({{"session_id", kSession}, {"turn_id", kTurn}});
    const QDateTime start = f.clock;
    // The store begins without a session and takes it from the reply to this send. The start time
    // is filed under that session and has the value from before the send, as the clock has not
    // moved.
    QVERIFY(f.send("Limitation for a suit on a promissory note?"));
    QCOMPARE(f.store->sessionID(), kSession);
    QCOMPARE(internals(*f.store).workflowStartTimes().value(kSession), start);

    auto feed = [&](const QString &type, const QJsonObject &data, const QString &turn = kTurn) {
        f.feed(type, data, turn, kSession);
    };
    // One second is enough to tell the two starts apart: if user_workflow_start replaced the time
    // noted at the send, the next check would see start plus one second.
    f.advance(1);
    feed("user_workflow_start", {});
    QCOMPARE(internals(*f.store).workflowStartTimes().value(kSession), start);  // the earliest start stays
    feed("workflow_start", {});
    feed("tool_start", {{"tool_name", "trigger_deep_research"}});
    QVERIFY(f.store->pendingBackgroundResearch());
    // The event says completed, but for this tool that only means the research was launched. The
    // call is expected to turn to background, which keeps pendingBackgroundResearch set.
    feed("tool_end", {{"tool_name", "trigger_deep_research"}, {"status", "completed"}});
    QCOMPARE(f.store->messages()[1].toolCalls[0].status, ToolStatus::background);
    feed("message", {{"content", "I have started deep research on this."}});
    feed("workflow_complete", {});
    feed("user_workflow_complete", {});

    // Busy ends with the workflow, while the pending research alone keeps isWorking true. The
    // start time must stay too, or the long wait that follows could not be measured.
    QVERIFY(!f.store->isBusy());
    QVERIFY(f.store->pendingBackgroundResearch());
    QVERIFY(f.store->isWorking());
    QVERIFY(internals(*f.store).workflowStartTimes().contains(kSession));
    QVERIFY(f.log.isEmpty());

    // The research comes back as a new workflow of the conversation.
    f.advance(150);
    // The new workflow is the sign that the research has come back: it clears the pending flag and
    // moves the background call to completed.
    feed("workflow_start", {});
    QVERIFY(f.store->isBusy());
    QVERIFY(!f.store->pendingBackgroundResearch());
    QCOMPARE(f.store->messages()[1].toolCalls[0].status, ToolStatus::completed);
    const QString findings = "Article 35 of the Limitation Act gives three years from the due date.";
    // The findings belong to turn-2 and so get a message of their own, while the events that close
    // the workflow still carry turn-1. The spoken entry names turn-2, the turn of the answer that
    // is read out.
    feed("message", {{"content", findings}}, "turn-2");
    feed("workflow_complete", {});
    feed("user_workflow_complete", {});

    QCOMPARE(f.store->messages().size(), 3);
    QCOMPARE(f.store->messages()[0].role, MessageRole::user);
    QCOMPARE(f.store->messages()[1].content, QString("I have started deep research on this."));
    QCOMPARE(f.store->messages()[2].content, findings);
    QCOMPARE(f.store->messages()[2].turnID, QString("turn-2"));
    QVERIFY(!f.store->isWorking());
    QVERIFY(internals(*f.store).workflowStartTimes().isEmpty());
    // Waits instead of comparing at once, because the speech is only asked for after the
    // notification request has been handed over.
    QTRY_COMPARE(f.log, QStringList({"sound", "notify " + kSession + " | " + findings,
                                     "speak " + findings + " | turn-2 | turn-2 | en-IN"}));
}

// Each row gives a duration, an answer and two settings, with the expected log of sound,
// notification and speech in that order.
void ChatStreamTest::longTurn_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("answer");  // null: no assistant message at all
    QTest::addColumn<QVariant>("notifications");
    QTest::addColumn<QVariant>("autoSummarize");
    QTest::addColumn<QStringList>("expected");

    const QString a = "The High Court may quash the FIR under Section 528 of the BNSS.";
    const QString notify = "notify " + kSession + " | ";
    const QString speak = "speak " + a + " | " + kTurn + " | " + kTurn + " | en-IN";
    // An invalid QVariant stands for a setting that is not there, so these rows test the defaults,
    // which have both switches on.
    const QVariant unset;
    // The limit itself counts as long: 120.0 seconds gives all three entries, and 119.9 in the
    // next row gives none.
    QTest::newRow("120.0 s") << 120.0 << a << unset << unset << QStringList{"sound", notify + a, speak};
    QTest::newRow("119.9 s") << 119.9 << a << unset << unset << QStringList{};
    // Each switch takes away its own entry only. The sound stays in both rows, and with
    // notifications off the speech still comes.
    QTest::newRow("speech off") << 300.0 << a << unset << QVariant(false) << QStringList{"sound", notify + a};
    QTest::newRow("notifications off") << 300.0 << a << QVariant(false) << unset << QStringList{"sound", speak};
    // The string "false" and the number 0 are not Booleans, so both are passed over and the
    // defaults apply. Converting them would turn both switches off and leave only the sound.
    QTest::newRow("switches not Boolean")
        << 300.0 << a << QVariant("false") << QVariant(0) << QStringList{"sound", notify + a, speak};
    // An answer of white space is passed to the notification unchanged but gives nothing to read
    // aloud.
    QTest::newRow("blank answer") << 300.0 << QString(" \n ") << unset << unset
                                  << QStringList{"sound", notify + " \n "};
    QTest::newRow("no answer") << 300.0 << QString() << unset << unset << QStringList{"sound", notify};
}

// Runs one timed turn under the row's settings and compares the complete log, so an entry too many
// fails as surely as a missing one.
void ChatStreamTest::longTurn()
{
    QFETCH(double, seconds);
    QFETCH(QString, answer);
    QFETCH(QVariant, notifications);
    QFETCH(QVariant, autoSummarize);
    QFETCH(QStringList, expected);

    // The settings are written and synced before the fixture is built, so they are in place from
    // the store's beginning.
    auto settings = JsonSettings::standard();
    const auto put = [&](const QString &key, const QVariant &value) {
        // An invalid value removes the key rather than storing an empty one; otherwise the rows
        // marked unset would test a stored value and not the default.
        if (value.isValid())
            settings->setValue(key, value);
        else
            settings->remove(key);
    };
    put("notifications.researchComplete", notifications);
    put("voice.autoSummarize", autoSummarize);
    settings->sync();

    Fixture f;
    f.store->setSessionID(kSession);
    f.feed("user_workflow_start", {}, kTurn, kSession);
    // Asks for null, not empty: only the row without an answer skips the message, while an empty
    // but non-null text would still be fed.
    if (!answer.isNull())
        f.feed("message", {{"content", answer}}, kTurn, kSession);
    f.advance(seconds);
    f.feed("user_workflow_complete", {}, kTurn, kSession);

    QVERIFY(internals(*f.store).workflowStartTimes().isEmpty());
    // Waits until the expected number of entries is there. For the row that expects none this
    // returns at once, and it is the draining below that would bring a late entry to light.
    QVERIFY(QTest::qWaitFor([&] { return f.log.size() >= expected.size(); }, 5000));
    QVERIFY(testing::drainPostedEvents());  // nothing more follows
    QCOMPARE(f.log, expected);
}

// The speech must not start before the notification request is through. The gate holds that
// request open, so the test can look at the log on both sides of it.
void ChatStreamTest::speechWaitsForTheNotification()
{
    Fixture f;
    f.store->setSessionID(kSession);
    f.gate.isOpen = false;
    f.feed("user_workflow_start", {}, kTurn, kSession);
    f.feed("message", {{"content", "Answer"}}, kTurn, kSession);
    f.advance(130);
    f.feed("user_workflow_complete", {}, kTurn, kSession);
    QCOMPARE(f.log, QStringList({"sound", "notify " + kSession + " | Answer"}));
    // Letting the posted events run rules out that the speech was merely late: with the gate still
    // closed it must not appear however long the event loop turns.
    QVERIFY(testing::drainPostedEvents());
    QCOMPARE(f.log.size(), 2);  // the speech waits for the notification request
    f.gate.open();
    QTRY_COMPARE(f.log.size(), 3);
    QVERIFY(f.log[2].startsWith("speak Answer"));
}

// Fails a turn that has a background tool, delegate runs and unflushed text all at once. The
// failure must settle what belongs to this turn and leave another turn's run alone.
void ChatStreamTest::workflowFailureEndsTheTurn()
{
    Fixture f;
    f.store->setSessionID(kSession);
    f.feed("user_workflow_start", {}, kTurn, kSession);
    f.feed("workflow_start", {}, kTurn, kSession);
    f.feed("tool_start", {{"tool_name", "trigger_case_research"}}, kTurn, kSession);
    f.feed("tool_end", {{"tool_name", "trigger_case_research"}}, kTurn, kSession);
    // Two delegated runs on this turn's message, one of another turn elsewhere.
    QList<ChatMessage> messages = f.store->messages();
    // messages is a copy, so these changes reach the store only through setMessages below. One run
    // is running and one is already completed, to show that only the running one is marked failed.
    messages[0].delegateRuns = {
        DelegateRun{.id = "caseresearch::a", .parentTurnID = kTurn, .label = "Case law", .status = ToolStatus::running},
        DelegateRun{.id = "opinion::b", .parentTurnID = kTurn, .label = "Opinion", .status = ToolStatus::completed},
    };
    messages.append(
        ChatMessage{.id = "other",
                    .role = MessageRole::assistant,
                    .turnID = "turn-0",
                    .delegateRuns = {DelegateRun{
                        .id = "slp::c", .parentTurnID = "turn-0", .label = "SLP", .status = ToolStatus::running}}});
    f.store->setMessages(messages);
    QVERIFY(f.store->hasRunningDelegates());
    // This delta is still in the buffer when the failure arrives, and settle is not called.
    // Finding it in the content shows that the failure commits it first.
    f.feed("message", {{"content", "Partial answer"}, {"delta", true}}, kTurn, kSession);

    f.feed("workflow_failed", {{"message", "The research model is overloaded."}}, kTurn, kSession);

    const ChatMessage m = f.store->message(0);
    QCOMPARE(m.content, QString("Partial answer"));  // text before the error stays
    // The background call becomes completed, not failed, and that is what lets
    // pendingBackgroundResearch drop below.
    QCOMPARE(m.toolCalls[0].status, ToolStatus::completed);
    QCOMPARE(m.delegateRuns[0].status, ToolStatus::failed);
    QCOMPARE(m.delegateRuns[1].status, ToolStatus::completed);
    QCOMPARE(f.store->messages()[1].delegateRuns[0].status, ToolStatus::running);  // another turn's run
    QCOMPARE(f.store->lastError(), QString("The research model is overloaded."));
    QCOMPARE(internals(*f.store).lastErrorTurnID(), kTurn);
    QVERIFY(!f.store->isBusy());
    QVERIFY(!f.store->pendingBackgroundResearch());
    QVERIFY(!f.store->delegateResolving());
    QVERIFY(internals(*f.store).workflowStartTimes().isEmpty());
}

// An error with a turn id fails only the runs of that turn, as the test above shows. Without one
// there is nothing to choose by, so both runs fail although their parent turns differ.
void ChatStreamTest::errorWithoutTurnFailsEveryRunningDelegate()
{
    Fixture f;
    f.store->setSessionID(kSession);
    f.store->setMessages({ChatMessage{
        .id = "m1",
        .role = MessageRole::assistant,
        .turnID = kTurn,
        .delegateRuns = {DelegateRun{.id = "caseresearch::a", .parentTurnID = kTurn, .status = ToolStatus::running},
                         DelegateRun{.id = "citation::b", .parentTurnID = "turn-0", .status = ToolStatus::running}},
    }});
    // Set by hand so that the isWorking check at the end has something to clear; no workflow was
    // started here.
    f.store->setDelegateResolving(true);
    // The text comes under "error" here, where other tests send "message". Both keys must reach
    // lastError.
    f.feed("error", {{"error", "Upstream timeout"}}, std::nullopt, kSession);

    for (const DelegateRun &run : f.store->message(0).delegateRuns)
        QCOMPARE(run.status, ToolStatus::failed);
    QCOMPARE(f.store->lastError(), QString("Upstream timeout"));
    QVERIFY(!internals(*f.store).lastErrorTurnID());
    QVERIFY(!f.store->isWorking());
}

// Empty, blank and absent texts have to give the same general sentence, so the user is never shown
// an empty error.
void ChatStreamTest::emptyErrorTextFallsBack_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QJsonObject>("data");
    QTest::newRow("workflow_failed, empty message") << "workflow_failed" << QJsonObject{{"message", ""}};
    QTest::newRow("error, blank message") << "error" << QJsonObject{{"message", "  "}};
    QTest::newRow("error, empty error") << "error" << QJsonObject{{"error", ""}};
    QTest::newRow("error, nothing") << "error" << QJsonObject{};
}

void ChatStreamTest::emptyErrorTextFallsBack()
{
    QFETCH(QString, type);
    QFETCH(QJsonObject, data);
    Fixture f;
    f.store->setSessionID(kSession);
    f.feed(type, data, kTurn, kSession);
    QCOMPARE(f.store->lastError(), QString("Something went wrong while generating the response."));
}

// An error ends its turn's timing: the next, short turn must not be measured
// from the failed turn's start.
void ChatStreamTest::errorForgetsTheTurnStart()
{
    Fixture f;
    f.store->setSessionID(kSession);
    f.feed("user_workflow_start", {}, kTurn, kSession);
    f.advance(10);
    f.feed("error", {{"message", "Tool crashed"}}, kTurn, kSession);
    QVERIFY(internals(*f.store).workflowStartTimes().isEmpty());

    // If the failed turn's start had stayed, the next turn would count 10 + 300 + 5 = 315 seconds
    // and set off the sound. From its own start it takes 5.
    f.advance(300);
    f.feed("user_workflow_start", {}, "turn-2", kSession);
    f.feed("message", {{"content", "Short answer"}}, "turn-2", kSession);
    f.advance(5);
    f.feed("user_workflow_complete", {}, "turn-2", kSession);
    QVERIFY(testing::drainPostedEvents());
    QVERIFY(f.log.isEmpty());
}

void ChatStreamTest::turnEndedElsewhereIsNotTimedAgain_data()
{
    QTest::addColumn<QString>("ending");  // the event that ends the first turn
    QTest::newRow("completed") << "user_workflow_complete";
    QTest::newRow("failed") << "workflow_failed";
    QTest::newRow("error") << "error";
}

// A turn that ends while another conversation is open ends its start time too;
// the next turn of its conversation is timed from its own start.
void ChatStreamTest::turnEndedElsewhereIsNotTimedAgain()
{
    QFETCH(QString, ending);
    Fixture f;
    f.store->setSessionID(kSession);
    f.feed("user_workflow_start", {}, kTurn, kSession);

    // Opens another conversation in the middle of the turn, so the closing event arrives for a
    // session that is not on show. It must not change the messages or the error, but it must still
    // clear the start time.
    f.store->setSessionID(QStringLiteral("sess-other"));
    f.advance(600);
    f.feed(ending, {{"message", "Tool crashed"}}, kTurn, kSession);
    QVERIFY(!internals(*f.store).workflowStartTimes().contains(kSession));
    // What is shown still belongs to the open conversation alone.
    QVERIFY(f.store->messages().isEmpty());
    QVERIFY(!f.store->lastError());

    f.store->setSessionID(kSession);
    // With the old start still there the second turn would be measured as 600 + 60 + 10 = 670
    // seconds, as an earlier start is kept. From its own start it is 10, so the log stays empty.
    f.advance(60);
    f.feed("user_workflow_start", {}, "turn-2", kSession);
    f.feed("message", {{"content", "Short answer"}}, "turn-2", kSession);
    f.advance(10);
    f.feed("user_workflow_complete", {}, "turn-2", kSession);
    QVERIFY(testing::drainPostedEvents());
    QVERIFY2(f.log.isEmpty(), qPrintable(f.log.join(u'\n')));
}

// An event without a session applies to whichever chat is open. An event with one applies only if
// the store has the same session, so a new chat, which has none yet, refuses it.
void ChatStreamTest::sessionFilter_data()
{
    QTest::addColumn<QString>("storeSession");  // null: a new chat
    QTest::addColumn<QString>("eventSession");  // null: the event carries none
    QTest::addColumn<bool>("applied");
    QTest::newRow("same conversation") << kSession << kSession << true;
    QTest::newRow("event without session") << kSession << QString() << true;
    QTest::newRow("new chat, event without session") << QString() << QString() << true;
    QTest::newRow("another conversation") << kSession << "sess-other" << false;
    QTest::newRow("new chat, event with session") << QString() << kSession << false;
}

// Null stands for an absent session on both sides and is turned into std::nullopt for the event.
// An empty string would be a session id like any other.
void ChatStreamTest::sessionFilter()
{
    QFETCH(QString, storeSession);
    QFETCH(QString, eventSession);
    QFETCH(bool, applied);
    Fixture f;
    if (!storeSession.isNull())
        f.store->setSessionID(storeSession);
    // Two events go through the filter: this one would make a message and the next one would set
    // busy. A refused session must leave no trace of either.
    f.feed("message", {{"content", "Answer"}}, kTurn,
           eventSession.isNull() ? std::nullopt : std::optional<QString>(eventSession));
    f.feed("workflow_start", {}, kTurn, eventSession.isNull() ? std::nullopt : std::optional<QString>(eventSession));
    QCOMPARE(f.store->messages().size(), applied ? 1 : 0);
    QCOMPARE(f.store->isBusy(), applied);
}

void ChatStreamTest::missingTurnIdIsDropped()
{
    Fixture f;
    f.store->setSessionID(kSession);
    // These are also checks, since Qt Test fails a test when an announced message does not appear.
    // The texts must match the log exactly, including the tool name in the last one.
    for (const char *kind :
         {"assistant delta", "assistant final", "thinking", "progress", "tool trigger_deep_research"})
        QTest::ignoreMessage(QtCriticalMsg, qPrintable(QStringLiteral("Dropped chat-stream event with nil turn_id: ") +
                                                       QLatin1StringView(kind)));
    f.feed("message", {{"content", "a"}, {"delta", true}}, std::nullopt, kSession);
    f.feed("message", {{"content", "b"}}, std::nullopt, kSession);
    f.feed("thinking", {{"message", "c"}}, std::nullopt, kSession);
    f.feed("progress", {{"message", "d"}}, std::nullopt, kSession);
    f.feed("tool_start", {{"tool_name", "trigger_deep_research"}}, std::nullopt, kSession);
    QVERIFY(f.settle());
    QVERIFY(f.store->messages().isEmpty());
    // A delta without a turn must not wait in the buffer either, where the next flush could put it
    // into a message it does not belong to.
    QVERIFY(internals(*f.store).buffer().answer.text.isEmpty());
    QVERIFY(!f.store->pendingBackgroundResearch());  // a background tool without a turn
}

// Artifacts and questions can arrive before, between or after the text of a turn. The test follows
// which message each one is attached to and what happens to text still in the buffer.
void ChatStreamTest::artifactsAndQuestions()
{
    Fixture f;
    f.store->setSessionID(kSession);
    f.store->setIsBusy(true);
    // An artifact without a turn and with no assistant message makes one.
    f.feed("artifact_ready", {{"artifact_id", "art-1"}, {"title", "Bail application"}}, std::nullopt, kSession);
    QCOMPARE(f.store->messages().size(), 1);
    QVERIFY(!f.store->messages()[0].turnID);
    // The same id again keeps the first announcement.
    f.feed("artifact_ready", {{"artifact_id", "art-1"}, {"title", "Renamed"}}, std::nullopt, kSession);
    QCOMPARE(f.store->messages()[0].artifacts.size(), 1);
    QCOMPARE(f.store->messages()[0].artifacts[0].title, QString("Bail application"));

    // The message made for the artifact has no turn id, so it is not taken over by this turn. The
    // progress line makes a second message, and that one gets the text and the questions.
    f.feed("progress", {{"message", "Checking the forum"}}, kTurn, kSession);
    f.feed("message", {{"content", "Before you file, two questions."}, {"delta", true}}, kTurn, kSession);
    // The delta before this is still in the buffer. The questions stop the streaming and end busy
    // at once, but they do not flush the text; that comes with the settle below.
    f.feed("clarifying_questions",
           {{"questions", QJsonArray{QJsonObject{{"id", "q1"},
                                                 {"question", "Which court?"},
                                                 {"type", "single_select"},
                                                 {"options", QJsonArray{"Sessions Court", "High Court"}}}}},
            {"context", "Needed to pick the forum."}},
           kTurn, kSession);
    QVERIFY(!f.store->isBusy());
    QCOMPARE(f.store->messages().size(), 2);
    QVERIFY(!f.store->messages()[0].clarifyingQuestions);
    const ChatMessage asked = f.store->message(1);
    QVERIFY(!asked.isStreaming);
    QCOMPARE(asked.clarifyingQuestions->questions[0].options, QStringList({"Sessions Court", "High Court"}));
    QCOMPARE(asked.clarifyingQuestions->context, QString("Needed to pick the forum."));
    QVERIFY(!asked.clarifyingQuestions->dismissed);
    QVERIFY(f.settle());
    // The buffered text lands afterwards and the message streams again.
    QCOMPARE(f.store->messages()[1].content, QString("Before you file, two questions."));
    QVERIFY(f.store->messages()[1].isStreaming);

    // An artifact of a known turn goes to that turn's message, after the text.
    f.feed("artifact_ready",
           {{"artifact_id", "art-2"}, {"title", "Draft"}, {"docx_url", "https://x/d.docx"}, {"url", "https://x/u"}},
           kTurn, kSession);
    const ArtifactRef art = f.store->message(1).artifacts[0];
    QCOMPARE(art.url, QString("https://x/d.docx"));
    QCOMPARE(art.kind, QString("markdown"));
    QCOMPARE(art.turnID, kTurn);
}

void ChatStreamTest::thinkingWholeAndDeltas()
{
    Fixture f;
    f.store->setSessionID(kSession);
    // This delta is still in the buffer when the whole text arrives, and the whole text drops it.
    // If it were flushed later, "lost" would show up in the entry.
    f.feed("thinking", {{"message", "lost"}, {"delta", true}}, kTurn, kSession);
    f.feed("thinking", {{"message", "Whole."}}, kTurn, kSession);
    QCOMPARE(f.store->messages()[0].thinking, QStringList{"Whole."});
    f.feed("thinking", {{"message", " More"}, {"delta", true}}, kTurn, kSession);
    f.feed("thinking", {{"message", " and more."}, {"delta", true}}, kTurn, kSession);
    QVERIFY(f.settle());
    QCOMPARE(f.store->messages()[0].thinking, QStringList{"Whole. More and more."});
    // Another turn's thinking commits the buffered text first.
    f.feed("thinking", {{"message", " tail"}, {"delta", true}}, kTurn, kSession);
    // The thinking buffer serves one turn at a time, so a delta of another turn commits what is
    // waiting. The check on the first message comes before the settle for that reason.
    f.feed("thinking", {{"message", "Other"}, {"delta", true}}, "turn-2", kSession);
    QCOMPARE(f.store->messages()[0].thinking, QStringList{"Whole. More and more. tail"});
    QVERIFY(f.settle());
    QCOMPARE(f.store->messages()[1].thinking, QStringList{"Other"});
}

// Committing each delta by itself would make the view update 200 times. The test counts the
// model's signals to show that the deltas are gathered into one change.
void ChatStreamTest::twoHundredDeltasMakeOneCommit()
{
    Fixture f;
    f.store->setSessionID(kSession);
    // Makes the message before the spies are attached, so the flush can only change an existing
    // row and the insert count must stay at zero.
    f.feed("progress", {{"message", "Drafting"}}, kTurn, kSession);
    QSignalSpy rowChanges(f.store->messageModel(), &QAbstractItemModel::dataChanged);
    QSignalSpy inserts(f.store->messageModel(), &QAbstractItemModel::rowsInserted);
    QSignalSpy resets(f.store->messageModel(), &QAbstractItemModel::modelReset);

    QString expected;
    for (int i = 0; i < 200; ++i) {
        const QString piece = QStringLiteral("w%1 ").arg(i);
        expected += piece;
        f.feed("message", {{"content", piece}, {"delta", true}}, kTurn, kSession);
    }
    QCOMPARE(rowChanges.size(), 0);  // nothing reaches the messages before the flush
    QVERIFY(f.settle());
    QCOMPARE(rowChanges.size(), 1);
    // The first and last row of the change are both 0, so only the streamed message is reported as
    // changed, not the whole list.
    QCOMPARE(rowChanges[0][0].value<QModelIndex>().row(), 0);
    QCOMPARE(rowChanges[0][1].value<QModelIndex>().row(), 0);
    QCOMPARE(inserts.size(), 0);
    QCOMPARE(resets.size(), 0);
    QCOMPARE(f.store->messages()[0].content, expected);
    QVERIFY(!f.store->messages()[0].liveProgress);
}

// The buffer holds the answer text of one turn. A delta of a second turn has to push out the first
// turn's text, or both would run together in one message.
void ChatStreamTest::deltasOfTwoTurnsCommitInOrder()
{
    Fixture f;
    f.store->setSessionID(kSession);
    QList<int> committedRows;
    // Notes the row of each change in the order it happens. The store is the context object, so
    // the connection ends with it.
    connect(f.store->messageModel(), &QAbstractItemModel::dataChanged, f.store.get(),
            [&](const QModelIndex &from) { committedRows.append(from.row()); });

    f.feed("message", {{"content", "A1 "}, {"delta", true}}, "turn-A", kSession);
    f.feed("message", {{"content", "A2"}, {"delta", true}}, "turn-A", kSession);
    // Two deltas of a turn without a message leave the list empty: the message is made by the
    // commit, not by the first delta.
    QVERIFY(f.store->messages().isEmpty());
    f.feed("message", {{"content", "B1"}, {"delta", true}}, "turn-B", kSession);
    // A's text is committed to A's message before B's buffer starts.
    QCOMPARE(f.store->messages().size(), 1);
    QCOMPARE(f.store->messages()[0].turnID, QString("turn-A"));
    QCOMPARE(f.store->messages()[0].content, QString("A1 A2"));
    QCOMPARE(internals(*f.store).buffer().answer.text, QString("B1"));
    QVERIFY(f.settle());
    QCOMPARE(f.store->messages().size(), 2);
    QCOMPARE(f.store->messages()[1].content, QString("B1"));
    // Each turn gives one change, first row 0 and then row 1, so turn A was not touched again when
    // B's text was flushed.
    QCOMPARE(committedRows, QList<int>({0, 1}));
}

void ChatStreamTest::finalAnswerWithoutMessageAndEmptyFinal()
{
    Fixture f;
    f.store->setSessionID(kSession);
    f.feed("message", {{"content", "Final on its own."}}, kTurn, kSession);
    QCOMPARE(f.store->messages().size(), 1);
    QVERIFY(!f.store->messages()[0].isStreaming);
    // The payload has no content at all, which counts as an empty final answer and not as an event
    // to ignore.
    f.feed("message", {}, kTurn, kSession);  // an empty final replaces what was there
    QCOMPARE(f.store->messages()[0].content, QString());
    // Deltas after the final are appended at the next flush and stream again.
    f.feed("message", {{"content", "late"}, {"delta", true}}, kTurn, kSession);
    QVERIFY(f.settle());
    QCOMPARE(f.store->messages()[0].content, QString("late"));
    QVERIFY(f.store->messages()[0].isStreaming);
}

// A conversation from history carries the turn id on the user's row too; the
// turn's live answer goes to an assistant message, never into the question.
void ChatStreamTest::historyUserMessageNeverTakesLiveText()
{
    Fixture f;
    f.store->setSessionID(kSession);
    f.store->setMessages({ChatMessage{.id = "u1", .role = MessageRole::user, .content = "Question?", .turnID = kTurn}});
    // The progress line is tried as well as the answer: either one could land on the user's row,
    // and the checks below look for both.
    f.feed("progress", {{"message", "Reading"}}, kTurn, kSession);
    f.feed("message", {{"content", "Answer"}, {"delta", true}}, kTurn, kSession);
    QVERIFY(f.settle());
    QCOMPARE(f.store->messages().size(), 2);
    QCOMPARE(f.store->messages()[0].content, QString("Question?"));
    QVERIFY(!f.store->messages()[0].liveProgress);
    QCOMPARE(f.store->messages()[1].role, MessageRole::assistant);
    QCOMPARE(f.store->messages()[1].content, QString("Answer"));
    QCOMPARE(f.store->messages()[1].turnID, kTurn);
}

// Supplies main with a QCoreApplication; the model and the event loop used here need no display.
QTEST_GUILESS_MAIN(ChatStreamTest)
#include "tst_chatstream.moc"
