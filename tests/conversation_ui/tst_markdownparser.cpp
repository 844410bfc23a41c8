/*
 * Checks the Markdown block parser against lists of expected blocks, and the stream parser against
 * the block parser. The first half is table-driven: text goes through preprocess and parseBlocks,
 * and the result is compared with blocks written by hand, so those rows are the specification of
 * the grammar. The second half has few expected values of its own: it feeds growing prefixes of
 * one text to a MarkdownStreamParser and takes a fresh full parse of the same prefix as the truth.
 * A grammar change therefore shows up in the first half, and a fault in carrying state between
 * updates in the second. Both random tests use fixed seeds, so their texts repeat from run to run.
 */
#include "markdownparser.h"
#include "markdownstreamparser.h"
#include "markdowntestutil.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

using namespace markdowntest;
using Blocks = QList<MarkdownBlock>;

// QTest runs the private slots as tests and calls a slot named like a test with "_data" added
// first, to fill the rows that QFETCH then reads by column name. Renaming one of a pair without
// the other cuts the test off from its rows.
class MarkdownParserTest : public QObject {
    Q_OBJECT

private slots:
    void blocks_data();
    void blocks();
    // Both tests share one set of rows, so a case added to blocks_data is checked through
    // parseBlocks, through the stream parser and through forEachBlock.
    void blocksOneAtATime_data() { blocks_data(); }
    void blocksOneAtATime();
    void headingLevel_data();
    void headingLevel();
    void tableSeparator_data();
    void tableSeparator();
    void tableCells_data();
    void tableCells();
    void unicodeClassesMatchTheRegularExpression();
    void streamedAnswersMatchAFullParse_data();
    void streamedAnswersMatchAFullParse();
    void streamingReparsesOnlyTheTail();
    void randomEditsMatchAFullParse();
    void longLinesStreamedInPiecesMatchAFullParse();
    void numberingAfterABlankLineStreamed_data();
    void numberingAfterABlankLineStreamed();
};

