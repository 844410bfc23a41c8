// Verification runs, delegated runs and shared files, as whole streams through
// the transformer into the chat store.
#include "chatfixture.h"

using chattest::Fixture;

namespace {

const QString kSession = QStringLiteral("sess-slp");
const QString kTurn = QStringLiteral("turn-5");
// verifyData puts this id into its payloads. A test that needs a second run spells out another id,
// as secondStartReplacesTheRun does with ver-2.
const QString kVerify = QStringLiteral("ver-1");

// Binds the fixture and the session, so a feed line names only the event type, the payload and,
// where it differs, the turn. It keeps a reference, so the Fixture must outlive it. Events of a
// side run pass their own scope, such as "verify::ver-1", in place of the default turn.
struct Stream {
    Fixture &f;
    void operator()(const QString &type, const QJsonObject &data, const std::optional<QString> &turn = kTurn)
    {
        f.feed(type, data, turn, kSession);
    }
};

// Builds a payload around the shared verification id. The extra keys go in after it, so a
// verification_id among them would replace kVerify.
QJsonObject verifyData(const QJsonObject &extra = {})
{
    QJsonObject data{{"verification_id", kVerify}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        data.insert(it.key(), it.value());
    return data;
}

}  // namespace

// Qt Test runs the private slots as tests and pairs a slot ending in _data with the test of the
// same name, so the two have to be renamed together.
class ChatSideWorkTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so no row
    // starts with settings left by the one before.
    void init() { testenv::resetConfig(); }

    void verificationRun();
    void overallVerdict_data();
    void overallVerdict();
    void verificationEndsWithoutVerdict_data();
    void verificationEndsWithoutVerdict();
    void verificationOfUnknownIdOnlyEndsBusy();
    void secondStartReplacesTheRun();
    void delegatedRun();
    void delegatedThinkingKeepsLast4000Characters();
    void delegateEventsOfUnknownScopeAreIgnored();
    void sharedFilesAreDeduplicated();
    void sharedFilePlacement();
};

