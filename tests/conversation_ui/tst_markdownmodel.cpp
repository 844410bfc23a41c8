#include "markdownblockmodel.h"
#include "markdownparser.h"
#include "markdowntablerowmodel.h"
#include "markdowntestutil.h"
#include "messagebubble.h"
#include "tagsamples.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

#include <limits>

using namespace markdowntest;

namespace {

// Every body row's cells of table block `row`, from its row model, as a view
// scrolled over the whole table reads them.
QVariantList bodyCells(const MarkdownBlockModel &model, int row)
{
    auto *rows = model.data(model.index(row), MarkdownBlockModel::TableRowsRole).value<MarkdownTableRowModel *>();
    if (!rows)
        return {};
    rows->setLiveRange(0, rows->count() - 1);
    QVariantList out;
    for (int shown = 0; shown < rows->rowCount(); ++shown)
        out.append(rows->data(rows->index(shown), MarkdownTableRowModel::CellsRole));
    return out;
}

}  // namespace

class MarkdownModelTest : public QObject {
    Q_OBJECT

private slots:
    void streamingReportsOnlyChangedRows_data();
    void streamingReportsOnlyChangedRows();
    void parsesOnceForTheLastText();
    void emptyTextHasNoRows();
    void roles();
    void listItemsCarryTheirMarkerAndDepth_data();
    void listItemsCarryTheirMarkerAndDepth();
    void colourChangeRendersAgain();
    void liveRangeReportsOnlyFlippedRows();
    void liveBlocksFollowTheRangeAndTheLayout();
    void columnWidths_data();
    void columnWidths();
    void aTableHasItsHeadersColumns_data();
    void aTableHasItsHeadersColumns();
    void taggedAnswersShowTheirWords_data() { tagsamples::addTaggedAnswers(); }
    void taggedAnswersShowTheirWords();
    void aStreamingAnswerHidesItsOpenSection();
    void blocksThatStayKeepTheirRows_data();
    void blocksThatStayKeepTheirRows();
    void viewsAnsweringEveryChangeSettle();
};

void MarkdownModelTest::streamingReportsOnlyChangedRows_data()
{
    QTest::addColumn<QString>("name");
    for (const QString &name : answerFixtures())
        QTest::newRow(qPrintable(name)) << name;
}