void MarkdownParserTest::blocks_data()
{
    // The columns come before the rows, and each row must give its values in this order and with
    // exactly these types, as QFETCH looks them up by type too.
    QTest::addColumn<QString>("text");
    QTest::addColumn<Blocks>("expected");

    QTest::newRow("heading, paragraph of two lines, two bullets")
        << "# Title\nline one\nline two\n\n- first\n- second"
        << Blocks{heading(1, "Title"), paragraph("line one line two"), bullet("first"), bullet("second")};
    // The blank line ends the count: c is written as 3 but comes out as 1, as the number in the
    // source plays no part.
    QTest::newRow("numbering restarts after a blank line")
        << "1. a\n2. b\n\n3. c" << Blocks{numbered(1, "a"), numbered(2, "b"), numbered(1, "c")};
    // The continuation line does not become part of the item. It is a paragraph of its own that
    // keeps its three leading spaces, and the count goes on past it to 2.
    QTest::newRow("indented continuation is a paragraph between items")
        << "1. first\n   continued\n2. second"
        << Blocks{numbered(1, "first"), paragraph("   continued"), numbered(2, "second")};
    QTest::newRow("source number is dropped")
        << "7. seven\n8. eight" << Blocks{numbered(1, "seven"), numbered(2, "eight")};
    // These blocks leave the count alone when no blank line stands between: a is 1, b after the
    // code is 2, c after the quote is 3 and d after the table is 4.
    QTest::newRow("numbering survives code, quote and table")
        << "1. a\n```\nc\n```\n2. b\n> q\n3. c\n| x |\n|---|\n4. d"
        << Blocks{numbered(1, "a"), code(std::nullopt, "c"), numbered(2, "b"), quote("q"),
                  numbered(3, "c"), table({"x"}, {}),        numbered(4, "d")};
    // The opposite of the row above: each of these three blocks sends the count back to 1, so a,
    // b, c and e are all numbered 1.
    QTest::newRow("heading, break and bullet reset numbering")
        << "1. a\n# H\n1. b\n---\n1. c\n- d\n1. e"
        << Blocks{numbered(1, "a"), heading(1, "H"), numbered(1, "b"), thematicBreak(),
                  numbered(1, "c"), bullet("d"),     numbered(1, "e")};
    // Exactly one space after the marker is taken away. The second one and any trailing space stay
    // in the content, unlike in headings, which are trimmed.
    QTest::newRow("item content is not trimmed")
        << "1.  two spaces \n-  bullet \nend"
        << Blocks{numbered(1, " two spaces "), bullet(" bullet "), paragraph("end")};

    // Nested lists: an indented item under an open list nests by its
    // indentation, and the list it interrupts numbers on.
    QTest::newRow("bullet nested in a numbered list, three spaces")
        << "1. one\n2. two\n   - nested\n3. three"
        << Blocks{numbered(1, "one"), numbered(2, "two"), bullet("nested", 1), numbered(3, "three")};
    QTest::newRow("bullet nested by two spaces")
        << "1. one\n  - nested\n2. two" << Blocks{numbered(1, "one"), bullet("nested", 1), numbered(2, "two")};
    QTest::newRow("bullet nested by four spaces")
        << "1. one\n    * nested\n    * again\n2. two"
        << Blocks{numbered(1, "one"), bullet("nested", 1), bullet("again", 1), numbered(2, "two")};
    QTest::newRow("bullet nested by a tab") << "- a\n\t- b\n- c" << Blocks{bullet("a"), bullet("b", 1), bullet("c")};
    // A nested list counts apart from its neighbours: x and y are 1 and 2, and after the outer
    // item b a new nested list begins, so z is 1 again.
    QTest::newRow("numbered list nested in a bullet, numbered on its own")
        << "- a\n  1. x\n  2. y\n- b\n  1. z"
        << Blocks{bullet("a"), numbered(1, "x", 1), numbered(2, "y", 1), bullet("b"), numbered(1, "z", 1)};
    // The outer count lives on while a nested list runs: b is 2 and c is 3, although x, y and z
    // were numbered in between.
    QTest::newRow("numbered lists nested in a numbered list")
        << "1. a\n   1. x\n   2. y\n2. b\n   1. z\n3. c"
        << Blocks{numbered(1, "a"), numbered(1, "x", 1), numbered(2, "y", 1),
                  numbered(2, "b"), numbered(1, "z", 1), numbered(3, "c")};
    // The item e returns from level 2 to level 1 by its indentation, and f, back at the margin,
    // takes up the outermost count at 2.
    QTest::newRow("three levels and back to the middle")
        << "1. a\n   - b\n     1. c\n     2. d\n   - e\n2. f"
        << Blocks{numbered(1, "a"),    bullet("b", 1), numbered(1, "c", 2),
                  numbered(2, "d", 2), bullet("e", 1), numbered(2, "f")};
    QTest::newRow("a bullet between numbered items of one level restarts them")
        << "- a\n  1. x\n  - y\n  1. z"
        << Blocks{bullet("a"), numbered(1, "x", 1), bullet("y", 1), numbered(1, "z", 1)};
    // A single space is too little to nest, yet it does not turn the line into a paragraph either
    // while a list is open: b stays a sibling of a.
    QTest::newRow("one space is no nesting") << "- a\n - b\n- c" << Blocks{bullet("a"), bullet("b"), bullet("c")};
    // Here b opens level 1 with four spaces. The two spaces of c are fewer but still more than the
    // margin, so c joins level 1 rather than dropping to level 0.
    QTest::newRow("an item less indented than its sibling stays its sibling")
        << "- a\n    - b\n  - c\n- d" << Blocks{bullet("a"), bullet("b", 1), bullet("c", 1), bullet("d")};
    // A blank line affects the count but not the nesting: x is still one level below a, while b
    // starts again at 1.
    QTest::newRow("nesting holds across a blank line, numbering restarts")
        << "1. a\n\n   - x\n\n2. b" << Blocks{numbered(1, "a"), bullet("x", 1), numbered(1, "b")};
    QTest::newRow("a nested item ends the paragraph under a list")
        << "- a\npara\n  - x" << Blocks{bullet("a"), paragraph("para"), bullet("x", 1)};
    // With the list closed by the heading, an indented marker has nothing to nest under, so the
    // line is read as a paragraph with its indentation kept.
    QTest::newRow("a heading closes the list")
        << "- a\n# H\n  - x" << Blocks{bullet("a"), heading(1, "H"), paragraph("  - x")};
    // An indented run of asterisks is a break even under an open list, and it closes that list,
    // which leaves the indented "- b" a paragraph.
    QTest::newRow("indented break and fence stay what they are")
        << "- a\n  ***\n  - b" << Blocks{bullet("a"), thematicBreak(), paragraph("  - b")};
    // Levels run from 0 to 7. The items 8 and 9 are indented further but stay at level 7, and the
    // unindented last item still returns to level 0.
    QTest::newRow("nesting stops at eight levels")
        << "- 0\n  - 1\n    - 2\n      - 3\n        - 4\n          - 5\n            - 6\n              - 7\n"
           "                - 8\n                  - 9\n- top"
        << Blocks{bullet("0"),    bullet("1", 1), bullet("2", 2), bullet("3", 3), bullet("4", 4), bullet("5", 5),
                  bullet("6", 6), bullet("7", 7), bullet("8", 7), bullet("9", 7), bullet("top")};

    QTest::newRow("fence with label") << "```json\n{\"a\": 1}\n```" << Blocks{code("json", "{\"a\": 1}")};
    QTest::newRow("fence label of spaces is absent") << "```   \ncode\n```" << Blocks{code(std::nullopt, "code")};
    // While an answer streams in, its closing fence is not there yet, so an open fence has to take
    // everything to the end, blank lines and would-be headings included.
    QTest::newRow("unterminated fence swallows the rest")
        << "```\na\n\nb\n# not a heading\n- nor a bullet"
        << Blocks{code(std::nullopt, "a\n\nb\n# not a heading\n- nor a bullet")};
    // The first three backticks are the fence and the rest of the line is the label, here a single
    // backtick. Three backticks are then enough to close it.
    QTest::newRow("four backticks give a backtick label") << "````\nx\n```" << Blocks{code("`", "x")};
    // Only the start of the closing line counts: the text after the backticks is dropped and does
    // not reach the paragraph that follows.
    QTest::newRow("closing line may carry text")
        << "```\nx\n``` trailing\nafter" << Blocks{code(std::nullopt, "x"), paragraph("after")};
    QTest::newRow("marker inside a line does not close")
        << "```\nx ``` y\n```" << Blocks{code(std::nullopt, "x ``` y")};
    // Neither trimming nor inline marks apply inside a fence: leading and trailing spaces, the
    // blank line and the asterisks come out as written.
    QTest::newRow("code keeps its lines unchanged")
        << "```py\n  indented  \n\n*stars*\n```" << Blocks{code("py", "  indented  \n\n*stars*")};
    QTest::newRow("indented fence is a paragraph")
        << "x\n\n  ```\ncode" << Blocks{paragraph("x"), paragraph("  ``` code")};
    QTest::newRow("empty fence") << "```\n```" << Blocks{code(std::nullopt, "")};

    // The header fixes the width at two: the third cell of the first row is dropped, and the row
    // with one cell gets an empty second one.
    QTest::newRow("table rows take the header's number of cells")
        << "| A | B |\n| --- | :--: |\n| 1 | 2 | 3 |\n| only |\nnext"
        << Blocks{table({"A", "B"}, {{"1", "2"}, {"only", ""}}), paragraph("next")};
    // The long row could be split into thousands of empty cells, but with a header of one column
    // it yields just one.
    QTest::newRow("a row of bars is the header's width")
        << "| A |\n|---|\n" + QString(5000, u'|') + "\n| x | y |" << Blocks{table({"A"}, {{""}, {"x"}})};
    // A header row of `cells` cells "a".
    const auto header = [](qsizetype cells) {
        // Joins the cells with bars and adds the outer ones, so header(2) gives "| a | a |".
        return QStringLiteral("| ") + QStringList(cells, QStringLiteral("a")).join(QStringLiteral(" | ")) +
               QStringLiteral(" |");
    };
    // The separator has one cell and the header kMaxTableColumns, so their widths need not agree.
    // The body row's single cell is filled up with empty ones to the header's width.
    QTest::newRow("a header as wide as a table may be")
        << header(MarkdownView::kMaxTableColumns) + "\n|---|\n| 1 |"
        << Blocks{table(QStringList(MarkdownView::kMaxTableColumns, QStringLiteral("a")),
                        {QStringList{"1"} + QStringList(MarkdownView::kMaxTableColumns - 1, QString())})};
    // One column past the limit and no table is made. The three lines do not merge into one
    // paragraph, as a line that starts with a bar ends the paragraph before it.
    QTest::newRow("a header wider than a table may be stays text")
        << header(MarkdownView::kMaxTableColumns + 1) + "\n|---|\n| 1 |"
        << Blocks{paragraph(header(MarkdownView::kMaxTableColumns + 1)), paragraph("|---|"), paragraph("| 1 |")};
    // Of the lines of a table only the separator may be indented: the next two rows show an
    // indented header making no table and an indented body line ending one.
    QTest::newRow("indented separator still separates")
        << "| A | B |\n   | --- | --- |\n| 1 | 2 |" << Blocks{table({"A", "B"}, {{"1", "2"}})};
    QTest::newRow("indented header is no table line")
        << "x\n\n  | A | B |\n| --- | --- |"
        << Blocks{paragraph("x"), paragraph("  | A | B |"), paragraph("| --- | --- |")};
    QTest::newRow("indented body line ends the table")
        << "| A |\n|---|\n  | 1 |" << Blocks{table({"A"}, {}), paragraph("  | 1 |")};
    QTest::newRow("two hyphens per cell is no separator")
        << "| A | B |\n| -- | -- |\n| 1 | 2 |"
        << Blocks{paragraph("| A | B |"), paragraph("| -- | -- |"), paragraph("| 1 | 2 |")};
    // A backslash does not protect a bar: the header becomes three cells, the first of which keeps
    // the backslash.
    QTest::newRow("escaped bar still splits") << "| a \\| b | c |\n|---|---|" << Blocks{table({"a \\", "b", "c"}, {})};
    QTest::newRow("bar line without separator continues as paragraph")
        << "| not a table\nmore" << Blocks{paragraph("| not a table more")};
    QTest::newRow("table without body rows") << "| A |\n|---|" << Blocks{table({"A"}, {})};

    // A line of hyphens under text is a break and does not make the text a heading, so text
    // already shown as a paragraph does not change its kind when the hyphens arrive.
    QTest::newRow("no underlined heading") << "text\n---" << Blocks{paragraph("text"), thematicBreak()};
    // The bullet rule wins over the break rule: "- " opens an item, and what follows, "- -", is
    // merely its content.
    QTest::newRow("spaced hyphens are a bullet") << "- - -" << Blocks{bullet("- -")};
    QTest::newRow("spaced asterisks are a bullet") << "* * *" << Blocks{bullet("* *")};
    QTest::newRow("indented asterisks are a break") << "  ***  " << Blocks{thematicBreak()};
    QTest::newRow("underscores are a break") << "a\n____\nb" << Blocks{paragraph("a"), thematicBreak(), paragraph("b")};
    QTest::newRow("mixed markers are no break") << "-*-" << Blocks{paragraph("-*-")};

    // Quote lines are not joined as paragraph lines are: each one makes its own block.
    QTest::newRow("consecutive quotes stay separate") << "> one\n> two" << Blocks{quote("one"), quote("two")};
    QTest::newRow("quote needs its space") << ">no space" << Blocks{paragraph(">no space")};
    QTest::newRow("quote keeps inner spaces") << ">  spaced \nend" << Blocks{quote(" spaced "), paragraph("end")};

    QTest::newRow("seven hashes") << "####### seven" << Blocks{paragraph("####### seven")};
    QTest::newRow("hash and word") << "#word" << Blocks{paragraph("#word")};
    QTest::newRow("indented hash") << "x\n\n  # indented" << Blocks{paragraph("x"), paragraph("  # indented")};
    // The space is what makes a heading: "# " is one with empty content, while "#word" and a hash
    // followed by a tab are plain text.
    QTest::newRow("hash and a space only") << "# \nafter" << Blocks{heading(1, ""), paragraph("after")};
    QTest::newRow("hash and tab") << "#\ttab" << Blocks{paragraph("#\ttab")};
    // The trimming covers Unicode spaces as well, here a tab and the ideographic space U+3000.
    QTest::newRow("heading content trimmed")
        << "###   Title \t\u3000\nx" << Blocks{heading(3, "Title"), paragraph("x")};
    QTest::newRow("level six") << "###### six" << Blocks{heading(6, "six")};
    QTest::newRow("no-heading hash line ends a paragraph")
        << "para\n#word" << Blocks{paragraph("para"), paragraph("#word")};

    // Without an open list an indented marker is ordinary text. Lines are joined by one space and
    // keep their own indentation, which makes three spaces before the hyphen.
    QTest::newRow("indented bullet continues a paragraph")
        << "para\n  - indented" << Blocks{paragraph("para   - indented")};
    QTest::newRow("indented bullet opens a paragraph")
        << "x\n\n  - indented" << Blocks{paragraph("x"), paragraph("  - indented")};
    QTest::newRow("paragraph stops at a numbered line") << "para\n2. x" << Blocks{paragraph("para"), numbered(1, "x")};
    QTest::newRow("paragraph stops at a quote and a table line")
        << "a\n> q\nb\n| c" << Blocks{paragraph("a"), quote("q"), paragraph("b"), paragraph("| c")};
    // Two trailing spaces make no line break: they stay and the joining space is added, three in
    // all.
    QTest::newRow("paragraph keeps trailing spaces") << "one  \ntwo" << Blocks{paragraph("one   two")};

    QTest::newRow("only whitespace") << "  \n\t\n  " << Blocks{};
    QTest::newRow("empty") << "" << Blocks{};

    // The carriage return must not survive in the content, and a line holding nothing else must
    // still count as blank, or the paragraph and the item would read differently with these line
    // ends.
    QTest::newRow("carriage returns go with the split") << "# T\r\nline\r\n\r\n- b\r\n"
                                                        << Blocks{heading(1, "T"), paragraph("line"), bullet("b")};
    // Numbered items accept any Unicode digit before the full stop and any Unicode space after it.
    // Headings are stricter: the no-break space that works in the next row makes no heading in the
    // last one.
    QTest::newRow("Devanagari digits number an item") << u"१. हिंदी"_qs << Blocks{numbered(1, u"हिंदी"_qs)};
    QTest::newRow("full-width digits and a no-break space") << u"１２.\u00a0x"_qs << Blocks{numbered(1, "x")};
    QTest::newRow("em space after the full stop") << u"3.\u2003x"_qs << Blocks{numbered(1, "x")};
    // The accent U+0301 combines with the space before it, so the marker is no longer followed by
    // a plain space. This row and the next two hold bullets, quotes and headings to that rule.
    QTest::newRow("combining mark makes no bullet") << u"- \u0301x"_qs << Blocks{paragraph(u"- \u0301x"_qs)};
    QTest::newRow("combining mark makes no quote") << u"> \u0301x"_qs << Blocks{paragraph(u"> \u0301x"_qs)};
    QTest::newRow("combining mark makes no heading") << u"# \u0301x"_qs << Blocks{paragraph(u"# \u0301x"_qs)};
    QTest::newRow("no-break space makes no heading") << u"#\u00a0x"_qs << Blocks{paragraph(u"#\u00a0x"_qs)};
}

