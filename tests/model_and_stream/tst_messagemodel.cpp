/*
 * Checks the value types of a chat conversation: the status line of an upload chip, the reading of
 * raw text into role and tool status, equality, and access to members through Qt's meta-object
 * system. A function ending in _data fills a table, and Qt Test then runs the function of the same
 * name once for each row. The message tests start from fullMessage(), which builds its result from
 * constants, so two calls compare equal until a test changes one of them. The tests share no
 * state, so each can run alone.
 */
#include "chatmessage.h"
#include "varoevent.h"

#include <QTest>
#include <QTimeZone>

#include <functional>

// Qt Test finds its tests through the private slots, so a new test has to be declared here to run
// at all.
class MessageModelTest : public QObject {
    Q_OBJECT
private slots:
    void intakeStatusText_data();
    void intakeStatusText();
    void messageRoleFromRaw_data();
    void messageRoleFromRaw();
    void toolStatusFromRaw_data();
    void toolStatusFromRaw();
    void messageEqualityCoversEveryField();
    void equalityIsDeep();
    void datesCompareByInstant();
    void eventEquality();
    void gadgetProperties();
};

void MessageModelTest::intakeStatusText_data()
{
    // Optional members travel through the table as sentinels. A null text and -100 leave the
    // member unset, so an empty text, zero and other negative counts remain usable as real values.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("documentType");  // null: absent
    QTest::addColumn<qint64>("partyCount");     // -100: absent
    QTest::addColumn<QString>("expected");

    const int uploading = int(IntakeChip::Status::uploading), reading = int(IntakeChip::Status::reading),
              ready = int(IntakeChip::Status::ready), failed = int(IntakeChip::Status::failed);
    // The type and party count are set here and in the "failed" row, yet must not appear, since
    // only a ready chip shows them.
    QTest::newRow("uploading") << uploading << QString("sale_deed") << qint64(2) << QString::fromUtf8("Uploading…");
    QTest::newRow("reading") << reading << QString() << qint64(-100) << QString::fromUtf8("Reading…");
    QTest::newRow("failed") << failed << QString("lease") << qint64(3) << QString("Failed");
    QTest::newRow("ready bare") << ready << QString() << qint64(-100) << QString("Read");
    // Parts are joined with a middle dot, and the underscore in sale_deed turns into a space.
    QTest::newRow("ready type and parties")
        << ready << QString("sale_deed") << qint64(2) << QString::fromUtf8("Read · sale deed · 2 parties");
    // A count of 1 takes the singular, and an absent type leaves no stray separator behind.
    QTest::newRow("ready one party") << ready << QString() << qint64(1) << QString::fromUtf8("Read · 1 party");
    // An empty type and a count of zero are set but add nothing, so the text is the same as for
    // the bare row.
    QTest::newRow("ready empty type, no parties") << ready << QString("") << qint64(0) << QString("Read");
    // -2 is not the sentinel, so the count really is set; it is dropped while the type still
    // shows.
    QTest::newRow("ready negative parties")
        << ready << QString("will") << qint64(-2) << QString::fromUtf8("Read · will");
    // Two underscores in a row give two spaces: they are neither merged nor is the text
    // recapitalised.
    QTest::newRow("ready keeps case, replaces every underscore")
        << ready << QString("Power_of__Attorney") << qint64(12)
        << QString::fromUtf8("Read · Power of  Attorney · 12 parties");
}

void MessageModelTest::intakeStatusText()
{
    QFETCH(int, status);
    QFETCH(QString, documentType);
    QFETCH(qint64, partyCount);
    QFETCH(QString, expected);

    IntakeChip chip{.id = "c1", .filename = "deed.pdf", .status = IntakeChip::Status(status)};
    // isNull() and not isEmpty(): the row with an empty type must set the member to an empty text.
    if (!documentType.isNull())
        chip.documentType = documentType;
    if (partyCount != -100)
        chip.partyCount = partyCount;
    // Both texts are set for every row and occur in no expected value, so the status line must not
    // pick them up, even for a failed or reading chip.
    chip.errorMessage = "the upload was refused";
    chip.readingReasoning = "reading the recitals";
    QCOMPARE(chip.statusText(), expected);
    // Ties the table to the states: the ellipsis, U+2026, ends the text exactly when work is still
    // going on.
    QVERIFY(expected.endsWith(QChar(0x2026)) ==
            (chip.status == IntakeChip::Status::uploading || chip.status == IntakeChip::Status::reading));
}

