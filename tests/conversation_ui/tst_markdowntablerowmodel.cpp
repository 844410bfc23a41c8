#include "markdownblockmodel.h"
#include "markdowntablerowmodel.h"

#include <QAbstractItemModelTester>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <limits>

namespace {

// A table of `rows` body rows of two short cells.
QString tableText(int rows)
{
    QString text = QStringLiteral("| Case | Citation |\n| --- | --- |\n");
    for (int r = 0; r < rows; ++r)
        text += QStringLiteral("| Rao %1 | (2014) %1 SCC 129 |\n").arg(r);
    return text;
}

// The body rows of the model's first block, a table, once `text` is parsed.
MarkdownTableRowModel *tableRows(MarkdownBlockModel &model, const QString &text)
{
    model.setText(text);
    model.refreshBlocks();
    return model.data(model.index(0), MarkdownBlockModel::TableRowsRole).value<MarkdownTableRowModel *>();
}

constexpr int kOpen = std::numeric_limits<int>::max();

}  // namespace

class TableRowModelTest : public QObject {
    Q_OBJECT

private slots:
    void geometry_data();
    void geometry();
    void measuringALiveRowMovesNoSpace();
    void keepsTheModelsRules();
    void widthsComeFromEveryCell();
    void outlivesItsBlock_data();
    void outlivesItsBlock();
};

void TableRowModelTest::geometry_data()
{
    QTest::addColumn<QList<qreal>>("heights");  // each row's measured height; 0 or less: never measured
    QTest::addColumn<int>("liveFirst");
    QTest::addColumn<int>("liveLast");
    QTest::addColumn<qreal>("above");
    QTest::addColumn<qreal>("below");
    QTest::addColumn<QList<qreal>>("tops");      // rowTop of each row and of the end, the body 8 down
    QTest::addColumn<QList<QPointF>>("rowsAt");  // (y, the row rowAt gives)
    const QList<qreal> measured{10, 20, 30, 40, 50, 60};
    const QList<qreal> measuredTops{8, 18, 38, 68, 108, 158, 218};
    const QList<QPointF> measuredRows{{-5, 0},   {0, 0},   {10, 0},  {10.5, 1}, {30, 1},
                                      {30.5, 2}, {209, 5}, {210, 5}, {500, 5}};
    QTest::newRow("a window in the middle") << measured << 2 << 3 << 30.0 << 110.0 << measuredTops << measuredRows;
    QTest::newRow("a window at the start") << measured << 0 << 1 << 0.0 << 180.0 << measuredTops << measuredRows;
    QTest::newRow("a window open to the end") << measured << 4 << kOpen << 100.0 << 0.0 << measuredTops << measuredRows;
    QTest::newRow("a window of every row") << measured << 0 << kOpen << 0.0 << 0.0 << measuredTops << measuredRows;
    QTest::newRow("no window: every row below") << measured << 0 << -1 << 0.0 << 210.0 << measuredTops << measuredRows;
    QTest::newRow("a window past the end: every row above")
        << measured << 10 << 12 << 210.0 << 0.0 << measuredTops << measuredRows;
    QTest::newRow("a row never shown takes the first measured row's height")
        << QList<qreal>{0, 25, 0, -1} << 1 << 1 << 25.0 << 50.0 << QList<qreal>{8, 33, 58, 83, 108}
        << QList<QPointF>{{0, 0}, {25, 0}, {26, 1}, {99, 3}, {101, 3}};
    QTest::newRow("a later measure keeps the first one for the rows never shown")
        << QList<qreal>{0, 25, 40, 0} << 2 << 2 << 50.0 << 25.0 << QList<qreal>{8, 33, 58, 98, 123}
        << QList<QPointF>{{50, 1}, {51, 2}, {90, 2}, {91, 3}};
}