void MarkdownParserTest::blocks()
{
    QFETCH(QString, text);
    QFETCH(Blocks, expected);
    expected = numberedBlocks(expected);
    const Blocks actual = MarkdownView::parseBlocks(MarkdownView::preprocess(text));
    // The descriptions are compared first because QCOMPARE prints both sides when they differ. The
    // QVERIFY below would say only that the lists are unequal, but it also covers what a
    // description may leave out.
    QCOMPARE(describe(actual), describe(expected));
    QVERIFY(actual == expected);

    // The whole text in a single update must give the same blocks, so the rows also check the
    // stream parser from its empty state.
    MarkdownStreamParser stream;
    stream.update(text);
    QCOMPARE(describe(stream.blocks()), describe(expected));
}

// The blocks one at a time are the blocks of a full parse, a table's rows
// following its block with the cells each has.
void MarkdownParserTest::blocksOneAtATime()
{
    QFETCH(QString, text);
    QFETCH(Blocks, expected);
    expected = numberedBlocks(expected);
    Blocks actual;
    MarkdownView::forEachBlock(
        MarkdownView::preprocess(text), [&](MarkdownBlock &&block) { actual.append(std::move(block)); },
        [&](QStringList &&cells) {
            // Relies on each row arriving after its own table and before the next block. If
            // another block came last, std::get would throw.
            auto &table = std::get<MarkdownBlock::Table>(actual.last().kind);
            QVERIFY(cells.size() <= table.headers.size());
            // Rows come with the cells they have, so they are filled up here as parseBlocks does
            // it: under the header A, B the row "| only |" arrives with one cell and gets an empty
            // second one. Surplus cells must have been cut before this point, as the check above
            // demands.
            while (cells.size() < table.headers.size())
                cells.append(QString());
            table.rows.append(std::move(cells));
        });
    QCOMPARE(describe(actual), describe(expected));
    QVERIFY(actual == expected);
}