// A streamed answer: rows follow the full parse after every commit, the rows
// that stay keep their blocks (the model's own rows, followed by persistent
// indexes), dataChanged names exactly the rows that stay with another text or
// kind, and the model is never reset.
void MarkdownModelTest::streamingReportsOnlyChangedRows()
{
    QFETCH(QString, name);
    const QString answer = fixture(name);
    MarkdownBlockModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSet<int> reported;
    connect(&model, &QAbstractItemModel::dataChanged, this,
            [&](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
                if (roles.isEmpty())  // not only a place that moved
                    for (int row = from.row(); row <= to.row(); ++row)
                        reported.insert(row);
            });
    for (qsizetype length = 0; length < answer.size() + 40; length += 40) {
        const QList<MarkdownBlock> before = model.blocks();
        QList<QPersistentModelIndex> rows;
        for (int row = 0; row < model.rowCount(); ++row)
            rows.append(model.index(row));
        reported.clear();
        model.setText(answer.left(length));
        model.refreshBlocks();
        const QList<MarkdownBlock> expected = MarkdownView::parseBlocks(MarkdownView::preprocess(answer.left(length)));
        QCOMPARE(describe(model.blocks()), describe(expected));
        QCOMPARE(model.rowCount(), expected.size());
        QSet<int> changed;
        for (qsizetype old = 0; old < rows.size(); ++old) {
            if (!rows[old].isValid())
                continue;
            const int row = rows[old].row();
            // A block stays only as a block of its kind, and in order.
            QCOMPARE(expected[row].kind.index(), before[old].kind.index());
            if (old > 0 && rows[old - 1].isValid())
                QVERIFY(rows[old - 1].row() < row);
            if (expected[row].content != before[old].content || !(expected[row].kind == before[old].kind))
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
    QCOMPARE(role(4, MarkdownBlockModel::ColumnCountRole).toInt(), 2);
    QCOMPARE(role(4, MarkdownBlockModel::HeadersRole).toStringList(), (QStringList{"A", "B"}));
    const QVariantList cells = bodyCells(model, 4);
    QCOMPARE(cells.size(), 2);
    QCOMPARE(cells[0].toStringList().size(), 2);
    QCOMPARE(cells[1].toStringList().size(), 2);
    QVERIFY(cells[0].toStringList()[0].contains(QStringLiteral("font-style:italic")));
    QVERIFY(cells[1].toStringList()[0].contains(u'x'));
    QVERIFY(!cells[1].toStringList()[1].contains(u'x'));
    QCOMPARE(role(5, MarkdownBlockModel::KindRole).toInt(), int(MarkdownBlockModel::Quote));
}

void MarkdownModelTest::listItemsCarryTheirMarkerAndDepth_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("items");  // "depth marker text" per row

    QTest::newRow("a bullet nested in a numbered list")
        << "1. one\n2. two\n   - nested\n3. three"
        << QStringList{"0 1. one", "0 2. two", u"1 \u25e6 nested"_qs, "0 3. three"};
    QTest::newRow("numbers nested in a bullet, two spaces")
        << "- a\n  1. x\n  2. y\n- b" << QStringList{u"0 \u2022 a"_qs, "1 1. x", "1 2. y", u"0 \u2022 b"_qs};
    QTest::newRow("three levels, four spaces") << "1. a\n    1. b\n        - c\n    2. d\n2. e"
                                               << QStringList{"0 1. a", "1 1. b", u"2 \u25aa c"_qs, "1 2. d", "0 2. e"};
}

// The screen's rows: each item's marker counts within its own list, and its
// depth places it under its parent.
void MarkdownModelTest::listItemsCarryTheirMarkerAndDepth()
{
    QFETCH(QString, text);
    QFETCH(QStringList, items);
    MarkdownBlockModel model;
    model.setText(text);
    model.refreshBlocks();
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        QCOMPARE(model.data(index, MarkdownBlockModel::KindRole).toInt(), int(MarkdownBlockModel::ListItem));
        rows.append(QStringLiteral("%1 %2 %3")
                        .arg(model.data(index, MarkdownBlockModel::DepthRole).toInt())
                        .arg(model.data(index, MarkdownBlockModel::MarkerRole).toString(),
                             model.data(index, MarkdownBlockModel::PlainTextRole).toString()));
    }
    QCOMPARE(rows, items);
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

// A view narrows the live rows to those near the screen: only rows whose state
// flips report, and rows away from the screen carry no rendered text.
void MarkdownModelTest::liveRangeReportsOnlyFlippedRows()
{
    MarkdownBlockModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QString text;
    for (int i = 0; i < 10; ++i)
        text += QStringLiteral("Paragraph **%1**\n\n").arg(i);
    model.setText(text);
    model.refreshBlocks();
    QCOMPARE(model.rowCount(), 10);
    const auto live = [&](int row) { return model.data(model.index(row), MarkdownBlockModel::LiveRole).toBool(); };
    const auto rich = [&](int row) {
        return model.data(model.index(row), MarkdownBlockModel::RichTextRole).toString();
    };
    for (int row = 0; row < 10; ++row)
        QVERIFY(live(row));  // everything until a view narrows it

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    const auto ranges = [&] {
        QStringList out;
        for (const QList<QVariant> &args : changed) {
            const bool live = args[2].value<QList<int>>().contains(MarkdownBlockModel::LiveRole);
            out.append(QStringLiteral("%1-%2%3")
                           .arg(args[0].toModelIndex().row())
                           .arg(args[1].toModelIndex().row())
                           .arg(live ? QString() : QStringLiteral(" (not the live role)")));
        }
        changed.clear();
        return out;
    };
    model.setLiveRange(3, 5);
    QCOMPARE(ranges(), (QStringList{"0-2", "6-9"}));
    QVERIFY(!live(2) && live(3) && live(5) && !live(6));
    QVERIFY(rich(2).isEmpty());
    QVERIFY(rich(4).contains(QStringLiteral("4")));
    QCOMPARE(model.data(model.index(2), MarkdownBlockModel::ContentRole).toString(), QStringLiteral("Paragraph **2**"));

    model.setLiveRange(4, std::numeric_limits<int>::max());  // scrolled down, open to the end
    QCOMPARE(ranges(), (QStringList{"3-3", "6-9"}));
    QVERIFY(rich(9).contains(QStringLiteral("9")));
    model.setLiveRange(4, std::numeric_limits<int>::max());
    QCOMPARE(ranges(), QStringList{});

    // Rows streamed in at the end are live while the range is open to the end.
    model.setText(text + QStringLiteral("The last one"));
    model.refreshBlocks();
    QCOMPARE(model.rowCount(), 11);
    QVERIFY(live(10));
    model.setLiveRange(0, -1);  // off screen altogether
    for (int row = 0; row < 11; ++row)
        QVERIFY(!live(row));
}

// The view makes items only for the live rows, each at its top in the layout:
// the live rows come and go at the ends as the range moves, a block measured
// taller moves the ones below it (and only those are told), and the blocks
// never shown keep a guessed height.
void MarkdownModelTest::liveBlocksFollowTheRangeAndTheLayout()
{
    MarkdownBlockModel model;
    MarkdownLiveBlocks *liveBlocks = model.liveBlocks();
    QAbstractItemModelTester tester(liveBlocks, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QString text;
    for (int i = 0; i < 10; ++i)
        text += QStringLiteral("Paragraph **%1**\n\n").arg(i);
    model.setLayoutWidth(400);
    model.setText(text);
    model.refreshBlocks();
    const auto rows = [&] {
        QList<int> out;
        for (int i = 0; i < liveBlocks->rowCount(); ++i)
            out.append(liveBlocks->data(liveBlocks->index(i), MarkdownBlockModel::RowRole).toInt());
        return out;
    };
    QCOMPARE(rows(), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    QVERIFY(model.blockHeight(0) > 0);  // a guess before it is shown
    QCOMPARE(model.blockTop(1), model.blockHeight(0) + 12);

    for (int row = 0; row < 10; ++row)
        model.setBlockHeight(row, 20);
    QCOMPARE(model.blockTop(9), 9 * 32.0);
    QCOMPARE(model.contentHeight(), 10 * 20 + 9 * 12.0);

    model.setLiveRange(3, 5);
    QCOMPARE(rows(), (QList<int>{3, 4, 5}));
    QCOMPARE(liveBlocks->data(liveBlocks->index(0), MarkdownBlockModel::ContentRole).toString(),
             QStringLiteral("Paragraph **3**"));
    QVERIFY(liveBlocks->data(liveBlocks->index(0), MarkdownBlockModel::RichTextRole).toString().contains(u'3'));

    QSignalSpy moved(liveBlocks, &QAbstractItemModel::dataChanged);
    QSignalSpy height(&model, &MarkdownBlockModel::contentHeightChanged);
    model.setBlockHeight(1, 50);
    QCOMPARE(moved.size(), 1);
    QCOMPARE(moved[0][0].toModelIndex().row(), 0);
    QCOMPARE(moved[0][1].toModelIndex().row(), 2);
    QCOMPARE(moved[0][2].value<QList<int>>(), QList<int>{MarkdownBlockModel::TopRole});
    QCOMPARE(liveBlocks->data(liveBlocks->index(0), MarkdownBlockModel::TopRole).toReal(), 3 * 32.0 + 30);
    QCOMPARE(height.size(), 1);
    QCOMPARE(model.contentHeight(), 10 * 20 + 9 * 12.0 + 30);
    moved.clear();
    model.setBlockHeight(8, 20);  // measured the same again: nothing moves
    QCOMPARE(moved.size(), 0);

    // The block under a point: the gap below a block counts as that block's.
    QCOMPARE(model.blockAt(0), 0);
    QCOMPARE(model.blockAt(25), 0);
    QCOMPARE(model.blockAt(33), 1);
    QCOMPARE(model.blockAt(1e6), 9);

    model.setLiveRange(1, 4);  // scrolled up
    QCOMPARE(rows(), (QList<int>{1, 2, 3, 4}));
    model.setLiveRange(7, std::numeric_limits<int>::max());  // to the end, nothing in common
    QCOMPARE(rows(), (QList<int>{7, 8, 9}));

    // Rows streamed in at the end are live while the range is open to the end;
    // the new block has a guessed height until it is measured.
    model.setText(text + QStringLiteral("The last one"));
    model.refreshBlocks();
    QCOMPARE(rows(), (QList<int>{7, 8, 9, 10}));
    QVERIFY(model.contentHeight() > 10 * 20 + 10 * 12.0 + 30);

    // A shorter text takes its rows out of the live rows too.
    model.setText(QStringLiteral("Paragraph **0**"));
    model.refreshBlocks();
    QCOMPARE(rows(), QList<int>{});
    QCOMPARE(model.contentHeight(), 20.0);
    model.setLiveRange(0, -1);
    QCOMPARE(rows(), QList<int>{});
}

void MarkdownModelTest::columnWidths_data()
{
    QTest::addColumn<QList<qreal>>("natural");
    QTest::addColumn<qreal>("available");
    QTest::addColumn<QList<qreal>>("expected");
    QTest::newRow("fits") << QList<qreal>{50, 80} << qreal(400) << QList<qreal>{50, 80};
    QTest::newRow("wide column shares") << QList<qreal>{50, 600, 80} << qreal(400) << QList<qreal>{50, 270, 80};
    QTest::newRow("two wide columns") << QList<qreal>{500, 40, 700} << qreal(400) << QList<qreal>{180, 40, 180};
    // Past the floor no column narrows: the table is wider than the space and scrolls.
    QTest::newRow("too many columns") << QList<qreal>(8, 150) << qreal(400) << QList<qreal>(8, 112);
    QTest::newRow("narrow columns keep theirs")
        << QList<qreal>{60, 300, 300, 300, 300} << qreal(300) << QList<qreal>{60, 112, 112, 112, 112};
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

// A table is as wide as its header row, as GitHub's tables are: a body row's
// extra cells are dropped, missing ones are empty. So the widest row never
// sets the width of every other one.
void MarkdownModelTest::aTableHasItsHeadersColumns_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<QList<QStringList>>("rows");  // the cells' plain texts
    QTest::newRow("rows as wide as the header")
        << "| A | B |\n|---|---|\n| 1 | 2 |" << QStringList{"A", "B"} << QList<QStringList>{{"1", "2"}};
    QTest::newRow("a longer row loses its extra cells")
        << "| A | B |\n|---|---|\n| 1 | 2 | 3 | 4 |\n| 5 | 6 |" << QStringList{"A", "B"}
        << QList<QStringList>{{"1", "2"}, {"5", "6"}};
    QTest::newRow("a shorter row gets empty cells")
        << "| A | B | C |\n|---|---|---|\n| 1 |" << QStringList{"A", "B", "C"} << QList<QStringList>{{"1", "", ""}};
    QTest::newRow("a row of a hundred thousand bars")
        << "| A | B |\n|---|---|\n" + QString(100000, u'|') + "\n| 1 | 2 |" << QStringList{"A", "B"}
        << QList<QStringList>{{"", ""}, {"1", "2"}};
}

void MarkdownModelTest::aTableHasItsHeadersColumns()
{
    QFETCH(QString, text);
    QFETCH(QStringList, headers);
    QFETCH(QList<QStringList>, rows);
    MarkdownBlockModel model;
    model.setText(text);
    model.refreshBlocks();
    QCOMPARE(model.rowCount(), 1);
    model.setLiveRange(0, 0);
    const QModelIndex table = model.index(0);
    QCOMPARE(model.data(table, MarkdownBlockModel::KindRole).toInt(), int(MarkdownBlockModel::Table));
    QCOMPARE(model.data(table, MarkdownBlockModel::ColumnCountRole).toInt(), headers.size());
    QCOMPARE(model.data(table, MarkdownBlockModel::HeadersRole).toStringList(), headers);
    QCOMPARE(model.data(table, MarkdownBlockModel::HeaderTextsRole).toStringList().size(), headers.size());
    const QVariantList cells = bodyCells(model, 0);
    QCOMPARE(cells.size(), rows.size());
    for (qsizetype r = 0; r < rows.size(); ++r) {
        QStringList shown;
        for (const QString &rich : cells[r].toStringList()) {
            QTextDocument document;
            document.setHtml(rich);
            shown.append(document.toPlainText());
        }
        QCOMPARE(shown, rows[r]);
    }
}

// What the screen's blocks read, through the roles the views read: the words
// of formatting pairs and code, none of the service's sections.
void MarkdownModelTest::taggedAnswersShowTheirWords()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, hidden);
    MarkdownBlockModel model;
    model.setText(answer);
    model.refreshBlocks();
    QString text;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        text += model.data(index, MarkdownBlockModel::PlainTextRole).toString() + u'\n';
        text += model.data(index, MarkdownBlockModel::HeadersRole).toStringList().join(u' ') + u'\n';
        for (const QVariant &cells : bodyCells(model, row))
            text += cells.toStringList().join(u' ') + u'\n';
    }
    CHECK_TAGGED_TEXT(text, QStringLiteral("the screen"));
}