// Follows one run from its start to a passed verdict. The run's events travel under their own turn
// id; the parent_turn_id of the start event ties them to the message of turn-5, where the results
// are read.
void ChatSideWorkTest::verificationRun()
{
    Fixture f;
    f.store->setSessionID(kSession);
    Stream feed{f};
    feed("message", {{"content", "The draft SLP is attached."}});
    // The status "pending" is a control value: it is read again at the end, after the run has
    // passed, to show that the run keeps its own status apart from the artifact's.
    feed("artifact_ready", {{"artifact_id", "art-9"}, {"title", "SLP (Civil)"}, {"verification_status", "pending"}});
    const QString verifyTurn = "verify::" + kVerify;

    feed("verification_workflow_start", verifyData({{"parent_turn_id", kTurn}}), verifyTurn);
    QVERIFY(f.store->isBusy());
    QCOMPARE(f.store->messages()[0].liveProgress, QString::fromUtf8("Verifying artifact…"));
    QCOMPARE(f.store->messages()[0].verification->status, QString("verifying"));
    // A copy taken now (as a view holds one) keeps the run as it was.
    const ChatMessage copy = f.store->messages()[0];

    feed("verification_pass_start", verifyData({{"pass_type", "intent"}}), verifyTurn);
    QCOMPARE(f.store->messages()[0].liveProgress, QString::fromUtf8("Verifying artifact — intent pass…"));
    feed("verification_pass_complete",
         verifyData({{"pass_type", "intent"}, {"verdict", "PASS"}, {"report_text", "Matches the relief sought."}}),
         verifyTurn);
    // The stored run now has one pass while the copy taken earlier still has none. A store that
    // wrote into data shared with its copies would show the pass in both and fail here.
    QCOMPARE(f.store->messages()[0].verification->passes.size(), 1);
    QCOMPARE(copy.verification->passes.size(), 0);
    QCOMPARE(copy.verification->status, QString("verifying"));
    // An empty pass type has to give the general line again, not the line for a named pass with a
    // gap where the name belongs.
    feed("verification_pass_start", verifyData({{"pass_type", ""}}), verifyTurn);
    QCOMPARE(f.store->messages()[0].liveProgress, QString::fromUtf8("Verifying artifact…"));
    feed("verification_pass_complete",
         verifyData({{"pass_type", "source"}, {"verdict", "WARN"}, {"report_text", "One citation is unreported."}}),
         verifyTurn);
    // This pass differs from the first one only by its capital letter and carries FAIL. If pass
    // types were compared without regard to case, it would overwrite the PASS of the intent pass.
    // It brings no report text, so an empty string is expected in its entry.
    feed("verification_pass_complete", verifyData({{"pass_type", "Intent"}, {"verdict", "FAIL"}}), verifyTurn);
    // The completion names a source verdict but no intent verdict, so the two fields reach the
    // final run by different ways. The lower-case "pass" sets the status to "passed", while
    // overallVerdict keeps the text as it was sent.
    feed("verification_workflow_complete", verifyData({{"overall_verdict", "pass"}, {"source_verdict", "WARN"}}),
         verifyTurn);

    const ChatMessage m = f.store->message(0);
    const VerificationRun expected{
        .verificationId = kVerify,
        .parentTurnId = kTurn,
        .status = "passed",
        .intentVerdict = "PASS",  // kept from the intent pass
        .sourceVerdict = "WARN",
        .overallVerdict = "pass",
        .passes = {{"intent", "PASS", "Matches the relief sought."},
                   {"source", "WARN", "One citation is unreported."},
                   {"Intent", "FAIL", ""}},  // another letter case sets no verdict
    };
    QCOMPARE(m.verification, expected);
    QVERIFY(!m.liveProgress);
    QVERIFY(!f.store->isBusy());
    QCOMPARE(m.content, QString("The draft SLP is attached."));
    QCOMPARE(m.artifacts[0].verificationStatus, QString("pending"));  // verification never rewrites it
    // The link from the verification id to its parent turn is still there after the run has ended.
    QCOMPARE(internals(*f.store).verificationParents().value(kVerify), kTurn);
}

// Each row pairs an overall verdict with the status it must give. Letter case is ignored, other
// differences are not, and whatever is not a pass counts as failed.
void ChatSideWorkTest::overallVerdict_data()
{
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<QString>("status");
    QTest::newRow("pass") << "pass"
                          << "passed";
    QTest::newRow("Pass") << "Pass"
                          << "passed";
    QTest::newRow("PASS") << "PASS"
                          << "passed";
    // Full upper-casing turns ß into SS, so "paß" becomes "PASS". Comparing character by character
    // without regard to case would set three characters against four and fail this row.
    QTest::newRow("full case mapping") << QString::fromUtf8("paß") << "passed";
    // The verdict is not trimmed before it is compared; trimming would turn this row into a pass.
    QTest::newRow("trailing space") << "PASS "
                                    << "failed";
    QTest::newRow("WARN") << "WARN"
                          << "failed";
    // An empty verdict still ends the run as failed; the status must not stay at "verifying".
    QTest::newRow("empty") << ""
                           << "failed";
}

// No message exists before the start event, so the start itself has to make the one that holds the
// run. The events use the turn "verify::1" while the payload says "ver-1", so the run can't be
// found by taking the id out of the turn.
void ChatSideWorkTest::overallVerdict()
{
    QFETCH(QString, verdict);
    QFETCH(QString, status);
    Fixture f;
    f.store->setSessionID(kSession);
    Stream feed{f};
    feed("verification_workflow_start", verifyData({{"parent_turn_id", kTurn}}), "verify::1");
    feed("verification_pass_complete", verifyData({{"pass_type", "intent"}, {"verdict", "X"}}), "verify::1");
    feed("verification_workflow_complete", verifyData({{"overall_verdict", verdict}, {"intent_verdict", "Y"}}),
         "verify::1");
    const VerificationRun run = *f.store->messages()[0].verification;
    QCOMPARE(run.status, status);
    QCOMPARE(run.intentVerdict, QString("Y"));  // a verdict in the completion wins
}