void MarkdownParserTest::headingLevel_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("level");  // 0: none
    QTest::newRow("one") << "# a" << 1;
    QTest::newRow("six") << "###### a" << 6;
    QTest::newRow("seven") << "####### a" << 0;
    QTest::newRow("no space") << "#a" << 0;
    QTest::newRow("only hashes") << "##" << 0;
    QTest::newRow("tab") << "#\ta" << 0;
    QTest::newRow("hash and space") << "# " << 1;
    QTest::newRow("indented") << " # a" << 0;
}

void MarkdownParserTest::headingLevel()
{
    QFETCH(QString, line);
    QFETCH(int, level);
    // headingLevel returns an empty optional for a line that is no heading. Mapping it to 0 lets
    // one int column hold both outcomes, since real levels start at 1.
    QCOMPARE(MarkdownView::headingLevel(line).value_or(0), level);
}

void MarkdownParserTest::tableSeparator_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("separator");
    QTest::newRow("plain") << "|---|" << true;
    QTest::newRow("aligned") << "| :--- | ---: | :-: |" << true;
    // Spaces around the separator are allowed, but a tab inside a cell, as in the last row, is
    // not.
    QTest::newRow("indented") << "   |---|---|   " << true;
    QTest::newRow("two hyphens per cell") << "|--|--|" << false;
    QTest::newRow("no leading bar") << "---|---" << false;
    QTest::newRow("other character") << "|---|x|" << false;
    QTest::newRow("tab inside") << "|\t---|" << false;
}

