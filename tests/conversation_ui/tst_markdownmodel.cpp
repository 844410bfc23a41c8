#include "markdownblockmodel.h"
#include "markdownparser.h"
#include "markdowntestutil.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace markdowntest;

class MarkdownModelTest : public QObject {
    Q_OBJECT

private slots:
    void streamingReportsOnlyChangedRows_data();
    void streamingReportsOnlyChangedRows();
    void parsesOnceForTheLastText();
    void emptyTextHasNoRows();
    void roles();
    void colourChangeRendersAgain();
    void columnWidths_data();
    void columnWidths();
};

void MarkdownModelTest::streamingReportsOnlyChangedRows_data()
{
    QTest::addColumn<QString>("name");
    for (const QString &name : answerFixtures())
        QTest::newRow(qPrintable(name)) << name;
}

// A streamed answer: rows follow the full parse after every commit, dataChanged
// names exactly the rows whose block changed, and the model is never reset.
void MarkdownModelTest::streamingReportsOnlyChangedRows()
{
    QFETCH(QString, name);
    const QString answer = fixture(name);
    MarkdownBlockModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSet<int> reported;
    connect(&model, &QAbstractItemModel::dataChanged, this, [&](const QModelIndex &from, const QModelIndex &to) {
        for (int row = from.row(); row <= to.row(); ++row)
            reported.insert(row);
    });
    for (qsizetype length = 0; length < answer.size() + 40; length += 40) {
        const QList<MarkdownBlock> before = model.blocks();
        reported.clear();
        model.setText(answer.left(length));
        model.refreshBlocks();
        const QList<MarkdownBlock> expected = MarkdownView::parseBlocks(MarkdownView::preprocess(answer.left(length)));
        QCOMPARE(describe(model.blocks()), describe(expected));
        QCOMPARE(model.rowCount(), expected.size());
        QSet<int> changed;
        for (int row = 0; row < std::min(before.size(), expected.size()); ++row) {
            if (!(before[row] == expected[row]))
                changed.insert(row);
        }
        QCOMPARE(reported, changed);
        for (int row = 0; row < model.rowCount(); ++row)
            QCOMPARE(model.data(model.index(row), MarkdownBlockModel::ContentRole).toString(), expected[row].content);
    }
    QCOMPARE(resets.size(), 0);
}

void MarkdownModelTest::parsesOnceForTheLastText()
{
    MarkdownBlockModel model;
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.setText(QStringLiteral("# first"));
    model.setText(QStringLiteral("one\n\ntwo"));
    QCOMPARE(model.count(), 0);  // the parse waits for the event loop
    QTRY_COMPARE(model.count(), 2);
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(model.blocks(), numberedBlocks({paragraph("one"), paragraph("two")}));
}

void MarkdownModelTest::emptyTextHasNoRows()
{
    MarkdownBlockModel model;
    QSignalSpy count(&model, &MarkdownBlockModel::countChanged);
    model.setText(QString());
    model.refreshBlocks();
    QCOMPARE(model.count(), 0);
    QCOMPARE(count.size(), 0);
    model.setText(QStringLiteral("a\n\nb"));
    model.refreshBlocks();
    QCOMPARE(model.count(), 2);
    model.setText(QStringLiteral("<thinking>all hidden</thinking>"));
    model.refreshBlocks();
    QCOMPARE(model.count(), 0);
    QCOMPARE(count.size(), 2);
}

