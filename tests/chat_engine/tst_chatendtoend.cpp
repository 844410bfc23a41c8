// End to end: the demo account of the stand-in plays scripted turns on the real
// event stream; the real client, bus and transformer bring them to the store.
#include "activechatstore.h"
#include "apiclient.h"
#include "chatstoreinternals.h"
#include "demoservice.h"
#include "endpoints.h"
#include "eventbus.h"
#include "eventtransformer.h"
#include "sessionliststore.h"
#include "standinfixture.h"
#include "testenv.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Every test function runs against a whole chain built anew by init: server, demo, bus,
// transformer, store. Each object is handed the one before it as a pointer, reference or token
// source, so they are built in that order and taken down in reverse. The tests act on the store,
// wait until the expected event shows up in seen, and only then read the store.
class ChatEndToEndTest : public QObject {
    Q_OBJECT

    std::unique_ptr<StandinFixture> server;
    // Holds the raw pointer taken from server, so it has to go before the server does.
    std::unique_ptr<DemoService> demo;
    std::unique_ptr<EventBus> bus;
    std::unique_ptr<EventTransformer> transformer;
    std::unique_ptr<ActiveChatStore> store;
    QStringList seen;  // the case of every event the transformer delivered
    // Filled by the sound, notification and speech callbacks set in init, in the order they fire.
    // It stays empty for a turn that sets off none of them.
    QStringList longTurn;

    // Searches what has already arrived as well as what is still to come, so an event delivered
    // before the call counts. It runs the event loop while waiting and gives false after 20
    // seconds. Pass a later index in from to skip events of an earlier step.
    bool waitForEvent(const QString &kind, qsizetype from)
    {
        return QTest::qWaitFor([&] { return seen.indexOf(kind, from) >= 0; }, 20000);
    }

private Q_SLOTS:
    void init()
    {
        testenv::resetConfig();
        server = std::make_unique<StandinFixture>(std::nullopt);
        demo = std::make_unique<DemoService>(server.get(), QDir(QStringLiteral(CORVANTA_STANDIN_SCRIPTS)));
        demo->setPace(0.05);

        LoginRequest body{.email = DemoService::kEmail, .password = DemoService::kPassword};
        // Blocks until the login coroutine is done. The tokens must be in server->tokens before
        // the bus connects, because the bus authenticates through the token provider taken from
        // server.
        const LoginResponse login = QCoro::waitFor(Endpoints::login(server->api, body));
        server->tokens = AuthTokens{login.accessToken, login.refreshToken, login.csrfToken};

        bus = std::make_unique<EventBus>(server->baseUrl(), server->tokenProvider());
        transformer = std::make_unique<EventTransformer>(*bus);
        // Subscribed before the bus connects, so seen misses nothing from the stream.
        transformer->subscribe([this](const TransformedEvent &event) { seen.append(caseName(event.kind)); });
        store = std::make_unique<ActiveChatStore>(&server->api, transformer.get());
        // The three callbacks only record their call, which keeps the test silent and lets it
        // check whether they fired.
        store->setCompletionSoundPlayer([this] { longTurn.append("sound"); });
        // The co_return makes this lambda a coroutine, as the Task return type needs. It completes
        // without suspending.
        store->setResearchCompleteNotifier([this](QString, QString) -> QCoro::Task<> {
            longTurn.append("notify");
            co_return;
        });
        store->setSpeaker(
            [this](const QString &, const auto &, const auto &, const QString &) { longTurn.append("speak"); });
        // Connecting comes last, when the recorder and the store are both in place to receive
        // events.
        bus->connect();
        // A failed check in init makes Qt Test skip the test function, so no turn is played to a
        // stream that is not connected.
        QVERIFY(QTest::qWaitFor([&] { return bus->isConnected(); }, 10000));
    }

    void cleanup()
    {
        // Users go before what they use: the store holds a pointer to the transformer, and the
        // transformer a reference to the bus.
        store.reset();
        transformer.reset();
        // The bus is null when init stopped before creating it, and cleanup may still run then.
        if (bus)
            bus->disconnect();
        bus.reset();
        demo.reset();
        server.reset();
        // Qt Test runs all functions on one object. Without this, waitForEvent with index 0 would
        // find an event of the previous test and return at once.
        seen.clear();
        longTurn.clear();
    }

    void turnWithEveryBlock();
    void stagedDocumentIsRead();
};

