// Staging documents in the composer and following their intake on the stream.
#include "chatfixture.h"

#include <QJsonArray>
#include <QTemporaryDir>

using chattest::Fixture;

namespace {

const QString kSession = QStringLiteral("sess-stage");

// Must outlive the staging run: QTemporaryDir deletes the folder with its files when it is
// destroyed, and the urls would then point at nothing.
struct Files {
    QTemporaryDir dir;
    QList<QUrl> urls;

    explicit Files(const QStringList &names)
    {
        for (const QString &name : names) {
            QFile file(dir.filePath(name));
            if (file.open(QIODevice::WriteOnly))
                file.write("%PDF-1.4 " + name.toUtf8());
            urls.append(QUrl::fromLocalFile(file.fileName()));
        }
    }
};

// The stand-in stages every file under kSession with ids 101, 102, ...
void serveStaging(Fixture &f, int delayMs = 0)
{
    // The counter is shared because the handler outlives this function, and a lambda that is not
    // mutable can still raise a number behind a pointer. The first file gets 101, the second 102,
    // and a new call starts at 101 again.
    auto next = std::make_shared<int>(101);
    f.server.route("POST", "/api/documents/stage", [next, delayMs](const standin::Request &r) {
        const standin::FormPart *file = r.part("file");
        return standin::Reply::json(QJsonDocument(QJsonObject{{"staging_id", (*next)++},
                                                              {"session_id", kSession},
                                                              {"original_filename", file ? file->fileName : ""}}))
            .after(delayMs);
    });
}

// One line per chip in list order, such as "lease.pdf: Reading…", so a single comparison checks
// the count, order, names and states together.
QStringList statusTexts(const Fixture &f)
{
    QStringList out;
    for (const IntakeChip &chip : f.store->intakeChips())
        out.append(chip.filename + ": " + chip.statusText());
    return out;
}

}  // namespace

class ChatIntakeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function, so settings changed by one test do not reach
    // the next.
    void init() { testenv::resetConfig(); }

    void stagingAndIntake();
    void stagingAfterNewChatDoesNotAdopt();
    void failedUpload();
    void stagingInAnOpenConversation();
    void chipLookup();
    void reasoningBlocksAndPieces();
    void removingAChipDropsItsReasoning();
};