// An answer's bubble tells its blocks whether the answer still streams: a
// section the service has opened stays hidden until it closes, and once the
// answer is complete a section never closed shows as text. Each step gives
// the blocks of a fresh parse.
void MarkdownModelTest::aStreamingAnswerHidesItsOpenSection()
{
    MarkdownBlockModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    MessageBubble bubble;
    bubble.setAnswerBlocks(&model);
    const auto show = [&](const QString &content, bool streaming) {
        bubble.setMessage(
            ChatMessage{.id = "a", .role = MessageRole::assistant, .content = content, .isStreaming = streaming});
        model.refreshBlocks();
    };
    const auto contents = [&] {
        QStringList out;
        for (const MarkdownBlock &block : model.blocks())
            out.append(block.content);
        return out;
    };

    show("<thinking>\nWeigh s. 139 first", true);
    QCOMPARE(contents(), QStringList());
    show("<thinking>\nWeigh s. 139 first.\n</thinking>\n\nThe accused is <u>not</u> liable", true);
    QCOMPARE(contents(), QStringList{"The accused is not liable"});
    // Once the answer's text has begun, a tag left open may be a draft's
    // placeholder as well as a note: it shows as typed until its closing tag
    // comes, and then the section goes.
    const QString answered = "<thinking>\nWeigh s. 139 first.\n</thinking>\n\nThe accused is <u>not</u> liable.\n\n";
    show(answered + "<reasoning>\nThen", true);
    QCOMPARE(contents(), (QStringList{"The accused is not liable.", "<reasoning> Then"}));
    show(answered + "<reasoning>\nThen", false);
    QCOMPARE(contents(), (QStringList{"The accused is not liable.", "<reasoning> Then"}));
    QCOMPARE(model.blocks(), MarkdownView::parseBlocks(MarkdownView::preprocess(bubble.answerText())));
    show(answered + "<reasoning>\nThen</reasoning>\n\nCosts follow.", true);
    QCOMPARE(contents(), (QStringList{"The accused is not liable.", "Costs follow."}));

    // A drafted notice shows whole while it streams, its placeholders as typed.
    show("To,\n<name>\n<address>\n\nSub: Notice under Section 138", true);
    QCOMPARE(contents(), (QStringList{"To, <name> <address>", "Sub: Notice under Section 138"}));
    QCOMPARE(model.blocks(), MarkdownView::parseBlocks(
                                 MarkdownView::preprocess(bubble.answerText(), MarkdownView::TextState::Streaming)));
}