void MessageModelTest::messageRoleFromRaw_data()
{
    QTest::addColumn<QString>("raw");
    // The test reads -1 as "no value" through expected >= 0, so this works only while the
    // enumerators are not negative.
    QTest::addColumn<int>("expected");  // -1: none
    QTest::newRow("user") << "user" << int(MessageRole::user);
    QTest::newRow("assistant") << "assistant" << int(MessageRole::assistant);
    QTest::newRow("system") << "system" << int(MessageRole::system);
    QTest::newRow("tool") << "tool" << int(MessageRole::tool);
    // Matching is exact: nothing is folded to lower case, trimmed or given a default role.
    QTest::newRow("letter case") << "User" << -1;
    QTest::newRow("trailing space") << "assistant " << -1;
    QTest::newRow("empty") << "" << -1;
}

void MessageModelTest::messageRoleFromRaw()
{
    QFETCH(QString, raw);
    QFETCH(int, expected);
    // The leading :: selects the free function; without it the name would find this test method,
    // which takes no argument.
    const auto role = ::messageRoleFromRaw(raw);
    QCOMPARE(role.has_value(), expected >= 0);
    if (role) {
        QCOMPARE(int(*role), expected);
        // The way back must give the same text, so the two conversions cannot drift apart.
        QCOMPARE(rawValue(*role), raw);
    }
}

void MessageModelTest::toolStatusFromRaw_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<int>("expected");  // -1: none
    QTest::newRow("running") << "running" << int(ToolStatus::running);
    QTest::newRow("completed") << "completed" << int(ToolStatus::completed);
    QTest::newRow("failed") << "failed" << int(ToolStatus::failed);
    QTest::newRow("background") << "background" << int(ToolStatus::background);
    QTest::newRow("capitalised") << "Running" << -1;
    // One letter short of "completed", so a match on the beginning of a name would be caught.
    QTest::newRow("complete") << "complete" << -1;
    QTest::newRow("empty") << "" << -1;
}

void MessageModelTest::toolStatusFromRaw()
{
    QFETCH(QString, raw);
    QFETCH(int, expected);
    const auto status = ::toolStatusFromRaw(raw);
    QCOMPARE(status.has_value(), expected >= 0);
    if (status) {
        QCOMPARE(int(*status), expected);
        QCOMPARE(rawValue(*status), raw);
    }
}

namespace {

// Uses no clock and no generated id, so each call gives an equal message. The optionals are set
// and the lists filled because tests below dereference them and index element 0 without checking.
ChatMessage fullMessage()
{
    ChatMessage m;
    m.id = "m1";
    m.role = MessageRole::assistant;
    m.content = "Answer";
    m.turnID = "t1";
    m.sessionID = "s1";
    m.contentType = "artifact";
    m.createdAt = QDateTime(QDate(2024, 5, 1), QTime(10, 0), QTimeZone::utc());
    m.costUSD = 0.25;
    m.agentType = "varo";
    m.isStreaming = true;
    m.thinking = {"first", "second"};
    // These positional initialisers follow the declaration order of the members; a member inserted
    // in the middle shifts the values after it.
    m.toolCalls = {ToolCall{"tc1", "search_web", "x__search_web", ToolStatus::running, "t1"}};
    m.artifacts = {ArtifactRef{.id = "a1", .title = "Opinion", .kind = "markdown", .pdfURL = "https://x/a.pdf"}};
    m.clarifyingQuestions = ClarifyingQuestionsBundle{
        {ClarifyingQuestion{"q1", "Which court?", "single_select", {"High Court", "Supreme Court"}, true}},
        "Before I answer",
        false};
    m.rating = "up";
    m.liveProgress = "Reading";
    m.verification = VerificationRun{"v1", "t1", "verifying", {}, {}, {}, {VerificationPass{"intent", "ok", "fine"}}};
    m.delegateRuns = {DelegateRun{"caseresearch::1",
                                  "t1",
                                  "Case law",
                                  ToolStatus::running,
                                  "thinking",
                                  {ToolCall{"tc2", "read_judgment", "read_judgment", ToolStatus::completed, {}}}}};
    m.sharedFiles = {SharedFile{7, "deed.pdf", "https://x/deed.pdf", 2048, "pdf", "t1"}};
    return m;
}

}  // namespace

