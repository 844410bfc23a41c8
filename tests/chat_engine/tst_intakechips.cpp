// The intake chips on their own, in the orders the network can deliver: the
// reply to an upload may come after the stream has already reported on the
// document, or after the user removed its chip.
#include "chatintake.h"

#include <QSignalSpy>
#include <QTest>

namespace {

using Status = IntakeChip::Status;

struct Intake {
    StreamBuffer buffer{[this] { chips.flushReasoning(); }};
    int changes = 0;
    ChatIntake chips{buffer, [this] { ++changes; }, nullptr};
};

}  // namespace

class IntakeChipsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void uploadReplyAfterTheStream_data();
    void uploadReplyAfterTheStream();
    void uploadReplyForARemovedChip();
    void reasoningFindsItsChipAtTheFlush();
};

void IntakeChipsTest::uploadReplyAfterTheStream_data()
{
    QTest::addColumn<QString>("before");  // what the stream said before the upload's reply
    QTest::addColumn<bool>("uploadSucceeds");
    QTest::addColumn<Status>("status");
    QTest::addColumn<std::optional<QString>>("errorMessage");

    const std::optional<QString> none;
    const std::optional<QString> refused = QStringLiteral("Upload refused");
    QTest::newRow("nothing, then uploaded") << "" << true << Status::reading << none;
    QTest::newRow("started, then uploaded") << "started" << true << Status::reading << none;
    QTest::newRow("ready, then uploaded") << "ready" << true << Status::ready << none;
    QTest::newRow("failed, then uploaded")
        << "failed" << true << Status::failed << std::optional<QString>("Unreadable");
    QTest::newRow("nothing, then upload failed") << "" << false << Status::failed << refused;
    QTest::newRow("started, then upload failed") << "started" << false << Status::failed << refused;
}

void IntakeChipsTest::uploadReplyAfterTheStream()
{
    QFETCH(QString, before);
    QFETCH(bool, uploadSucceeds);
    QFETCH(Status, status);
    QFETCH(std::optional<QString>, errorMessage);

    Intake intake;
    const QString chip = intake.chips.addUpload(QStringLiteral("deed.pdf"));
    QCOMPARE(intake.chips.chips().size(), 1);
    QCOMPARE(intake.chips.chips()[0].status, Status::uploading);

    const QString filename = QStringLiteral("deed.pdf");
    if (before == u"started")
        intake.chips.started({41}, {filename});
    else if (before == u"ready")
        intake.chips.ready(std::nullopt, filename, QStringLiteral("sale_deed"), 2);
    else if (before == u"failed")
        intake.chips.failed(std::nullopt, filename, QStringLiteral("Unreadable"));

    if (uploadSucceeds)
        intake.chips.uploaded(chip, 41);
    else
        intake.chips.uploadFailed(chip, QStringLiteral("Upload refused"));

    const IntakeChip result = intake.chips.chips()[0];
    QCOMPARE(result.status, status);  // a chip never goes back from ready or failed
    QCOMPARE(result.errorMessage, errorMessage);
    if (uploadSucceeds)
        QCOMPARE(result.documentID, qint64(41));
}

void IntakeChipsTest::uploadReplyForARemovedChip()
{
    Intake intake;
    const QString gone = intake.chips.addUpload(QStringLiteral("gone.pdf"));
    const QString kept = intake.chips.addUpload(QStringLiteral("kept.pdf"));
    intake.chips.remove(gone);
    const int changes = intake.changes;

    QSignalSpy rows(intake.chips.model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy edits(intake.chips.model(), &QAbstractItemModel::dataChanged);
    intake.chips.uploaded(gone, 7);
    intake.chips.uploadFailed(gone, QStringLiteral("Too large"));
    QCOMPARE(intake.changes, changes);
    QCOMPARE(rows.size(), 0);
    QCOMPARE(edits.size(), 0);
    QCOMPARE(intake.chips.chips().size(), 1);
    QCOMPARE(intake.chips.chips()[0].id, kept);
    QCOMPARE(intake.chips.chips()[0].status, Status::uploading);
}

void IntakeChipsTest::reasoningFindsItsChipAtTheFlush()
{
    // The service may read a document before the upload's reply names its id: the
    // pieces wait in the buffer and go to the chip that has the id at the flush.
    Intake intake;
    const QString chip = intake.chips.addUpload(QStringLiteral("lease.pdf"));
    intake.chips.reasoning(9, QStringLiteral("A lease "), true);
    intake.chips.reasoning(9, QStringLiteral("for five years."), true);
    QVERIFY(intake.buffer.isScheduled());
    intake.chips.uploaded(chip, 9);
    QVERIFY(intake.chips.chips()[0].readingReasoning.isEmpty());

    intake.chips.flushReasoning();
    QCOMPARE(intake.chips.chips()[0].readingReasoning, QStringLiteral("A lease for five years."));
    QVERIFY(intake.buffer.intakeReasoning.isEmpty());
}

QTEST_GUILESS_MAIN(IntakeChipsTest)
#include "tst_intakechips.moc"