QTEST_MAIN(MarkdownModelTest)
#include "tst_markdownmodel.moc"

void MarkdownModelTest::blocksThatStayKeepTheirRows_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QList<int>>("rowsNow");  // each old block's row in the new text, -1 when gone
    QTest::addColumn<QList<int>>("changed");  // the rows whose block changed in place
    const QString table = QStringLiteral("| No. | Case |\n|---|---|\n| 1 | Rangappa |\n| 2 | Dashrath |\n");
    const QString grown = table + QStringLiteral("| 3 | Kumar |\n");
    const QString heading = QStringLiteral("## Cases\n\n");
    const QString p1 = QStringLiteral("Held under Section 138.\n\n");
    const QString p2 = QStringLiteral("Held under Section 139 of the Act.\n\n");
    const QString items = QStringLiteral("- reported\n- unreported\n\n");
    QTest::newRow("a heading before a table") << table << heading + table << QList<int>{1} << QList<int>{};
    QTest::newRow("a heading before a table that grew")
        << p1 + table << heading + p1 + grown << QList<int>{1, 2} << QList<int>{2};
    QTest::newRow("a heading gone") << heading + p1 + table << p1 + table << QList<int>{-1, 0, 1} << QList<int>{};
    QTest::newRow("a paragraph changed above") << p1 + table << p2 + table << QList<int>{0, 1} << QList<int>{0};
    QTest::newRow("blocks in and out") << p1 + items + table << heading + p2 + QStringLiteral("- reported\n\n") + grown
                                       << QList<int>{1, 2, -1, 3} << QList<int>{1, 3};
    QTest::newRow("blocks after the table") << table + p1 << table + items + p1 << QList<int>{0, 3} << QList<int>{};
    QTest::newRow("the table became paragraphs")
        << p1 + table << p1 + QStringLiteral("1. Rangappa\n\n2. Dashrath\n") << QList<int>{0, -1} << QList<int>{};
    QTest::newRow("a streamed paragraph grew")
        << p1 + QStringLiteral("Held") << p1 + QStringLiteral("Held in 2019.") << QList<int>{0, 1} << QList<int>{1};
}