// Each entry changes one member of a fresh copy. A member added to ChatMessage needs an entry
// here, or an operator== that forgets it would go unnoticed.
void MessageModelTest::messageEqualityCoversEveryField()
{
    const ChatMessage base = fullMessage();
    QCOMPARE(base, fullMessage());

    const QList<std::pair<const char *, std::function<void(ChatMessage &)>>> changes{
        {"id", [](ChatMessage &m) { m.id = "m2"; }},
        {"role", [](ChatMessage &m) { m.role = MessageRole::user; }},
        {"content", [](ChatMessage &m) { m.content += "!"; }},
        {"turnID", [](ChatMessage &m) { m.turnID.reset(); }},
        {"sessionID", [](ChatMessage &m) { m.sessionID = "s2"; }},
        {"contentType", [](ChatMessage &m) { m.contentType.reset(); }},
        {"createdAt", [](ChatMessage &m) { m.createdAt = m.createdAt.addMSecs(1); }},
        {"costUSD", [](ChatMessage &m) { m.costUSD = 0.5; }},
        {"agentType", [](ChatMessage &m) { m.agentType = ""; }},
        {"isStreaming", [](ChatMessage &m) { m.isStreaming = false; }},
        {"thinking", [](ChatMessage &m) { m.thinking.append("third"); }},
        {"toolCalls", [](ChatMessage &m) { m.toolCalls.clear(); }},
        {"artifacts", [](ChatMessage &m) { m.artifacts[0].verificationStatus = "passed"; }},
        {"clarifyingQuestions", [](ChatMessage &m) { m.clarifyingQuestions->questions[0].allowOther = false; }},
        {"rating", [](ChatMessage &m) { m.rating = "down"; }},
        {"liveProgress", [](ChatMessage &m) { m.liveProgress.reset(); }},
        {"verification", [](ChatMessage &m) { m.verification->passes[0].reportText = "changed"; }},
        {"delegateRuns", [](ChatMessage &m) { m.delegateRuns[0].toolCalls[0].turnID = "caseresearch::1"; }},
        {"sharedFiles", [](ChatMessage &m) { m.sharedFiles[0].turnID.reset(); }},
    };
    for (const auto &[field, change] : changes) {
        ChatMessage copy = base;
        // Qt containers share their data until one side writes, so a change deep inside the copy
        // has to detach it from base first.
        change(copy);
        QVERIFY2(!(copy == base), field);
        QCOMPARE(base, fullMessage());  // the copy is independent
    }
}

// Differences are placed inside nested records. Resetting b to a before each change leaves just
// one difference to detect.
void MessageModelTest::equalityIsDeep()
{
    ChatMessage a = fullMessage(), b = fullMessage();
    b.toolCalls[0].status = ToolStatus::completed;
    QVERIFY(a != b);

    b = a;
    b.clarifyingQuestions->dismissed = true;
    QVERIFY(a != b);

    b = a;
    b.delegateRuns[0].thinking += "…";
    QVERIFY(a != b);

    b = a;
    b.verification->passes.append(VerificationPass{"source", "ok", ""});
    QVERIFY(a != b);

    IntakeChip c1{.id = "c", .filename = "f", .status = IntakeChip::Status::reading};
    IntakeChip c2 = c1;
    c2.readingReasoning = "reading";
    QVERIFY(c1 != c2);
    c2 = c1;
    // An error message that is set but empty differs from none at all.
    c2.errorMessage = "";
    QVERIFY(c1 != c2);

    ClarifyingQuestionResponse r1{"q1", {"A"}, {}}, r2{"q1", {"A"}, QString()};
    QVERIFY(r1 != r2);  // an empty answer is not an absent one
}