// The space above and below the live rows, where each row starts and which
// row lies at a place, from the rows' measured heights.
void TableRowModelTest::geometry()
{
    QFETCH(QList<qreal>, heights);
    QFETCH(int, liveFirst);
    QFETCH(int, liveLast);
    QFETCH(qreal, above);
    QFETCH(qreal, below);
    QFETCH(QList<qreal>, tops);
    QFETCH(QList<QPointF>, rowsAt);
    MarkdownBlockModel model;
    auto *rows = tableRows(model, tableText(int(heights.size())));
    QVERIFY(rows);
    QCOMPARE(rows->count(), heights.size());
    rows->setBodyTop(8);
    rows->setLiveRange(liveFirst, liveLast);
    for (qsizetype row = 0; row < heights.size(); ++row)
        rows->setRowHeight(int(row), heights[row]);
    rows->setRowHeight(int(heights.size()), 1000);  // past the end: no row's
    rows->setRowHeight(-1, 1000);
    QCOMPARE(rows->heightAbove(), above);
    QCOMPARE(rows->heightBelow(), below);
    QList<qreal> shownTops;
    for (qsizetype row = 0; row <= heights.size(); ++row)
        shownTops.append(rows->rowTop(row));
    QCOMPARE(shownTops, tops);
    for (const QPointF &probe : rowsAt)
        QVERIFY2(rows->rowAt(probe.x()) == int(probe.y()),
                 qPrintable(QStringLiteral("at %1: row %2").arg(probe.x()).arg(rows->rowAt(probe.x()))));
}

// A live row's height is its view's: measuring it changes neither space
// around the live rows; measuring a row outside them changes its side only.
void TableRowModelTest::measuringALiveRowMovesNoSpace()
{
    MarkdownBlockModel model;
    auto *rows = tableRows(model, tableText(10));
    QVERIFY(rows);
    rows->setRowHeight(0, 30);  // the first measure: every row not shown is 30 for now
    rows->setLiveRange(4, 5);
    QCOMPARE(rows->heightAbove(), 120.0);
    QCOMPARE(rows->heightBelow(), 120.0);
    QSignalSpy space(rows, &MarkdownTableRowModel::spaceChanged);
    rows->setRowHeight(4, 80);
    rows->setRowHeight(5, 10);
    QCOMPARE(space.size(), 0);
    QCOMPARE(rows->rowTop(6), 210.0);  // yet the rows below start lower
    rows->setRowHeight(2, 50);
    QCOMPARE(space.size(), 1);
    QCOMPARE(rows->heightAbove(), 140.0);
    QCOMPARE(rows->heightBelow(), 120.0);
    rows->setRowHeight(9, 40);
    QCOMPARE(rows->heightBelow(), 130.0);
}
// A table's body rows for its view: while the window moves over them, rows
// stream in and the table shrinks again, every change of its rows is told
// while it happens (the model tester checks each count against the rows
// announced), and each row shown is the body row it says.
void TableRowModelTest::keepsTheModelsRules()
{
    MarkdownBlockModel model;
    auto *rows = tableRows(model, tableText(30));
    QVERIFY(rows);
    QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const auto shownRows = [rows] {
        QList<int> out;
        for (int i = 0; i < rows->rowCount(); ++i)
            out.append(rows->data(rows->index(i), MarkdownTableRowModel::RowRole).toInt());
        return out;
    };
    const auto span = [](int first, int last) {
        QList<int> out;
        for (int row = first; row <= last; ++row)
            out.append(row);
        return out;
    };

    rows->setLiveRange(5, 9);
    QCOMPARE(shownRows(), span(5, 9));
    rows->setLiveRange(7, 12);  // scrolled down: rows go above, come below
    QCOMPARE(shownRows(), span(7, 12));
    rows->setLiveRange(3, 8);  // and back up
    QCOMPARE(shownRows(), span(3, 8));
    rows->setLiveRange(20, 25);  // a jump past every row shown
    QCOMPARE(shownRows(), span(20, 25));
    rows->setLiveRange(20, std::numeric_limits<int>::max());  // open to the end
    QCOMPARE(shownRows(), span(20, 29));

    // Rows stream in at the end while the window is open to it.
    model.setText(tableText(40));
    model.refreshBlocks();
    QCOMPARE(rows->count(), 40);
    QCOMPARE(shownRows(), span(20, 39));
    QVERIFY(rows->data(rows->index(19), MarkdownTableRowModel::CellsRole)
                .toStringList()
                .join(u' ')
                .contains(QStringLiteral("Rao 39")));

    // The table shrinks below the window, then grows into it again.
    model.setText(tableText(10));
    model.refreshBlocks();
    QCOMPARE(rows->count(), 10);
    QCOMPARE(shownRows(), QList<int>());
    model.setText(tableText(24));
    model.refreshBlocks();
    QCOMPARE(shownRows(), span(20, 23));
    QVERIFY(rows->data(rows->index(0), MarkdownTableRowModel::CellsRole)
                .toStringList()
                .join(u' ')
                .contains(QStringLiteral("Rao 20")));
    rows->setLiveRange(0, -1);  // off screen
    QCOMPARE(shownRows(), QList<int>());
}