// Neither event carries a verdict, so the final status follows from the event type alone.
void ChatSideWorkTest::verificationEndsWithoutVerdict_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("status");
    QTest::newRow("failed after retries") << "verification_failed_max_retries"
                                          << "unverified";
    QTest::newRow("crashed") << "verification_failed"
                             << "crashed";
}

// Ends a run early and checks that what it had gathered, one pass and its PASS verdict, survives
// the end.
void ChatSideWorkTest::verificationEndsWithoutVerdict()
{
    QFETCH(QString, type);
    QFETCH(QString, status);
    Fixture f;
    f.store->setSessionID(kSession);
    Stream feed{f};
    feed("verification_workflow_start", verifyData({{"parent_turn_id", kTurn}}), "verify::1");
    feed("verification_pass_complete", verifyData({{"pass_type", "intent"}, {"verdict", "PASS"}}), "verify::1");
    // This delta waits in the buffer, and the test never calls settle. The content can only be
    // there below if the closing event commits the buffer itself.
    feed("message", {{"content", "tail"}, {"delta", true}});
    feed(type, verifyData(), "verify::1");
    const ChatMessage m = f.store->message(0);
    QCOMPARE(m.verification->status, status);
    QCOMPARE(m.verification->intentVerdict, QString("PASS"));
    QCOMPARE(m.verification->passes.size(), 1);
    QCOMPARE(m.content, QString("tail"));  // committed before the end
    QVERIFY(!m.liveProgress);
    QVERIFY(!f.store->isBusy());
}

// No start event is fed, so the store has no parent turn for this id. The three later events must
// leave the messages as they are and must not create one for "verify::x".
void ChatSideWorkTest::verificationOfUnknownIdOnlyEndsBusy()
{
    Fixture f;
    f.store->setSessionID(kSession);
    Stream feed{f};
    feed("message", {{"content", "Answer"}});
    // Busy is set by hand because no workflow was started; without it the last check would hold
    // from the beginning and prove nothing.
    f.store->setIsBusy(true);
    const QList<ChatMessage> before = f.store->messages();
    feed("verification_workflow_complete", verifyData({{"overall_verdict", "PASS"}}), "verify::x");
    feed("verification_pass_start", verifyData({{"pass_type", "source"}}), "verify::x");
    feed("verification_failed", verifyData(), "verify::x");
    COMPARE_MESSAGES(f.store->messages(), before);
    QVERIFY(!f.store->isBusy());
}

// The first run is taken to its end with a pass, a source verdict and a FAIL, so anything carried
// over into the second run would show in the comparison.
void ChatSideWorkTest::secondStartReplacesTheRun()
{
    Fixture f;
    f.store->setSessionID(kSession);
    Stream feed{f};
    feed("verification_workflow_start", verifyData({{"parent_turn_id", kTurn}}), "verify::1");
    feed("verification_pass_complete", verifyData({{"pass_type", "source"}, {"verdict", "PASS"}}), "verify::1");
    feed("verification_workflow_complete", verifyData({{"overall_verdict", "FAIL"}}), "verify::1");
    // The object is written out because verifyData would fill in ver-1. The parent turn is the
    // same, so the new run takes the place of the old one on the same message.
    feed("verification_workflow_start", QJsonObject{{"verification_id", "ver-2"}, {"parent_turn_id", kTurn}},
         "verify::2");
    // The fields not named here take their defaults: no passes and no verdicts, although the first
    // run had both.
    const VerificationRun expected{.verificationId = "ver-2", .parentTurnId = kTurn, .status = "verifying"};
    QCOMPARE(f.store->messages()[0].verification, expected);
    QCOMPARE(f.store->messages().size(), 1);
}

