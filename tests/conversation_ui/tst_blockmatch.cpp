#include "blockmatch.h"
#include "markdownblockmodel.h"
#include "markdownparser.h"
#include "markdowntestutil.h"

#include <QAbstractItemModelTester>
#include <QTest>

using namespace markdowntest;

namespace {

// Blocks written short: "H:text" a heading, "P:text" a paragraph, "L:text" a
// bullet, "T:text" a table whose one body row holds the text, "C:text" code,
// apart by spaces.
QList<MarkdownBlock> blocksOf(const QString &spec)
{
    QList<MarkdownBlock> blocks;
    for (const QString &word : spec.split(u' ', Qt::SkipEmptyParts)) {
        const QString text = word.mid(2);
        switch (word.front().unicode()) {
            case u'H':
                blocks.append(heading(2, text));
                break;
            case u'L':
                blocks.append(bullet(text));
                break;
            case u'T':
                blocks.append(table({"A"}, {{text}}));
                break;
            case u'C':
                blocks.append(code(std::nullopt, text));
                break;
            default:
                blocks.append(paragraph(text));
        }
    }
    return numberedBlocks(blocks);
}

// `count` blocks of one kind, each of its own text.
QString run(QChar kind, int count, const QString &word)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out.append(QStringLiteral("%1:%2%3").arg(kind).arg(word).arg(i));
    return out.join(u' ');
}

}  // namespace

class BlockMatchTest : public QObject {
    Q_OBJECT

private slots:
    void blocksThatStayAreMatched_data();
    void blocksThatStayAreMatched();
    void pastTheBoundBlocksMatchByPlace_data();
    void pastTheBoundBlocksMatchByPlace();
    void aRewritePastTheBoundKeepsTheModelRight();
};

void BlockMatchTest::blocksThatStayAreMatched_data()
{
    QTest::addColumn<QString>("old");
    QTest::addColumn<QString>("now");
    QTest::addColumn<int>("first");
    QTest::addColumn<QList<qsizetype>>("from");

    QTest::newRow("the same") << "H:a P:b"
                              << "H:a P:b" << 0 << QList<qsizetype>{0, 1};
    QTest::newRow("a block added above") << "P:b T:c"
                                         << "H:a P:b T:c" << 0 << QList<qsizetype>{-1, 0, 1};
    QTest::newRow("a block gone above") << "H:a P:b T:c"
                                        << "P:b T:c" << 0 << QList<qsizetype>{1, 2};
    QTest::newRow("a paragraph grew in place") << "P:b T:c"
                                               << "P:bb T:c" << 0 << QList<qsizetype>{0, 1};
    QTest::newRow("a table grew at the end") << "P:b T:c"
                                             << "P:b T:cc" << 0 << QList<qsizetype>{0, 1};
    QTest::newRow("a block of another kind takes no old block's place")
        << "P:a T:x P:c"
        << "P:a L:x P:c" << 0 << QList<qsizetype>{0, -1, 2};
    QTest::newRow("changed between alike blocks, by kind")
        << "H:a P:b L:c H:d"
        << "H:a L:x P:y L:z H:d" << 0 << QList<qsizetype>{0, -1, 1, 2, 3};
    QTest::newRow("blocks before `first` are taken as they are") << "P:a P:b"
                                                                 << "P:x P:b P:c" << 1 << QList<qsizetype>{0, 1, -1};
    QTest::newRow("everything gone") << "P:a P:b"
                                     << "" << 0 << QList<qsizetype>{};
    QTest::newRow("from nothing") << ""
                                  << "P:a" << 0 << QList<qsizetype>{-1};
    // Past the bound of edits for the alike blocks, still within it by kind:
    // a rewrite of 150 paragraphs under a new heading.
    QList<qsizetype> rewritten{-1};
    for (qsizetype i = 0; i < 150; ++i)
        rewritten.append(i);
    QTest::newRow("150 paragraphs rewritten under a new heading")
        << run(u'P', 150, "old") << "H:new " + run(u'P', 150, "new") << 0 << rewritten;
}