// A new text that puts blocks before others, takes some away or changes
// some: each block that stays keeps its row, moved only by the rows inserted
// and removed before it; a block that grew or changed (of the same kind) is
// told as changed in its row; a table that stays keeps its body rows and
// their measured heights. The live blocks keep the blocks they hold.
void MarkdownModelTest::blocksThatStayKeepTheirRows()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QList<int>, rowsNow);
    QFETCH(QList<int>, changed);
    MarkdownBlockModel model;
    model.setLayoutWidth(400);
    model.setText(before);
    model.refreshBlocks();
    QCOMPARE(model.count(), rowsNow.size());
    model.setLiveRange(0, model.count() - 1);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester liveTester(model.liveBlocks(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QList<QPersistentModelIndex> rows;
    QList<QPersistentModelIndex> liveRows;
    QList<MarkdownTableRowModel *> tables;
    for (int row = 0; row < model.count(); ++row) {
        rows.append(model.index(row));
        liveRows.append(model.liveBlocks()->index(row));
        auto *table = model.data(model.index(row), MarkdownBlockModel::TableRowsRole).value<MarkdownTableRowModel *>();
        tables.append(table);
        if (table) {
            table->setLiveRange(0, table->count() - 1);
            table->setRowHeight(0, 77);
        }
    }
    QSet<int> told;
    connect(&model, &QAbstractItemModel::dataChanged, this,
            [&](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
                if (roles.isEmpty())
                    for (int row = from.row(); row <= to.row(); ++row)
                        told.insert(row);
            });

    model.setText(after);
    model.refreshBlocks();

    const QList<MarkdownBlock> expected = MarkdownView::parseBlocks(MarkdownView::preprocess(after));
    QCOMPARE(describe(model.blocks()), describe(expected));
    QCOMPARE(model.blocks(), expected);
    for (qsizetype old = 0; old < rowsNow.size(); ++old) {
        QCOMPARE(rows[old].isValid() ? rows[old].row() : -1, rowsNow[old]);
        QCOMPARE(liveRows[old].isValid() ? liveRows[old].row() : -1, rowsNow[old]);
        if (rowsNow[old] < 0 || !tables[old])
            continue;
        auto *table =
            model.data(model.index(rowsNow[old]), MarkdownBlockModel::TableRowsRole).value<MarkdownTableRowModel *>();
        QCOMPARE(table, tables[old]);
        QCOMPARE(table->rowTop(1) - table->rowTop(0), 77.0);
        QCOMPARE(bodyCells(model, rowsNow[old]).size(),
                 std::get<MarkdownBlock::Table>(expected[rowsNow[old]].kind).rows.size());
    }
    QCOMPARE(QList<int>(told.begin(), told.end()).size(), changed.size());
    for (const int row : changed)
        QVERIFY2(told.contains(row), qPrintable(QString::number(row)));
    // The live blocks are the new text's, each telling its own row.
    model.setLiveRange(0, model.count() - 1);
    QCOMPARE(model.liveBlocks()->rowCount(), model.count());
    for (int row = 0; row < model.count(); ++row) {
        const QModelIndex live = model.liveBlocks()->index(row);
        QCOMPARE(model.liveBlocks()->data(live, MarkdownBlockModel::RowRole).toInt(), row);
        QCOMPARE(model.liveBlocks()->data(live, MarkdownBlockModel::ContentRole).toString(), expected[row].content);
    }
}

// A view that answers each change of its rows with another (it measures the
// first block at a new height whenever it hears of one): the change is told
// in a few passes and stops there, rather than calling itself without end;
// the next change is told as usual.
void MarkdownModelTest::viewsAnsweringEveryChangeSettle()
{
    MarkdownBlockModel model;
    model.setLayoutWidth(400);
    model.setText(QStringLiteral("One.\n\nTwo.\n\nThree."));
    model.refreshBlocks();
    MarkdownLiveBlocks *live = model.liveBlocks();
    QAbstractItemModelTester tester(live, QAbstractItemModelTester::FailureReportingMode::QtTest);
    int told = 0;
    const QMetaObject::Connection answer = connect(live, &QAbstractItemModel::dataChanged, this, [&] {
        ++told;
        model.setBlockHeight(0, 100 + told);
    });
    model.setBlockHeight(0, 100);
    // Once a pass: the change itself, then four of the view's answers, the
    // bound of the view's own window loop.
    QCOMPARE(told, 5);
    disconnect(answer);

    told = 0;
    QSignalSpy moved(live, &QAbstractItemModel::dataChanged);
    model.setBlockHeight(1, 40);
    QVERIFY(!moved.isEmpty());
    // The first block keeps the last height the view gave it (105).
    QCOMPARE(model.blockTop(2), 105 + 12 + 40 + 12.0);
    QCOMPARE(live->data(live->index(2), MarkdownBlockModel::TopRole).toReal(), model.blockTop(2));
}