// Runs a delegated workflow inside a turn and checks where each event lands: thinking and tools in
// the delegate run, only the triggering tool in the message itself. It then checks which flags
// stay set until the turn's own workflow ends.
void ChatSideWorkTest::delegatedRun()
{
    Fixture f;
    f.store->setSessionID(kSession);
    Stream feed{f};
    // The delegate's events carry this scope where a turn id normally stands. It becomes the id of
    // the run and the turnID of the run's tool calls.
    const QString scope = "caseresearch::" + kTurn + "::1";
    const QString tool = "mcp__legal__unified_judgment_search";

    feed("workflow_start", {});
    // This call belongs to the turn, not to the delegate. It never gets a tool_end here, and it is
    // what keeps background research pending after workflow_complete.
    feed("tool_start", {{"tool_name", "trigger_case_research"}});
    feed("delegate_workflow_start", {{"parent_turn_id", kTurn}, {"label", "Case law on anticipatory bail"}}, scope);
    QVERIFY(f.store->hasRunningDelegates());
    feed("thinking", {{"message", "Reading Sushila Aggarwal"}, {"delta", true}}, scope);
    feed("thinking", {{"message", " (2020) 5 SCC 1."}, {"delta", true}}, scope);
    feed("message", {{"content", "never shown"}}, scope);  // a delegated run's own answer is not the turn's
    feed("progress", {{"message", "never shown"}}, scope);
    feed("tool_start", {{"tool_name", tool}}, scope);
    feed("tool_end", {{"tool_name", tool}}, scope);
    feed("tool_start", {{"tool_name", "read_judgment"}}, scope);
    // The status "error" makes the row failed. The tool_end above has no status, and its effect is
    // hidden by the restart on the next line.
    feed("tool_end", {{"tool_name", "read_judgment"}, {"status", "error"}}, scope);
    feed("tool_start", {{"tool_name", tool}}, scope);  // the same tool again: the same row
    // Commits the first two thinking deltas, so the next one is alone in the buffer when the run
    // completes. The expected text ends in " Done.", so the completion has to flush that buffer.
    QVERIFY(f.settle());
    feed("thinking", {{"message", " Done."}, {"delta", true}}, scope);
    feed("delegate_workflow_complete", {}, scope);

    const ChatMessage m = f.store->message(0);
    QCOMPARE(m.content, QString());
    QVERIFY(!m.liveProgress);
    QCOMPARE(m.toolCalls.size(), 1);
    QCOMPARE(m.toolCalls[0].name, QString("trigger_case_research"));
    QCOMPARE(m.delegateRuns.size(), 1);
    const DelegateRun &run = m.delegateRuns[0];
    QCOMPARE(run.toolCalls.size(), 2);
    // The ids of the tool calls are copied from the result, since the test can't know them
    // beforehand. The run is completed while its first tool is still running: ending a run leaves
    // its tool rows as they were.
    const DelegateRun expected{
        .id = scope,
        .parentTurnID = kTurn,
        .label = "Case law on anticipatory bail",
        .status = ToolStatus::completed,
        .thinking = "Reading Sushila Aggarwal (2020) 5 SCC 1. Done.",
        .toolCalls = {ToolCall{.id = run.toolCalls[0].id,
                               .name = "unified_judgment_search",
                               .rawName = tool,
                               .status = ToolStatus::running,
                               .turnID = scope},
                      ToolCall{.id = run.toolCalls[1].id,
                               .name = "read_judgment",
                               .rawName = "read_judgment",
                               .status = ToolStatus::failed,
                               .turnID = scope}},
    };
    QCOMPARE(run, expected);
    // The end of the delegate sets delegateResolving, which covers the time until the turn has
    // used the result. The turn's own workflow_complete below clears it again.
    QVERIFY(f.store->delegateResolving());
    QVERIFY(!f.store->hasRunningDelegates());
    QVERIFY(f.store->isWorking());
    feed("workflow_complete", {});
    QVERIFY(!f.store->delegateResolving());
    QVERIFY(f.store->pendingBackgroundResearch());  // the case research tool still counts

    // A start for the same scope sets the run running again and keeps what it shows.
    feed("delegate_workflow_start", {{"parent_turn_id", kTurn}, {"label", "Renamed"}}, scope);
    QCOMPARE(f.store->messages()[0].delegateRuns.size(), 1);
    QCOMPARE(f.store->messages()[0].delegateRuns[0].label, QString("Case law on anticipatory bail"));
    QCOMPARE(f.store->messages()[0].delegateRuns[0].status, ToolStatus::running);
}