// Plays one full turn and compares the answer with a value written out in full, then rates it,
// reopens the conversation from history and looks for it in the session list. The later steps need
// the session and turn ids of the first.
void ChatEndToEndTest::turnWithEveryBlock()
{
    const QString question = "Prepare an SLP against the High Court judgment in RSA 1186/2019.";
    // This waits for the send only. The answer comes over the event stream, hence the waits below.
    QCoro::waitFor(store->send(question));
    // No conversation was opened before, so the store must have obtained this id while sending.
    QVERIFY(store->sessionID());
    const QString session = *store->sessionID();
    QVERIFY(waitForEvent("mattersShouldRefresh", 0));  // the turn's last event
    // Having seen the last event is not enough: the messages are read only when no flush is
    // pending, or the final text could still be outstanding.
    QVERIFY(QTest::qWaitFor([&] { return !internals(*store).flushScheduled(); }, 5000));

    const QList<ChatMessage> messages = store->messages();
    // One question and one answer: tool calls, files, questions and verification all land in the
    // same assistant message.
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages[0].content, question);
    QCOMPARE(messages[0].role, MessageRole::user);
    QVERIFY(!messages[0].sessionID);

    const ChatMessage &m = messages[1];
    QVERIFY(m.turnID);
    const QString turn = *m.turnID;
    // The delegate run has its own scope made from the turn id: turn "t1" gives
    // "caseresearch::t1". Its tool call carries this scope as turnID, where the answer's own calls
    // carry the turn.
    const QString scope = "caseresearch::" + turn;
    // The sizes are checked first because the expected value below indexes these lists, and
    // QCOMPARE leaves the function on a mismatch.
    QCOMPARE(m.toolCalls.size(), 4);
    QCOMPARE(m.delegateRuns.size(), 1);
    QCOMPARE(m.delegateRuns[0].toolCalls.size(), 1);
    // Takes the id from the actual call, as it is not known beforehand, and fixes the rest. For
    // "share_document" the raw name is "legal__share_document".
    const auto call = [&](const ToolCall &actual, const QString &name, const QString &owner) {
        return ToolCall{.id = actual.id,
                        .name = name,
                        .rawName = "legal__" + name,
                        .status = ToolStatus::completed,
                        .turnID = owner};
    };
    // Only values that cannot be known beforehand, such as id and createdAt, are copied from the
    // actual message. Fields left out keep their defaults, so the answer must not carry a rating,
    // for instance.
    const ChatMessage expected{
        .id = m.id,
        .role = MessageRole::assistant,
        .content =
            "The draft SLP is ready above. It raises two questions of law under Article 136, relying on the "
            "bar on reappreciating evidence in a second appeal under Section 100 CPC.",
        .turnID = turn,
        .sessionID = session,
        .createdAt = m.createdAt,
        .isStreaming = false,
        .thinking = {"The client lost a second appeal in a partition suit before the Karnataka High Court. A special "
                     "leave petition under Article 136 lies within 90 days of the judgment. The grounds: the High "
                     "Court reappreciated evidence on ouster, which Section 100 CPC does not allow."},
        .toolCalls = {call(m.toolCalls[0], "get_judgment_details", turn),
                      call(m.toolCalls[1], "trigger_case_research", turn),  // background, completed on return
                      call(m.toolCalls[2], "share_document", turn), call(m.toolCalls[3], "present_as_artifact", turn)},
        .artifacts = {ArtifactRef{
            .id = "demo-slp-1",
            .title = "SLP (Civil) against RSA 1186/2019",
            .kind = "markdown",
            .url = "https://files.corvanta.demo/slp-1.pdf",
            .turnID = turn,
            .fullContent =
                "# IN THE SUPREME COURT OF INDIA\n\n**CIVIL APPELLATE JURISDICTION**\n\nSpecial Leave "
                "Petition (Civil) No. ____ of 2025\n\n## Questions of law\n\n1. Whether the High Court could "
                "reverse concurrent findings of fact on ouster in a second appeal under Section 100 CPC.\n2. "
                "Whether Article 110 of the Limitation Act, 1963 was misapplied.",
            .pdfURL = "https://files.corvanta.demo/slp-1.pdf",
            .docxURL = "https://files.corvanta.demo/slp-1.docx",
            .verificationStatus = "pending",
        }},
        .clarifyingQuestions =
            ClarifyingQuestionsBundle{
                .questions = {{"q1",
                               "Was the SLP filed within 90 days?",
                               "single_select",
                               {"Yes", "No, condonation is needed"},
                               false},
                              {"q2",
                               "Which interim reliefs?",
                               "multi_select",
                               {"Stay of the decree", "Status quo on possession"},
                               true}},
                .context = "Two details before I settle the prayer.",
            },
        .verification =
            VerificationRun{
                .verificationId = "demo-verify-2",
                .parentTurnId = turn,
                .status = "passed",
                .intentVerdict = "pass",
                .sourceVerdict = "warn",
                .overallVerdict = "pass",
                .passes = {{"intent", "pass",
                            "The petition challenges the judgment the user named and frames questions of law."},
                           {"source", "warn", "One High Court citation could not be matched to a reported judgment."}},
            },
        .delegateRuns = {DelegateRun{
            .id = scope,
            .parentTurnID = turn,
            .label = "Case law: reversing concurrent findings in a second appeal",
            .status = ToolStatus::completed,
            .thinking = "Looking for Supreme Court rulings on the limits of Section 100 CPC when both courts below "
                        "found an ouster.",
            .toolCalls = {call(m.delegateRuns[0].toolCalls[0], "unified_judgment_search", scope)},
        }},
        .sharedFiles = {SharedFile{.id = 4107,
                                   .filename = "KHC_RSA_1186_2019_judgment.pdf",
                                   .url = "https://files.corvanta.demo/KHC_RSA_1186_2019_judgment.pdf",
                                   .fileSizeBytes = 184320,
                                   .fileType = "pdf",
                                   .turnID = turn}},
    };
    // The large parts are compared one by one first, so that a failure names the part that
    // differs. The comparison of whole messages at the end covers the remaining fields.
    QCOMPARE(m.toolCalls, expected.toolCalls);
    QCOMPARE(m.delegateRuns, expected.delegateRuns);
    QCOMPARE(m.verification, expected.verification);
    QCOMPARE(m.artifacts, expected.artifacts);
    QCOMPARE(m.sharedFiles, expected.sharedFiles);
    QCOMPARE(m.clarifyingQuestions, expected.clarifyingQuestions);
    QCOMPARE(m.thinking, expected.thinking);
    QCOMPARE(m.content, expected.content);
    QVERIFY(m == expected);

    // The end of the turn must leave nothing behind: no busy state, no error and no start time.
    QVERIFY(!store->isBusy());
    QVERIFY(!store->isWorking());
    QVERIFY(!store->lastError());
    QVERIFY(internals(*store).workflowStartTimes().isEmpty());
    QVERIFY(longTurn.isEmpty());

    // The answer is rated, and the conversation reopens from the stored history.
    QCoro::waitFor(store->rate(turn, QString("up")));
    QSignalSpy loaded(store.get(), &ActiveChatStore::messagesChanged);
    store->openSession(session);
    QVERIFY(QTest::qWaitFor([&] { return store->messages().size() >= 2; }, 10000));
    const QList<ChatMessage> reopened = store->messages();
    QCOMPARE(reopened[0].content, question);
    QCOMPARE(reopened[1].content, expected.content);
    QCOMPARE(reopened[1].rating, QString("up"));
    // The file sits on the text answer and the artifact on the questions row, because history
    // folds the two by different rules.
    QCOMPARE(reopened[1].sharedFiles.size(), 1);
    QCOMPARE(reopened[1].sharedFiles[0].id, qint64(4107));
    // The live turn made two messages, but history gives three: its clarifying questions come back
    // as a row of their own.
    QCOMPARE(reopened.size(), 3);
    QCOMPARE(reopened[2].contentType, QString("clarifying_questions"));
    QCOMPARE(reopened[2].clarifyingQuestions->questions.size(), 2);
    QCOMPARE(reopened[2].artifacts.size(), 1);  // the latest answer of its turn
    QCOMPARE(reopened[2].artifacts[0].id, QString("demo-slp-1"));

    // The conversation is listed on the board.
    SessionListStore sessions(&server->api);
    QCoro::waitFor(sessions.refresh());
    QVERIFY(!sessions.lastError());
    // Searches the whole list, so other sessions of the account and their order do not matter. The
    // chat was started outside a matter and must be listed without one.
    QVERIFY(std::any_of(sessions.sessions().cbegin(), sessions.sessions().cend(),
                        [&](const ChatSession &s) { return s.id == session && !s.matterId; }));
}