void MarkdownParserTest::tableSeparator()
{
    QFETCH(QString, line);
    QFETCH(bool, separator);
    QCOMPARE(MarkdownView::isTableSeparator(line), separator);
}

void MarkdownParserTest::tableCells_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("columns");  // -1: as many as the line has
    QTest::addColumn<QStringList>("cells");
    QTest::newRow("framed") << "| a | b |" << -1 << QStringList{"a", "b"};
    QTest::newRow("unframed") << "a | b" << -1 << QStringList{"a", "b"};
    QTest::newRow("empty cell kept") << "|a||b|" << -1 << QStringList{"a", "", "b"};
    QTest::newRow("trailing space") << "| a |  " << -1 << QStringList{"a"};
    // A lone bar and a pair of bars both give one empty cell, not none, so a table line has at
    // least one cell.
    QTest::newRow("one bar") << "|" << -1 << QStringList{""};
    QTest::newRow("two bars") << "||" << -1 << QStringList{""};
    QTest::newRow("no escape for a bar") << "| a \\| b |" << -1 << QStringList{"a \\", "b"};
    QTest::newRow("cells trimmed of Unicode spaces") << u"|\u2003a\u00a0| b\t|"_qs << -1 << QStringList{"a", "b"};
    // With a column count the result has exactly that many cells: extra ones are dropped and
    // missing ones are added as empty strings.
    QTest::newRow("as many as asked") << "| a | b |" << 2 << QStringList{"a", "b"};
    QTest::newRow("extra cells dropped") << "| a | b | c | d |" << 2 << QStringList{"a", "b"};
    QTest::newRow("missing cells empty") << "| a |" << 3 << QStringList{"a", "", ""};
    QTest::newRow("the rest of the line dropped") << "| a | b c |" << 1 << QStringList{"a"};
    QTest::newRow("thousands of bars, one column") << QString(100000, u'|') << 1 << QStringList{""};
}