// Each new block continues the old block it is, or grew from: in order,
// alike ones first, then ones of the same kind between them.
void BlockMatchTest::blocksThatStayAreMatched()
{
    QFETCH(QString, old);
    QFETCH(QString, now);
    QFETCH(int, first);
    QFETCH(QList<qsizetype>, from);
    QCOMPARE(blockmatch::matchBlocks(blocksOf(old), blocksOf(now), first), from);
}

void BlockMatchTest::pastTheBoundBlocksMatchByPlace_data()
{
    QTest::addColumn<int>("kinds");  // headings, then as many paragraphs; the new text the other way round
    QTest::addColumn<bool>("byPlace");
    // Every block's text is new, so that no block is alike; by kind the
    // longest match keeps one of the two runs, 2 · `kinds` edits.
    QTest::newRow("at the bound") << int(blockmatch::kMostEdits / 2) << false;
    QTest::newRow("one past the bound") << int(blockmatch::kMostEdits / 2 + 1) << true;
    QTest::newRow("far past the bound") << 1000 << true;
}

// Within the bound a rewrite still keeps each block's kind (a heading never
// continues a paragraph's row); past it the blocks are paired by place, each
// new block in the row its place had, whatever its kind.
void BlockMatchTest::pastTheBoundBlocksMatchByPlace()
{
    QFETCH(int, kinds);
    QFETCH(bool, byPlace);
    const QList<MarkdownBlock> old = blocksOf(run(u'H', kinds, "a") + u' ' + run(u'P', kinds, "b"));
    const QList<MarkdownBlock> now = blocksOf(run(u'P', kinds, "c") + u' ' + run(u'H', kinds, "d"));
    const QList<qsizetype> from = blockmatch::matchBlocks(old, now, 0);
    QCOMPARE(from.size(), now.size());
    if (byPlace) {
        for (qsizetype row = 0; row < now.size(); ++row)
            QCOMPARE(from[row], row);
        return;
    }
    qsizetype matched = 0;
    qsizetype last = -1;
    for (qsizetype row = 0; row < now.size(); ++row) {
        if (from[row] < 0)
            continue;
        ++matched;
        QVERIFY(from[row] > last);
        last = from[row];
        QCOMPARE(old[from[row]].kind.index(), now[row].kind.index());
    }
    QCOMPARE(matched, qsizetype(kinds));
}

// A final text that rewrites more blocks than the bound: the model takes it
// in as rows changed in place (never a reset), under Qt's range checks, its
// live rows too, and ends with the blocks of a fresh parse.
void BlockMatchTest::aRewritePastTheBoundKeepsTheModelRight()
{
    const int kinds = int(blockmatch::kMostEdits);
    QString before;
    QString after;
    for (int i = 0; i < kinds; ++i) {
        before += QStringLiteral("## Heading %1\n\n").arg(i);
        after += QStringLiteral("Paragraph %1.\n\n").arg(i);
    }
    for (int i = 0; i < kinds; ++i) {
        before += QStringLiteral("Paragraph %1.\n\n").arg(i);
        after += QStringLiteral("## Heading %1\n\n").arg(i);
    }
    MarkdownBlockModel model;
    model.setLayoutWidth(400);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester liveTester(model.liveBlocks(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setText(before);
    model.refreshBlocks();
    model.setLiveRange(kinds - 5, kinds + 5);
    QList<QPersistentModelIndex> rows;
    for (int row = 0; row < model.count(); ++row)
        rows.append(model.index(row));

    model.setText(after);
    model.refreshBlocks();
    QCOMPARE(describe(model.blocks()), describe(MarkdownView::parseBlocks(MarkdownView::preprocess(after))));
    for (int row = 0; row < model.count(); ++row)
        QCOMPARE(rows[row].row(), row);
    QCOMPARE(model.liveBlocks()->rowCount(), 11);
    for (int live = 0; live < 11; ++live) {
        const QModelIndex index = model.liveBlocks()->index(live);
        QCOMPARE(model.liveBlocks()->data(index, MarkdownBlockModel::RowRole).toInt(), kinds - 5 + live);
        QCOMPARE(model.liveBlocks()->data(index, MarkdownBlockModel::ContentRole).toString(),
                 model.blocks()[kinds - 5 + live].content);
    }
}

QTEST_MAIN(BlockMatchTest)
#include "tst_blockmatch.moc"