// The cap counts characters as the user sees them, not QChars, and it holds both for a whole text
// and for deltas added to one that is already full.
void ChatSideWorkTest::delegatedThinkingKeepsLast4000Characters()
{
    Fixture f;
    f.store->setSessionID(kSession);
    Stream feed{f};
    const QString scope = "opinion::" + kTurn;
    feed("delegate_workflow_start", {{"parent_turn_id", kTurn}, {"label", "Opinion"}}, scope);

    // Characters as the user sees them: "é" written as e + combining acute is one.
    const QString accented = QString::fromUtf8("e\u0301");
    // Makes 1000 plain and then 4000 accented characters, which is 5000 characters but 9000
    // QChars. Keeping the last 4000 characters drops exactly the plain ones; a cut at 4000 QChars
    // would leave only 2000 accented ones.
    QString whole;
    for (int i = 0; i < 5000; ++i)
        whole += i < 1000 ? QStringLiteral("x") : accented;
    feed("thinking", {{"message", whole}}, scope);
    QString expected;
    for (int i = 0; i < 4000; ++i)
        expected += accented;
    QCOMPARE(f.store->messages()[0].delegateRuns[0].thinking, expected);

    // Deltas that bring it past the cap keep the last 4000 of the whole.
    feed("thinking", {{"message", "abc"}, {"delta", true}}, scope);
    feed("thinking", {{"message", "def"}, {"delta", true}}, scope);
    QVERIFY(f.settle());
    const QString thinking = f.store->messages()[0].delegateRuns[0].thinking;
    // Six new characters push out the six oldest. Each of those takes two QChars, hence mid(6 *
    // 2): 3994 accented characters and "abcdef" make 4000 again.
    QCOMPARE(thinking, expected.mid(6 * 2) + "abcdef");

    // A whole text drops the deltas not yet applied.
    feed("thinking", {{"message", "stale"}, {"delta", true}}, scope);
    feed("thinking", {{"message", "Fresh."}}, scope);
    QVERIFY(f.settle());
    QCOMPARE(f.store->messages()[0].delegateRuns[0].thinking, QString("Fresh."));
}

// With an ordinary turn id a tool_start makes a message when there is none. A delegate scope
// without a run must not do so, nor may its thinking reach the answer that is there.
void ChatSideWorkTest::delegateEventsOfUnknownScopeAreIgnored()
{
    Fixture f;
    f.store->setSessionID(kSession);
    Stream feed{f};
    feed("message", {{"content", "Answer"}});
    const QList<ChatMessage> before = f.store->messages();
    feed("tool_start", {{"tool_name", "read_judgment"}}, "slp::unknown");
    feed("thinking", {{"message", "lost"}, {"delta", true}}, "slp::unknown");
    QVERIFY(f.settle());
    COMPARE_MESSAGES(f.store->messages(), before);
    // The buffer is checked as well as the messages: text kept for a run that does not exist would
    // otherwise stay behind unnoticed.
    QVERIFY(internals(*f.store).buffer().delegateThinking.isEmpty());
    feed("delegate_workflow_complete", {}, "slp::unknown");
    QVERIFY(f.store->delegateResolving());  // set even when no run was found
}