void MarkdownParserTest::tableCells()
{
    QFETCH(QString, line);
    QFETCH(int, columns);
    QFETCH(QStringList, cells);
    QCOMPARE(MarkdownView::tableCells(line, columns), cells);
}

// "\d" and "\s" follow the Unicode classes of a Unicode-aware engine: the
// numbered-item rule agrees with the regular expression on every character.
void MarkdownParserTest::unicodeClassesMatchTheRegularExpression()
{
    const QRegularExpression numbered(QStringLiteral("^\\d+\\.\\s"), QRegularExpression::UseUnicodePropertiesOption);
    // Parses the line without preprocess, so only the block rule is compared with the expression.
    // The ordered flag matters: a line such as "- x" also makes a list item.
    const auto isNumbered = [](const QString &line) {
        const Blocks blocks = MarkdownView::parseBlocks(line);
        if (blocks.isEmpty())
            return false;
        const auto *item = std::get_if<MarkdownBlock::ListItem>(&blocks.front().kind);
        return item && item->ordered;
    };
    QList<char32_t> codePoints;
    for (char32_t c = 1; c <= 0xffff; ++c) {
        // Line feed and carriage return match \s in the expression but belong to the line ends for
        // the parser, so the two could not be compared on them. Surrogates are no characters on
        // their own.
        if (c != u'\n' && c != u'\r' && !QChar::isSurrogate(c))
            codePoints.append(c);
    }
    // Characters above 0xffff take two QChars each, so a digit test that looks at one QChar at a
    // time would fail here.
    codePoints << 0x1d7ce << 0x104a0 << 0x11066 << 0x1f600 << 0x10ffff;
    int digits = 0;
    int spaces = 0;
    for (const char32_t c : codePoints) {
        const QString ch = QString::fromUcs4(&c, 1);
        // Each character is tried in both places: "5" gives "5. x", which is an item, and "1.5x",
        // which is not. A no-break space gives the opposite pair.
        const QString asDigit = ch + QStringLiteral(". x");
        const QString asSpace = QStringLiteral("1.") + ch + u'x';
        const bool digitExpected = numbered.match(asDigit).hasMatch();
        const bool spaceExpected = numbered.match(asSpace).hasMatch();
        digits += digitExpected;
        spaces += spaceExpected;
        if (isNumbered(asDigit) != digitExpected)
            QFAIL(qPrintable(QStringLiteral("digit class differs at U+%1").arg(uint(c), 4, 16, QLatin1Char('0'))));
        if (isNumbered(asSpace) != spaceExpected)
            QFAIL(qPrintable(QStringLiteral("space class differs at U+%1").arg(uint(c), 4, 16, QLatin1Char('0'))));
    }
    // Guards against agreement by accident: with ASCII classes alone the expression would find
    // just ten digits and a handful of spaces, and a parser limited to ASCII would pass the loop
    // above.
    QVERIFY(digits > 300);  // the engine really is Unicode-aware
    QVERIFY(spaces > 20);
}

void MarkdownParserTest::streamedAnswersMatchAFullParse_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("step");
    for (const QString &name : answerFixtures()) {
        // Steps of 1 stop at every point of the text, inside markers and tags too. The larger
        // steps bring several changes in one update.
        for (const int step : {1, 7, 40})
            QTest::addRow("%s by %d", qPrintable(name), step) << name << step;
    }
}