void MarkdownModelTest::roles()
{
    MarkdownBlockModel model;
    model.setText(QStringLiteral(
        "## **Heading**\n3. three\n- dot\n```sh\nls *\n```\n| A | B |\n|---|---|\n| *1* | 2 | 3 |\n| x |\n> quote"));
    model.refreshBlocks();
    QCOMPARE(model.rowCount(), 6);
    const auto role = [&](int row, int r) { return model.data(model.index(row), r); };
    QCOMPARE(role(0, MarkdownBlockModel::KindRole).toInt(), int(MarkdownBlockModel::Heading));
    QCOMPARE(role(0, MarkdownBlockModel::LevelRole).toInt(), 2);
    QCOMPARE(role(0, MarkdownBlockModel::FontSizeRole).toInt(), 15);
    QCOMPARE(role(0, MarkdownBlockModel::FontWeightRole).toInt(), 700);
    QCOMPARE(role(0, MarkdownBlockModel::SpaceAboveRole).toInt(), 8);
    QCOMPARE(role(0, MarkdownBlockModel::PlainTextRole).toString(), QStringLiteral("Heading"));
    QVERIFY(role(0, MarkdownBlockModel::RichTextRole).toString().contains(QStringLiteral("font-weight:900")));
    QCOMPARE(role(1, MarkdownBlockModel::MarkerRole).toString(), QStringLiteral("1."));
    QCOMPARE(role(2, MarkdownBlockModel::MarkerRole).toString(), QStringLiteral("\u2022"));
    QCOMPARE(role(3, MarkdownBlockModel::KindRole).toInt(), int(MarkdownBlockModel::Code));
    QCOMPARE(role(3, MarkdownBlockModel::LangRole).toString(), QStringLiteral("sh"));
    QCOMPARE(role(3, MarkdownBlockModel::PlainTextRole).toString(), QStringLiteral("ls *"));
    QCOMPARE(role(4, MarkdownBlockModel::ColumnCountRole).toInt(), 3);
    QCOMPARE(role(4, MarkdownBlockModel::HeadersRole).toStringList(), (QStringList{"A", "B", ""}));
    const QVariantList cells = role(4, MarkdownBlockModel::CellsRole).toList();
    QCOMPARE(cells.size(), 2);
    QCOMPARE(cells[0].toStringList().size(), 3);
    QCOMPARE(cells[1].toStringList().size(), 3);
    QVERIFY(cells[0].toStringList()[0].contains(QStringLiteral("font-style:italic")));
    QVERIFY(!cells[1].toStringList()[2].contains(u'x'));
    QCOMPARE(role(5, MarkdownBlockModel::KindRole).toInt(), int(MarkdownBlockModel::Quote));
}

void MarkdownModelTest::colourChangeRendersAgain()
{
    MarkdownBlockModel model;
    model.setText(QStringLiteral("a `b`\n\nc"));
    model.refreshBlocks();
    QVERIFY(
        model.data(model.index(0), MarkdownBlockModel::RichTextRole).toString().contains(QStringLiteral("#dcdcdc")));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setCodeBackground(QColor(0x46, 0x46, 0x46));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.front()[0].toModelIndex().row(), 0);
    QCOMPARE(changed.front()[1].toModelIndex().row(), 1);
    QVERIFY(
        model.data(model.index(0), MarkdownBlockModel::RichTextRole).toString().contains(QStringLiteral("#464646")));
}

void MarkdownModelTest::columnWidths_data()
{
    QTest::addColumn<QList<qreal>>("natural");
    QTest::addColumn<qreal>("available");
    QTest::addColumn<QList<qreal>>("expected");
    QTest::newRow("fits") << QList<qreal>{50, 80} << qreal(400) << QList<qreal>{50, 80};
    QTest::newRow("wide column shares") << QList<qreal>{50, 600, 80} << qreal(400) << QList<qreal>{50, 270, 80};
    QTest::newRow("two wide columns") << QList<qreal>{500, 40, 700} << qreal(400) << QList<qreal>{180, 40, 180};
    QTest::newRow("no columns") << QList<qreal>{} << qreal(400) << QList<qreal>{};
}

void MarkdownModelTest::columnWidths()
{
    QFETCH(QList<qreal>, natural);
    QFETCH(qreal, available);
    QFETCH(QList<qreal>, expected);
    MarkdownBlockModel model;
    QCOMPARE(model.columnWidths(natural, available), expected);
}

QTEST_MAIN(MarkdownModelTest)
#include "tst_markdownmodel.moc"