// Five announcements leave three files. A file is a duplicate if its url is known or if its
// non-zero id is known, and the first announcement is the one that stays.
void ChatSideWorkTest::sharedFilesAreDeduplicated()
{
    Fixture f;
    f.store->setSessionID(kSession);
    Stream feed{f};
    feed("message", {{"content", "Here are the documents."}});
    const auto share = [&](const QJsonValue &id, const QString &url) {
        // The size is sent as text and expected as the number 2048. No file type is sent, and the
        // expected "bin" shows that it is not worked out from the .pdf name.
        QJsonObject data{{"url", url}, {"filename", "order.pdf"}, {"file_size_bytes", "2048"}};
        // QJsonValue() is null, not undefined, so the third call does send document_id, with the
        // value null. It is expected to be stored as id 0.
        if (!id.isUndefined())
            data.insert("document_id", id);
        feed("document_shared", data);
    };
    share(17, "https://files.example/a");
    share(17, "https://files.example/b");  // same non-zero id
    share(QJsonValue(), "https://files.example/c");
    // The file before this one is stored with id 0 too. Comparing ids here would drop this file as
    // a copy of it.
    share(0, "https://files.example/d");   // id 0: only the url counts
    share(99, "https://files.example/c");  // same url

    const QList<SharedFile> files = f.store->messages()[0].sharedFiles;
    QCOMPARE(files.size(), 3);
    QCOMPARE(files[0], (SharedFile{.id = 17,
                                   .filename = "order.pdf",
                                   .url = "https://files.example/a",
                                   .fileSizeBytes = 2048,
                                   .fileType = "bin",
                                   .turnID = kTurn}));
    QCOMPARE(files[1].url, QString("https://files.example/c"));
    QCOMPARE(files[1].id, qint64(0));
    QCOMPARE(files[2].url, QString("https://files.example/d"));
}

// Tries the three places a file can go: the message of its turn, the last answer if the turn is
// unknown, and a new message if there is none.
void ChatSideWorkTest::sharedFilePlacement()
{
    Fixture f;
    f.store->setSessionID(kSession);
    // Two messages of one turn (the later one wins) and a last answer of another.
    f.store->setMessages({
        ChatMessage{.id = "a1", .role = MessageRole::assistant, .turnID = kTurn},
        ChatMessage{.id = "a2", .role = MessageRole::assistant, .turnID = kTurn},
        ChatMessage{.id = "a3", .role = MessageRole::assistant, .turnID = "turn-6"},
        ChatMessage{.id = "u4", .role = MessageRole::user},
    });
    Stream feed{f};
    feed("document_shared", {{"url", "u1"}, {"filename", "a.pdf"}});
    // No message has this turn, so the file goes to a3, past the user's message at the end of the
    // list. The file keeps the turn id it came with, not that of a3.
    feed("document_shared", {{"url", "u2"}, {"filename", "b.pdf"}}, "turn-unknown");
    QCOMPARE(f.store->messages()[1].sharedFiles.size(), 1);
    QCOMPARE(f.store->messages()[2].sharedFiles.size(), 1);  // the last answer
    QCOMPARE(f.store->messages()[2].sharedFiles[0].turnID, QString("turn-unknown"));

    // With no messages and no turn id, the file gets an assistant message of its own, and that
    // message has no turn id either.
    Fixture empty;
    empty.store->setSessionID(kSession);
    empty.feed("document_shared", {{"url", "u3"}, {"filename", "c.pdf"}}, std::nullopt, kSession);
    QCOMPARE(empty.store->messages().size(), 1);
    QCOMPARE(empty.store->messages()[0].role, MessageRole::assistant);
    QVERIFY(!empty.store->messages()[0].turnID);
    QCOMPARE(empty.store->messages()[0].sharedFiles.size(), 1);
}

// Supplies main with a QCoreApplication, so the tests run without a display. The moc output is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(ChatSideWorkTest)
#include "tst_chatsidework.moc"