void MarkdownParserTest::streamedAnswersMatchAFullParse()
{
    QFETCH(QString, name);
    QFETCH(int, step);
    const QString answer = fixture(name);
    // An empty fixture would agree with itself at once and the test would pass without checking
    // anything.
    QVERIFY(!answer.isEmpty());
    MarkdownStreamParser stream;
    // Running to size + step makes the last prefix the whole answer: with 10 characters and steps
    // of 7 the lengths are 0, 7 and 14, and left(14) returns all 10.
    for (qsizetype length = 0; length < answer.size() + step; length += step) {
        const QString prefix = answer.left(length);
        stream.update(prefix);
        const Blocks expected = MarkdownView::parseBlocks(MarkdownView::preprocess(prefix));
        // Descriptions are built only after a mismatch, as this runs for every prefix. The QFAIL
        // is reached when the lists differ in something their descriptions do not show.
        if (stream.blocks() != expected) {
            QCOMPARE(describe(stream.blocks()), describe(expected));
            QFAIL(qPrintable(QStringLiteral("differs after %1 characters").arg(length)));
        }
    }
}

// An open block read on as it streams starts after the blank lines before it,
// which restart the numbering: the item after it is numbered as in a fresh
// parse, whatever the pieces.
void MarkdownParserTest::numberingAfterABlankLineStreamed_data()
{
    QTest::addColumn<QString>("answer");
    // The blank line before q restarts the count, so b is 1. A parser that resumes at q and
    // forgets the blank line would go on from a and number it 2.
    QTest::newRow("paragraph") << QStringLiteral("1. a\np\n\nq\nr\ns\n1. b\n2. c");
    QTest::newRow("paragraph after two blank lines") << QStringLiteral("1. a\n\n\nq\nr\ns\n1. b");
    QTest::newRow("table") << QStringLiteral("1. a\n\n| h | i |\n|---|---|\n| r | s |\n| t | u |\n1. b");
    QTest::newRow("code") << QStringLiteral("1. a\n\n```\nx\ny\n```\n1. b");
}

void MarkdownParserTest::numberingAfterABlankLineStreamed()
{
    QFETCH(QString, answer);
    for (const int step : {1, 2, 3}) {
        MarkdownStreamParser stream;
        for (qsizetype length = 0; length < answer.size() + step; length += step) {
            const QString prefix = answer.left(length);
            // The same text state must go to update and to preprocess below, as it can change how
            // unfinished text at the end is read.
            stream.update(prefix, MarkdownView::TextState::Streaming);
            const Blocks expected =
                MarkdownView::parseBlocks(MarkdownView::preprocess(prefix, MarkdownView::TextState::Streaming));
            if (stream.blocks() != expected) {
                QCOMPARE(describe(stream.blocks()), describe(expected));
                QFAIL(qPrintable(QStringLiteral("differs after %1 characters by %2").arg(length).arg(step)));
            }
        }
    }
}

void MarkdownParserTest::streamingReparsesOnlyTheTail()
{
    for (const QString &name : answerFixtures()) {
        const QString answer = fixture(name);
        MarkdownStreamParser stream;
        for (qsizetype length = 0; length <= answer.size(); length += 40) {
            const QString prefix = answer.left(length);
            // The value returned is the index of the first block parsed again; the blocks before
            // it were kept. With 20 blocks, 17 means three were redone, which is the limit here,
            // and 16 fails.
            const qsizetype first = stream.update(prefix);
            // While a reasoning section is open the limit does not apply. It holds again once the
            // closing tag is in the prefix.
            const bool insideSection = prefix.contains(u"<reasoning>") && !prefix.contains(u"</reasoning>");
            if (!insideSection && stream.blocks().size() - first > 3)
                QFAIL(qPrintable(QStringLiteral("%1: %2 blocks parsed again after %3 characters")
                                     .arg(name)
                                     .arg(stream.blocks().size() - first)
                                     .arg(length)));
        }
    }
}