void ChatIntakeTest::stagingAndIntake()
{
    Fixture f;
    serveStaging(f);
    const Files files({"sale_deed.pdf", "lease.pdf"});
    // Expected log lines have to be registered before the code that writes them runs. Qt Test also
    // fails the test if one of them does not appear, so these check the logging too.
    QTest::ignoreMessage(QtInfoMsg, "stage: uploading 'sale_deed.pdf' session=nil");
    QTest::ignoreMessage(QtInfoMsg, "stage: uploaded 'sale_deed.pdf' OK doc=101 session=sess-stage");
    QTest::ignoreMessage(QtInfoMsg, "stage: uploading 'lease.pdf' session=sess-stage");
    QTest::ignoreMessage(QtInfoMsg, "intake_started: docIDs=[101,102] files=[sale_deed.pdf, lease.pdf]");
    QTest::ignoreMessage(QtInfoMsg, "document_ready: doc=101 type=sale_deed parties=2");
    QTest::ignoreMessage(QtCriticalMsg, "document_error: doc=102 file=lease.pdf msg=Scanned pages unreadable");
    auto task = f.store->stageFiles(files.urls);
    // The call runs up to its first wait before it returns. Only the first file has a chip by
    // then: files go up one after another, and a chip appears when its own turn comes.
    QCOMPARE(statusTexts(f), QStringList{QString::fromUtf8("sale_deed.pdf: Uploading…")});
    QVERIFY(QTest::qWaitFor([&] { return task.isReady(); }, 10000));

    // The first upload carries no session; its reply's is adopted for the second.
    const QList<standin::Request> uploads = f.server.requestsTo("/api/documents/stage");
    QCOMPARE(uploads.size(), 2);
    QVERIFY(!uploads[0].part("session_id"));
    QCOMPARE(uploads[0].part("file")->fileName, QString("sale_deed.pdf"));
    QCOMPARE(uploads[1].part("session_id")->data, kSession.toUtf8());
    QCOMPARE(f.store->sessionID(), kSession);
    QCOMPARE(statusTexts(f),
             QStringList({QString::fromUtf8("sale_deed.pdf: Reading…"), QString::fromUtf8("lease.pdf: Reading…")}));
    QCOMPARE(f.store->intakeChips()[0].documentID, qint64(101));
    QCOMPARE(f.store->intakeChips()[1].documentID, qint64(102));

    // Most events here share one staging turn. Reasoning is sent under a turn named after the
    // document instead, since its data carries no document id.
    auto feed = [&](const QString &type, const QJsonObject &data, const QString &turn = "stage-1") {
        f.feed(type, data, turn, kSession);
    };
    feed("intake_started",
         {{"document_ids", QJsonArray{101, 102}}, {"filenames", QJsonArray{"sale_deed.pdf", "lease.pdf"}}});
    feed("document_processing", {{"document_id", 101}, {"filename", "sale_deed.pdf"}, {"status", "extracting"}});
    feed("thinking", {{"message", "A registered sale deed between "}, {"delta", true}}, "doc-intake-101");
    feed("thinking", {{"message", "two parties."}, {"delta", true}}, "doc-intake-101");
    // Both pieces are only buffered until the flush. They are then joined as they stand, so the
    // space between "between" and "two" comes from the end of the first piece.
    QVERIFY(f.settle());
    QCOMPARE(f.store->intakeChips()[0].readingReasoning, QString("A registered sale deed between two parties."));
    feed("document_ready",
         {{"document_id", 101},
          {"filename", "sale_deed.pdf"},
          {"metadata", QJsonObject{{"document_type", "sale_deed"}, {"parties", QJsonArray{"Vendor", "Purchaser"}}}}});
    // A late processing event does not take a ready chip back.
    feed("document_processing", {{"document_id", 101}, {"status", "extracting"}});
    feed("document_error", {{"document_id", 102}, {"filename", "lease.pdf"}, {"error", "Scanned pages unreadable"}});

    // The document type is shown with its underscore as a space, and the two entries in "parties"
    // give "2 parties". The chip for document 102 keeps its error text apart from the short
    // status.
    QCOMPARE(statusTexts(f),
             QStringList({QString::fromUtf8("sale_deed.pdf: Read · sale deed · 2 parties"), "lease.pdf: Failed"}));
    QCOMPARE(f.store->intakeChips()[1].errorMessage, QString("Scanned pages unreadable"));
    QVERIFY(!f.store->messages().size());  // intake events never touch the conversation

    // A later ready event without a type keeps the earlier one.
    feed("document_ready", {{"document_id", 101}, {"metadata", QJsonObject{{"parties", QJsonArray{"A"}}}}});
    // The new party list replaces the old one, so the count falls from 2 to 1 and the wording
    // turns singular, while the type stays.
    QCOMPARE(f.store->intakeChips()[0].statusText(), QString::fromUtf8("Read · sale deed · 1 party"));
}

void ChatIntakeTest::stagingAfterNewChatDoesNotAdopt()
{
    Fixture f;
    f.server.holdDelayedReplies(true);  // the first file's staging comes after the new chat
    // A delay of 1 is enough to make this a delayed reply, which the server then holds until it is
    // released. The length itself does not matter.
    serveStaging(f, 1);
    const Files files({"a.pdf", "b.pdf"});
    auto task = f.store->stageFiles(files.urls);
    // Waits until the upload has reached the server. A new chat started earlier would not test a
    // reply that arrives late.
    QTRY_COMPARE(f.server.heldDelays().size(), 1);
    f.store->startNewChat();
    f.server.releaseHeld();
    QVERIFY(QTest::qWaitFor([&] { return task.isReady(); }, 10000));
    // The late reply names kSession, but it belongs to the chat that was left, so neither its
    // session nor its chip may appear in the new one.
    QVERIFY(!f.store->sessionID());
    QVERIFY(f.store->intakeChips().isEmpty());
    QCOMPARE(f.server.requestsTo("/api/documents/stage").size(), 1);  // the rest of the run stops
}