// Stages a file in a new chat without sending a message. The text expected on the chip comes from
// the demo's script, as the few bytes written here name no parties or clauses.
void ChatEndToEndTest::stagedDocumentIsRead()
{
    // Removes the file with the directory when the test ends, so it must outlive the staging.
    QTemporaryDir dir;
    QFile file(dir.filePath("sale_deed_2021.pdf"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4 sale deed");
    // Closing flushes the bytes to disk before the store opens the file by its path.
    file.close();

    QCoro::waitFor(store->stageFiles({QUrl::fromLocalFile(file.fileName())}));
    // Staging alone must give the chat a session id, although nothing was sent.
    QVERIFY(store->sessionID());
    QVERIFY(waitForEvent("documentReady", 0));
    QVERIFY(QTest::qWaitFor([&] { return !internals(*store).flushScheduled(); }, 5000));
    QCOMPARE(store->intakeChips().size(), 1);
    const IntakeChip chip = store->intakeChips()[0];
    QCOMPARE(chip.statusText(), QString::fromUtf8("Read · sale deed · 2 parties"));
    QCOMPARE(chip.readingReasoning,
             QString("Reading sale_deed_2021.pdf: identifying the instrument and its parties. Recitals, schedule of "
                     "property and execution clauses found."));
    QVERIFY(chip.documentID);
}

// Runs on QCoreApplication: no display is needed, yet there is an event loop for the waits.
QTEST_GUILESS_MAIN(ChatEndToEndTest)
#include "tst_chatendtoend.moc"