// Texts built from the grammar's own pieces, grown, cut and edited at random
// points: the streaming parser always agrees with a full parse.
void MarkdownParserTest::randomEditsMatchAFullParse()
{
    // The pieces are fragments on purpose: openers without closers, half tags and lone backticks,
    // so that joining them at random makes markers that span two pieces. A piece listed twice,
    // like the line feed, is drawn twice as often.
    const QStringList pieces = {
        "# ",
        "## ",
        "#",
        "- ",
        "* ",
        "> ",
        ">",
        "1. ",
        "12. ",
        "```",
        "```json",
        "|",
        " | ",
        "|---|",
        "| :-- |",
        "---",
        "***",
        "___",
        "<a>",
        "</a>",
        "<br>",
        "</br>",
        "<x-1>",
        "</x-1>",
        "<",
        "</",
        "text",
        "more words",
        " ",
        "  ",
        "\t",
        "\n",
        "\n",
        "\n\n",
        "\r\n",
        "**b**",
        "`c`",
        u"\u0301"_qs,
        u"\u00a0"_qs,
        "\n  - ",
        "\n   1. ",
        "\n    * ",
        "\n\t- ",
        // tags: formatting pairs, the service's sections, code around them
        "<u>",
        "</u>",
        "<B>",
        "</B>",
        "<sup>",
        "1",
        "</sup>",
        "<span class=\"x\">",
        "</span>",
        "<thinking>",
        "</thinking>",
        "<party>Asha</party>",
        "`",
        "``",
        "\\",
        "\\`",
        "<n>",
        "</n>",
        "\n```xml\n",
    };
    // The fixed seed repeats the same texts on every run. Adding or moving a piece, or drawing one
    // more number anywhere in the loop, changes the texts that follow.
    QRandomGenerator random(20240613);
    for (int round = 0; round < 600; ++round) {
        QString text;
        const int count = int(random.bounded(1, 60));
        for (int i = 0; i < count; ++i)
            text += pieces[random.bounded(qsizetype(pieces.size()))];
        // Streaming, or an answer of the history read in pieces.
        const auto state = round % 2 ? MarkdownView::TextState::Streaming : MarkdownView::TextState::Complete;
        MarkdownStreamParser stream;
        qsizetype length = 0;
        while (length < text.size()) {
            // Each step adds 1 to 11 characters and stops at the end of the text, so the loop
            // always ends with the complete text.
            length = std::min(text.size(), length + random.bounded(1, 12));
            QString prefix = text.left(length);
            // The edit goes into the prefix and not into text, so the next update also takes it
            // back: the parser sees a changed character twice, once as an x and once restored. The
            // check for an empty prefix keeps bounded from being called with 0.
            if (random.bounded(10) == 0 && !prefix.isEmpty())  // now and then an edit, not an append
                prefix[random.bounded(prefix.size())] = u'x';
            stream.update(prefix, state);
            const Blocks expected = MarkdownView::parseBlocks(MarkdownView::preprocess(prefix, state));
            if (stream.blocks() != expected) {
                QCOMPARE(describe(stream.blocks()), describe(expected));
                QFAIL("block lists differ");
            }
        }
    }
}

// Long lines, long paragraphs, tables and code blocks grown in pieces of
// every size: the stream parser goes on from where its last scan and its last
// block stopped, within a line too, and always agrees with a full parse.
// Pieces that can change how what came before them reads (a closing backtick
// run, a tag finished, a section closed, a line feed) come at any point.
void MarkdownParserTest::longLinesStreamedInPiecesMatchAFullParse()
{
    const QStringList pieces = {
        "word ",
        "more words ",
        "a longer run of plain words, as an answer has them, ",
        "<b>bold</b> ",
        "<u>",
        "</u>",
        "<sup>1</sup>",
        "<sup>",
        "2",
        "</sup>",
        "<sub>",
        "a < b ",
        "<",
        "</",
        "<span class=\"x\">",
        "</span>",
        "<note>aside</note>",
        "<note>",
        "</note>",
        "`code`",
        "`",
        "``",
        "```",
        "\\`",
        "\\",
        "**strong** ",
        "1. ",
        "2019",
        ". ",
        "- ",
        "* ",
        "# ",
        "| ",
        "|",
        "---",
        "> ",
        " ",
        "\t",
        u"\u0301"_qs,
        u"\u00a0"_qs,
        "\r",
        "12345",
        "x",
    };
    // These end the long line or start a block. The separator alone can turn the line before it
    // into a table header, so a line already read as a paragraph must be read anew.
    const QStringList breaks = {
        "\n", "\n| --- | --- |\n", "\n|", "\n\n", "\r\n", "\n| A | B |\n|---|---|\n| 1 ", "\n```\n", "\n- ", "\n  - "};
    QRandomGenerator random(20261218);
    for (int round = 0; round < 120; ++round) {
        QString text;
        const int count = int(random.bounded(20, 400));
        for (int i = 0; i < count; ++i) {
            // Mostly one long line; now and then a line feed or a block's start.
            text += random.bounded(40) == 0 ? breaks[random.bounded(qsizetype(breaks.size()))]
                                            : pieces[random.bounded(qsizetype(pieces.size()))];
        }
        // The state follows round % 2 and the piece size round % 3, so six rounds in a row pair
        // both states with both sizes.
        const auto state = round % 2 ? MarkdownView::TextState::Streaming : MarkdownView::TextState::Complete;
        MarkdownStreamParser stream;
        // In every third round the pieces are 1 to 7 characters long, which cuts through tags and
        // backtick runs. In the others they reach 299 and can bring several blocks at once.
        const qsizetype most = round % 3 == 0 ? 8 : 300;
        qsizetype length = 0;
        while (length < text.size()) {
            length = std::min(text.size(), length + random.bounded(1, most));
            const QString prefix = text.left(length);
            stream.update(prefix, state);
            const Blocks expected = MarkdownView::parseBlocks(MarkdownView::preprocess(prefix, state));
            if (stream.blocks() != expected) {
                QCOMPARE(describe(stream.blocks()), describe(expected));
                QFAIL(qPrintable(QStringLiteral("round %1: differs after %2 characters").arg(round).arg(length)));
            }
        }
    }
}

QTEST_APPLESS_MAIN(MarkdownParserTest)
#include "tst_markdownparser.moc"