// A column is as wide as its widest cell, any row's, without a view made;
// while the table streams in, character by character, a column only widens,
// and it ends as wide as the finished table's.
void TableRowModelTest::widthsComeFromEveryCell()
{
    QString text = tableText(300);
    text.replace(QStringLiteral("| Rao 250 |"), QStringLiteral("| Rao 250, on appeal from the High Court |"));
    MarkdownBlockModel narrow;
    MarkdownBlockModel finished;
    const QList<qreal> narrowWidths = tableRows(narrow, tableText(300))->naturalWidths();
    const QList<qreal> widths = tableRows(finished, text)->naturalWidths();
    QCOMPARE(widths.size(), 2);
    QVERIFY2(widths[0] > narrowWidths[0] + 100,
             qPrintable(QStringLiteral("%1, %2").arg(widths[0]).arg(narrowWidths[0])));
    QCOMPARE(widths[1], narrowWidths[1]);

    MarkdownBlockModel streamed;
    const qsizetype tableStart = text.indexOf(QStringLiteral("| Rao 248"));
    streamed.setText(text.left(tableStart));
    streamed.refreshBlocks();
    auto *rows = streamed.data(streamed.index(0), MarkdownBlockModel::TableRowsRole).value<MarkdownTableRowModel *>();
    QVERIFY(rows);
    QList<qreal> before = rows->naturalWidths();
    for (qsizetype end = tableStart; end <= text.size(); end += 3) {
        streamed.setText(text.left(end));
        streamed.refreshBlocks();
        const QList<qreal> now = rows->naturalWidths();
        for (qsizetype c = 0; c < now.size(); ++c)
            QVERIFY2(now[c] >= before[c], qPrintable(QStringLiteral("column %1 narrowed at %2").arg(c).arg(end)));
        before = now;
    }
    streamed.setText(text);
    streamed.refreshBlocks();
    QCOMPARE(rows->naturalWidths(), widths);
}

void TableRowModelTest::outlivesItsBlock_data()
{
    QTest::addColumn<QString>("after");  // the text that replaces the one with the table
    QTest::addColumn<QString>("find");
    QTest::newRow("the text ends above the table") << QStringLiteral("The answer in short.") << QString();
    QTest::newRow("the text ends above the table, a find open")
        << QStringLiteral("The answer in short.") << QStringLiteral("Rao");
    QTest::newRow("the table turns into a paragraph")
        << QStringLiteral("The answer in short.\n\nRao 1 and Rao 2.") << QStringLiteral("Rao");
}

// The final text of an answer may be shorter than the one that streamed: a
// table's block goes (or turns into another kind) while its view still holds
// its rows until its own end. The rows tell that view every row has gone, and
// whatever the view still asks reads no block the model no longer has (under
// Qt's range checks a read past the blocks' end aborts).
void TableRowModelTest::outlivesItsBlock()
{
    QFETCH(QString, after);
    QFETCH(QString, find);
    MarkdownBlockModel model;
    model.setFindText(find);
    model.setText(QStringLiteral("The answer in short.\n\n") + tableText(30));
    model.refreshBlocks();
    QCOMPARE(model.rowCount(), 2);
    QPointer rows = model.data(model.index(1), MarkdownBlockModel::TableRowsRole).value<MarkdownTableRowModel *>();
    QVERIFY(rows);
    QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
    rows->setLiveRange(10, 19);  // scrolled into the table
    QCOMPARE(rows->rowCount(), 10);
    rows->setRowHeight(10, 30);

    model.setText(after);
    model.refreshBlocks();
    QVERIFY(rows);  // let go later: its view may still hold it
    // What a view being let go still does: read its rows, measure, move its window.
    for (int i = 0; i < rows->rowCount(); ++i)
        QVERIFY(!rows->data(rows->index(i), MarkdownTableRowModel::CellsRole).toStringList().isEmpty());
    rows->setRowHeight(11, 40);
    rows->setLiveRange(0, 5);
    for (int i = 0; i < rows->rowCount(); ++i)
        rows->data(rows->index(i), MarkdownTableRowModel::CellsRole);
    model.setFindText(QStringLiteral("answer"));
    QCOMPARE(rows->rowCount(), 0);
    QCOMPARE(rows->count(), 0);
    QCOMPARE(rows->heightAbove() + rows->heightBelow(), 0.0);
    QTRY_VERIFY(!rows);
}

QTEST_MAIN(TableRowModelTest)
#include "tst_markdowntablerowmodel.moc"