void ChatIntakeTest::failedUpload()
{
    Fixture f;
    f.server.route("POST", "/api/documents/stage", [](const standin::Request &r) {
        if (r.part("file")->fileName == "big.pdf")
            return standin::Reply::raw("Payload Too Large", "text/plain", 413);
        return standin::Reply::json(QByteArray(R"({"staging_id":7,"session_id":"s","original_filename":"x"})"));
    });
    // A marker that shows whether staging touches the store's general error. Upload failures are
    // reported on the chip alone, so it has to survive.
    f.store->setLastError(QString("earlier"));
    const Files files({"big.pdf", "small.pdf"});
    QCoro::waitFor(f.store->stageFiles(files.urls));
    QCOMPARE(f.store->intakeChips()[0].status, IntakeChip::Status::failed);
    // The text is built from the status code; the body "Payload Too Large" is not shown.
    QCOMPARE(f.store->intakeChips()[0].errorMessage, QString("HTTP 413: request failed"));
    QCOMPARE(f.store->intakeChips()[1].status, IntakeChip::Status::reading);  // the next file still goes
    QCOMPARE(f.store->lastError(), QString("earlier"));

    // An unreadable file fails its chip the same way.
    QCoro::waitFor(f.store->stageFiles({QUrl::fromLocalFile("/nonexistent/folder/gone.pdf")}));
    // Index 2, because a second staging run adds to the chips already there. Only the presence of
    // an error text is checked, not its wording.
    QCOMPARE(f.store->intakeChips()[2].status, IntakeChip::Status::failed);
    QVERIFY(f.store->intakeChips()[2].errorMessage);
}

void ChatIntakeTest::stagingInAnOpenConversation()
{
    Fixture f;
    serveStaging(f);
    f.store->setSessionID(QString("sess-open"));
    const Files files({"notice.pdf"});
    QCoro::waitFor(f.store->stageFiles(files.urls));
    QCOMPARE(f.server.requestsTo("/api/documents/stage")[0].part("session_id")->data, QByteArray("sess-open"));
    QCOMPARE(f.store->sessionID(), QString("sess-open"));  // the reply's session is not taken

    // An empty reply session in a new chat is not adopted either.
    f.server.route("POST", "/api/documents/stage", [](const standin::Request &) {
        return standin::Reply::json(QByteArray(R"({"staging_id":1,"session_id":"","original_filename":"x"})"));
    });
    f.store->startNewChat();
    QCoro::waitFor(f.store->stageFiles(files.urls));
    QVERIFY(!f.store->sessionID());
    QCoro::waitFor(f.store->stageFiles({}));
    // The new chat cleared the chip of the first run, its own upload added one, and the empty list
    // added none.
    QCOMPARE(f.store->intakeChips().size(), 1);
}

void ChatIntakeTest::chipLookup()
{
    Fixture f;
    f.store->setSessionID(kSession);
    // Chips placed directly, so the lookup is tested without uploads. Both names occur twice,
    // which forces the lookup to choose.
    f.store->setIntakeChips({
        IntakeChip{.id = "c1", .documentID = 5, .filename = "deed.pdf", .status = IntakeChip::Status::ready},
        IntakeChip{.id = "c2", .filename = "deed.pdf", .status = IntakeChip::Status::uploading},
        IntakeChip{.id = "c3", .filename = "will.pdf", .status = IntakeChip::Status::ready},
        IntakeChip{.id = "c4", .filename = "will.pdf", .status = IntakeChip::Status::failed},
    });
    QCOMPARE(internals(*f.store).intakeChipIndex(5, QString("will.pdf")), 0);  // the document id first
    // No chip has id 9, so the name decides. The first "deed.pdf" already belongs to document 5
    // and is ready; the second is uploading and has no id, so it is preferred.
    QCOMPARE(internals(*f.store).intakeChipIndex(9, QString("deed.pdf")), 1);  // a chip still on its way
    // Neither "will.pdf" is on its way, so the first match in list order is taken.
    QCOMPARE(internals(*f.store).intakeChipIndex(std::nullopt, QString("will.pdf")), 2);
    QCOMPARE(internals(*f.store).intakeChipIndex(9, std::nullopt), std::nullopt);

    // Three names and two ids: the third chip moves on without an id.
    f.store->setIntakeChips({IntakeChip{.id = "a", .filename = "1.pdf"}, IntakeChip{.id = "b", .filename = "2.pdf"},
                             IntakeChip{.id = "c", .filename = "3.pdf"}});
    // Ids and names are paired by position: 11 goes to "1.pdf" and 12 to "2.pdf".
    f.feed("intake_started",
           {{"document_ids", QJsonArray{11, 12}}, {"filenames", QJsonArray{"1.pdf", "2.pdf", "3.pdf"}}}, std::nullopt,
           kSession);
    QCOMPARE(f.store->intakeChips()[1].documentID, qint64(12));
    QCOMPARE(f.store->intakeChips()[2].status, IntakeChip::Status::reading);
    QVERIFY(!f.store->intakeChips()[2].documentID);
    // An error for a ready chip makes it failed; an error without text leaves no text.
    f.feed("document_ready", {{"document_id", 11}}, std::nullopt, kSession);
    f.feed("document_error", {{"document_id", 11}}, std::nullopt, kSession);
    QCOMPARE(f.store->intakeChips()[0].status, IntakeChip::Status::failed);
    QVERIFY(!f.store->intakeChips()[0].errorMessage);
    QCOMPARE(f.store->intakeChips()[0].statusText(), QString("Failed"));
}