void MessageModelTest::datesCompareByInstant()
{
    ChatMessage a = fullMessage(), b = fullMessage();
    // 10:00 UTC becomes 15:30 in India: another wall clock time, the same instant, hence equal.
    b.createdAt = a.createdAt.toTimeZone(QTimeZone("Asia/Kolkata"));
    QCOMPARE(a, b);
}

void MessageModelTest::eventEquality()
{
    const ToolEvent tool{"trigger_deep_research", "x__trigger_deep_research", ToolPhase::end, ToolStatus::background,
                         true};
    ToolEvent other = tool;
    QCOMPARE(other, tool);
    other.isBackground = false;
    QVERIFY(other != tool);

    const VerificationEvent absent = verification::Completed{"v1", "pass", std::nullopt, "ok"};
    const VerificationEvent empty = verification::Completed{"v1", "pass", QString(""), "ok"};
    QVERIFY(absent != empty);
    // The extra parentheses keep the preprocessor from splitting the macro argument at the commas
    // inside the braces.
    QVERIFY(absent == (VerificationEvent{verification::Completed{"v1", "pass", std::nullopt, "ok"}}));
    // Both hold "v", so only the kind of event tells them apart.
    QVERIFY(VerificationEvent{verification::FailedMaxRetries{"v"}} != VerificationEvent{verification::Crashed{"v"}});
    QCOMPARE(caseName(absent), QString("completed"));

    const OviaTip tip{"id", "text", "Try a skill", "Draft a notice", QDateTime::currentDateTimeUtc()};
    OviaTip tip2 = tip;
    QCOMPARE(tip2, tip);
    tip2.prompt.reset();
    QVERIFY(tip2 != tip);

    QCOMPARE(caseName(VaroEvent{varo::ReferralsShouldRefresh{}}), QString("referralsShouldRefresh"));
    QCOMPARE(caseName(VaroEvent{varo::OviaTip{tip}}), QString("oviaTip"));
}

void MessageModelTest::gadgetProperties()
{
    // What QML will read of a message through QVariant.
    const ChatMessage m = fullMessage();
    const QMetaObject &meta = ChatMessage::staticMetaObject;
    // Looks the property up by name at run time, as QML does; an unknown name yields an invalid
    // QVariant.
    auto read = [&](const char *name) { return meta.property(meta.indexOfProperty(name)).readOnGadget(&m); };
    QCOMPARE(read("role").toString(), QString("assistant"));
    QCOMPARE(read("content").toString(), QString("Answer"));
    QCOMPARE(read("turnID").toString(), QString("t1"));
    // An unset optional must read as an invalid QVariant, which QML sees as undefined, and not as
    // an empty text.
    ChatMessage bare;
    QVERIFY(!meta.property(meta.indexOfProperty("rating")).readOnGadget(&bare).isValid());

    const IntakeChip chip{.id = "c", .filename = "f", .status = IntakeChip::Status::ready, .partyCount = 1};
    const QMetaObject &chipMeta = IntakeChip::staticMetaObject;
    QCOMPARE(chipMeta.property(chipMeta.indexOfProperty("statusText")).readOnGadget(&chip).toString(),
             QString::fromUtf8("Read · 1 party"));
}

// Creates a QCoreApplication only, so no display is needed. The .moc include below is required
// because the Q_OBJECT class lives in a .cpp file.
QTEST_GUILESS_MAIN(MessageModelTest)
#include "tst_messagemodel.moc"