void ChatIntakeTest::reasoningBlocksAndPieces()
{
    Fixture f;
    f.store->setSessionID(kSession);
    f.store->setIntakeChips({IntakeChip{.id = "a", .documentID = 3, .filename = "deed.pdf"}});
    const auto think = [&](const QString &text, bool delta, qint64 doc = 3) {
        f.feed("thinking", {{"message", text}, {"delta", delta}}, QStringLiteral("doc-intake-%1").arg(doc), kSession);
    };
    // A whole block takes effect without a flush. Of its 9000 characters only the last 4000 are
    // kept, which removes every 'a'.
    think(QString(5000, u'a') + QString(4000, u'b'), false);
    QCOMPARE(f.store->intakeChips()[0].readingReasoning, QString(4000, u'b'));

    think("lost", true);
    think("Block.", false);  // a block drops the pieces not yet committed
    QVERIFY(f.settle());
    QCOMPARE(f.store->intakeChips()[0].readingReasoning, QString("Block."));

    // Nine pieces of 500 after "Block." make 4506 characters. Keeping the last 4000 drops the
    // block and the run of '0', so the text holds '1' to '8'.
    for (int i = 0; i < 9; ++i)
        think(QString(500, QChar(u'0' + i)), true);
    // Created after the pieces are fed, so it counts only the model changes made by the flush.
    QSignalSpy chips(f.store->intakeChipModel(), &QAbstractItemModel::dataChanged);
    QVERIFY(f.settle());
    QCOMPARE(chips.size(), 1);  // one commit for all the pieces
    const QString reasoning = f.store->intakeChips()[0].readingReasoning;
    QCOMPARE(reasoning.size(), 4000);
    QVERIFY(reasoning.endsWith(QString(500, u'8')));

    // Pieces for a document without a chip are dropped at the flush.
    think("nobody", true, 77);
    QVERIFY(f.settle());
    // Text without a chip must leave the buffer as well, or it would stay there and could turn up
    // later.
    QVERIFY(internals(*f.store).buffer().intakeReasoning.isEmpty());
}

void ChatIntakeTest::removingAChipDropsItsReasoning()
{
    Fixture f;
    f.store->setSessionID(kSession);
    f.store->setIntakeChips({IntakeChip{.id = "a", .documentID = 3, .filename = "deed.pdf"},
                             IntakeChip{.id = "b", .filename = "other.pdf"}});
    // Not settled on purpose: the piece has to be still waiting in the buffer when its chip is
    // removed.
    f.feed("thinking", {{"message", "pending"}, {"delta", true}}, "doc-intake-3", kSession);
    f.store->removeIntakeChip("a");
    QVERIFY(internals(*f.store).buffer().intakeReasoning.isEmpty());
    QCOMPARE(f.store->intakeChips().size(), 1);
    // An unknown chip id changes nothing.
    f.store->removeIntakeChip("zz");
    QCOMPARE(f.store->intakeChips().size(), 1);
    QVERIFY(f.settle());
    QVERIFY(f.server.requests().isEmpty());  // the service is not told
}

// Runs with a core application and no GUI, which still gives the event loop that replies and
// flushes depend on.
QTEST_GUILESS_MAIN(ChatIntakeTest)
#include "tst_chatintake.moc"
