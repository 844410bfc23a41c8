#include "markdownparser.h"
#include "markdownstreamparser.h"
#include "markdowntestutil.h"
#include "tagscan.h"

#include <QRandomGenerator>
#include <QTest>

using namespace markdowntest;
using Blocks = QList<MarkdownBlock>;

// The tag scan: what of an answer's tags a reader reads, in a whole text and
// in one streaming in, and the blocks the screen shows of it, parsed at once
// and streamed.
class TagScanTest : public QObject {
    Q_OBJECT

private slots:
    void blocks_data();
    void blocks();
    void preprocess_data();
    void preprocess();
    void randomTaggedTextsStreamAsAFullParse();
    void longLineResumesWithin_data();
    void longLineResumesWithin();
};

void TagScanTest::blocks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Blocks>("expected");

    QTest::newRow("tagged section before the answer")
        << "<thinking>\nplan\n- step\n</thinking>\n# Answer" << Blocks{heading(1, "Answer")};
    QTest::newRow("section with an attribute stays")
        << "<note class=\"x\">hi</note>" << Blocks{paragraph("<note class=\"x\">hi</note>")};
    QTest::newRow("a section inside a code block stays")
        << "```\na<x>shown</x>b\n```" << Blocks{code(std::nullopt, "a<x>shown</x>b")};
    QTest::newRow("elements in a table keep its lines table lines")
        << "| <p>a</p><p>b</p> | c<br>d |\n|---|---|\n| <td>x</td><td>y</td> | <b>z</b> |"
        << Blocks{table({"a b", "c d"}, {{"x y", "z"}})};
    QTest::newRow("a draft's placeholders stay")
        << "To,\n<name>\n<address>\n\nSir," << Blocks{paragraph("To, <name> <address>"), paragraph("Sir,")};
    QTest::newRow("a fence of tildes keeps its section")
        << "~~~\n<n>x</n>\n~~~" << Blocks{paragraph("~~~ <n>x</n> ~~~")};
    QTest::newRow("only a section") << "<thinking>only</thinking>" << Blocks{};
}

void TagScanTest::blocks()
{
    QFETCH(QString, text);
    QFETCH(Blocks, expected);
    expected = numberedBlocks(expected);
    const Blocks actual = MarkdownView::parseBlocks(MarkdownView::preprocess(text));
    QCOMPARE(describe(actual), describe(expected));
    QVERIFY(actual == expected);

    MarkdownStreamParser stream;
    stream.update(text);
    QCOMPARE(describe(stream.blocks()), describe(expected));
}

void TagScanTest::preprocess_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("complete");   // what a whole text reads
    QTest::addColumn<QString>("streaming");  // what the same text reads while it streams in
    const auto row = [](const char *name, const QString &raw, const QString &complete,
                        const std::optional<QString> &streaming = std::nullopt) {
        QTest::newRow(name) << raw << complete << streaming.value_or(complete);
    };

    // A formatting pair's words stay, wherever it stands; its tags go.
    row("underline in the middle of a line", "The accused is <u>not</u> liable under Section 138.",
        "The accused is not liable under Section 138.");
    row("a footnote mark and bold", "Held in 2019<sup>1</sup> and <b>affirmed</b>.", u"Held in 2019¹ and affirmed."_qs);
    row("a pair at the line's start", "<strong>Held:</strong> the appeal fails.", "Held: the appeal fails.");
    row("a pair at the line's end", "The appeal is <em>dismissed</em>", "The appeal is dismissed");
    row("nested pairs", "It is <b><i>not</i> liable</b> at all.", "It is not liable at all.");
    row("attributes", R"(<span class="x">not</span> <span style='color: red' title=note>void</span>)", "not void");
    row("a pair across a line break", "It is <b>not\nliable</b>.", "It is not\nliable.");
    row("upper-case tags", "It is <U>not</U> <Strong>liable</Strong>.", "It is not liable.");
    row("struck and inserted words", "<del>void</del> <ins>voidable</ins> <s>x</s> <mark>y</mark> <small>z</small>",
        "void voidable x y z");
    row("a subscript", "H<sub>2</sub>O and x<sup>(n+1)</sup>", u"H₂O and x⁽ⁿ⁺¹⁾"_qs);
    row("a raised ordinal stays raised", "the 21<sup>st</sup> day", "the 21<sup>st</sup> day");
    row("a formatting tag alone", "one<br>two <b>three", "one two three");
    row("a self-closing formatting tag", "a<span/>b", "ab");

    // A section of the service's own goes whole.
    row("a thinking section before the answer", "<thinking>\nweigh s. 138\n\nand s. 139\n</thinking>\n\nThe answer.",
        "The answer.");
    row("a section in the middle", "First.\n<thinking>check the date</thinking>\nSecond.", "First.\n\nSecond.");
    row("an XML example outside code is a section", "<party>Asha</party> v. State", "v. State");
    row("a fence inside a section goes with it", "<thinking>\n```\n<b>x</b>\n```\n</thinking>\nAnswer <b>here</b>",
        "Answer here");
    row("the shortest section wins", "<n>x<n>y</n>z</n>", "z</n>");
    row("names with digits, _ and -", "<n-1_b>x</n-1_b>y", "y");
    row("a closing tag inside a removed section closes nothing after it", "<n>1<m>2</n>3</m>4<m>5</m>6", "3</m>46");
    row("crossed sections", "<m>0<n>1</m>2</n>3", "2</n>3");
    row("many names unclosed, one closed at the end", "<n1>x\n<n2>y<n3>z<n2>w</n3>v", "<n1>x\n<n2>yv", QString());
    row("a closing tag before its opening tag stays", "</n>x<n>y</n></n>z", "</n>x</n>z");

    // Tags that are neither stay as typed.
    row("an upper-case section stays", "<THINKING>x</THINKING>", "<THINKING>x</THINKING>");
    row("a section with an attribute stays", R"(<thinking id="1">x</thinking>)", R"(<thinking id="1">x</thinking>)");
    row("a space in the tag stays", "<n >x</n>", "<n >x</n>");
    row("a digit first stays", "<1a>x</1a>", "<1a>x</1a>");
    row("escaped tags stay", R"(\<b>x\</b> and \<n>y\</n>)", R"(\<b>x\</b> and \<n>y\</n>)");

    // Code is left exactly as written.
    row("a fenced code block", "```xml\n<party>Asha</party>\n<b>x</b>\n```\n<b>out</b>",
        "```xml\n<party>Asha</party>\n<b>x</b>\n```\nout");
    row("code spans", "Write `<party>Asha</party>` or ``<b>`x`</b>``, then <b>this</b>.",
        "Write `<party>Asha</party>` or ``<b>`x`</b>``, then this.");
    row("a code span left open is no code", "`<n>x</n> y", "` y");
    row("a fence after leading blank lines", "  \n  ```\n<n>x</n>\n```", "```\n<n>x</n>\n```");
    row("a fence left open keeps the rest", "text\n```\n<n>x</n> <b>y</b>", "text\n```\n<n>x</n> <b>y</b>");
    row("a fence only where the answer writes one", "<b>```</b>\n<n>x</n>\n```", "```\n\n```");

    // While the text streams in, a section still open hides what follows it,
    // and so does a tag still being written; once complete, they stay text.
    row("a section still open before the answer", "<thinking>\nweigh s. 138", "<thinking>\nweigh s. 138", QString());
    row("a section still open after the answer began", "The answer.\n\n<thinking>\nweigh",
        "The answer.\n\n<thinking>\nweigh");
    row("a section still open on the last line", "The answer <note>is", "The answer <note>is");
    row("a tag left open on an earlier line stays", "a <note> b\nc", "a <note> b\nc");
    row("a tag being written", "The answer is <stro", "The answer is <stro", "The answer is");
    row("a closing tag being written", "The answer is <b>not</", "The answer is not</", "The answer is not");
    row("a tag's attributes being written", "It is <span class=\"x", "It is <span class=\"x", "It is");

    // The words of every element of HTML show, as a browser shows them; a
    // block element's tags and <br> keep the words on either side apart.
    row("a paragraph", "<p>The accused is not liable.</p>", "The accused is not liable.");
    row("a list", "<ul><li>Asha</li><li>Rao</li></ul>", "Asha Rao");
    row("a list written over lines", "<ol>\n  <li>Asha</li>\n  <li>Rao</li>\n</ol>\nThen.", "Asha\n  Rao\n\nThen.");
    row("a table", "<table><tr><th>Name</th></tr><tr><td>Asha</td><td>Rao</td></tr></table>", "Name Asha Rao");
    row("a heading and a quotation", "<h2>Held</h2>\n<blockquote>Bail is the rule.</blockquote>",
        "Held\nBail is the rule.");
    row("divisions and a centred line", "<div>One</div><center>Two</center><DIV class=\"x\">Three</DIV>",
        "One Two Three");
    row("details and their summary", "<details><summary>Facts</summary>The cheque bounced.</details>",
        "Facts The cheque bounced.");
    row("line breaks and a rule", "one<br>two<br/>three<BR />four<hr>five", "one two three four five");
    row("a break beside a space adds none", "one <br> two<br>\nthree", "one  two\nthree");
    row("tags whose end may be left out", "<li>one<li>two<p>three", "one two three");
    row("a placeholder of a draft stays", "To,\n<name>\n<address>\n\nSir, take notice.",
        "To,\n<name>\n<address>\n\nSir, take notice.");
    row("an element closed later is no placeholder", "<address>\nBombay\n</address>", "Bombay");
    row("elements in a table's line keep it one line", "| <p>a</p><p>b</p> | c<br>d |", "| a b | c d |");

    // A tag in code neither opens nor closes a section, and what a CommonMark
    // reader takes for code keeps its characters.
    row("a closing tag in a fence closes nothing",
        "Use the <clause> element:\n\n```xml\n<clause>Text of clause</clause>\n```\n\nThen sign.",
        "Use the <clause> element:\n\n```xml\n<clause>Text of clause</clause>\n```\n\nThen sign.");
    row("a closing tag in a code span closes nothing", "Use <clause> here, then `</clause>` and sign.",
        "Use <clause> here, then `</clause>` and sign.");
    row("an opening tag in a code span opens nothing", "Write `<n>` and then </n> x <n>y</n>",
        "Write `<n>` and then </n> x");
    row("a fence of tildes", "~~~\n<n>x</n> <b>y</b>\n~~~\n<n>z</n>after", "~~~\n<n>x</n> <b>y</b>\n~~~\nafter");
    row("a fence of four backticks holds a line of three", "````\n```\n<n>x</n>\n```\n````\n<n>y</n>after",
        "````\n```\n<n>x</n>\n```\n````\nafter");
    row("an indented fence", "Text\n   ```\n<n>x</n>\n   ```", "Text\n   ```\n<n>x</n>\n   ```");
    row("indented code", "Text.\n\n    <n>x</n> <b>y</b>\n\nMore <b>z</b>.",
        "Text.\n\n    <n>x</n> <b>y</b>\n\nMore z.");
    row("an indented line of a paragraph is text", "Text\n    <n>x</n> <b>y</b>", "Text\n     y");
    row("an indented line of a list item is text", "1. Item\n\n    <b>bold</b> text", "1. Item\n\n    bold text");
    row("a code span over two lines", "`<b>x\n</b>` <b>y</b>", "`<b>x\n</b>` y");
    row("a code span runs no further than its paragraph", "`<n>x</n>\n\n` <b>y</b>", "`\n\n` y");

    // A raised or lowered mark never joins the text beside it.
    row("a raised mark of digits", "2019<sup>1</sup> and H<sub>2</sub>O", u"2019¹ and H₂O"_qs);
    row("a raised mark with a comma", "2019<sup>1,2</sup>", "2019<sup>1,2</sup>");
    row("a raised mark with a dash", u"1881<sup>1–3</sup>"_qs, u"1881<sup>1–3</sup>"_qs);
    row("a raised mark of a letter", "y<sup>12a</sup>", "y<sup>12a</sup>");
    row("two raised marks", "2019<sup>1</sup><sup>2</sup> and <SUP>3</SUP><sup>4</sup>",
        "2019<sup>1,2</sup> and <sup>3,4</sup>");
    row("a lowered mark of letters", "x<sub>ij</sub>", "x<sub>ij</sub>");
    row("a mark that links to its note", "2019<sup><a href=\"#fn1\">1</a></sup>.", u"2019¹."_qs);
    row("a long raised text keeps apart", "see<sup>" + QString(40, u'w') + "</sup>after",
        "see " + QString(40, u'w') + " after");

    // While streaming, an open tag hides what follows only before the
    // answer's own text.
    row("a placeholder on its own line while streaming", "To,\n<name>\nThe body", "To,\n<name>\nThe body");
    row("a section opened after the answer began, over lines", "The answer. <thinking>weigh\nmore",
        "The answer. <thinking>weigh\nmore");

    row("trimmed at both ends", "  \n<n>x</n>\n text \n\t", "text");
    row("inner whitespace kept", "a \n\n b", "a \n\n b");
}

// The rule, in a whole text and one streaming in; and the stream parser,
// given the text at every split point, gives the blocks of a fresh parse.
void TagScanTest::preprocess()
{
    QFETCH(QString, raw);
    QFETCH(QString, complete);
    QFETCH(QString, streaming);
    QCOMPARE(MarkdownView::preprocess(raw), complete);
    QCOMPARE(MarkdownView::preprocess(raw, MarkdownView::TextState::Streaming), streaming);

    for (const MarkdownView::TextState state :
         {MarkdownView::TextState::Streaming, MarkdownView::TextState::Complete}) {
        MarkdownStreamParser stream;
        for (qsizetype length = 0; length <= raw.size(); ++length) {
            const QString prefix = raw.left(length);
            stream.update(prefix, state);
            const Blocks expected = MarkdownView::parseBlocks(MarkdownView::preprocess(prefix, state));
            if (stream.blocks() != expected) {
                QCOMPARE(describe(stream.blocks()), describe(expected));
                QFAIL(qPrintable(QStringLiteral("differs after %1 characters").arg(length)));
            }
        }
        // The answer ends: what streaming held back shows.
        stream.update(raw, MarkdownView::TextState::Complete);
        QCOMPARE(describe(stream.blocks()), describe(MarkdownView::parseBlocks(complete)));
    }
}

// Texts of tags, code and paragraphs in every order, streamed in pieces and
// edited now and then: the streaming parser always gives the blocks of a
// fresh parse, whatever a later closing tag or run of backticks decides.
void TagScanTest::randomTaggedTextsStreamAsAFullParse()
{
    const QStringList pieces = {
        "<p>",         "</p>",        "<li>",   "</li>",     "<td>",
        "</td>",       "<DIV>",       "</div>", "<address>", "</address>",
        "<br>",        "<img src=x>", "<name>", "</name>",   "<thinking>",
        "</thinking>", "<sup>",       "</sup>", "1",         ",",
        "a",           "<sub>",       "</sub>", "`",         "``",
        "```",         "~~~",         "````",   "    ",      "  ",
        "\t",          "- ",          "1. ",    "# ",        "| ",
        " | ",         "|---|",       "\n",     "\n",        "\n\n",
        "words",       "more text",   "\\",     "<",         "</",
        ">",           " ",           "<b>",    "</b>",      "<span class=\"x\">",
        "</span>",     "<n>",         "</n>",   "**b**",
    };
    QRandomGenerator random(20261218);
    for (int round = 0; round < 1500; ++round) {
        QString text;
        const int count = int(random.bounded(1, 50));
        for (int i = 0; i < count; ++i)
            text += pieces[random.bounded(qsizetype(pieces.size()))];
        const auto state = round % 2 ? MarkdownView::TextState::Streaming : MarkdownView::TextState::Complete;
        MarkdownStreamParser stream;
        qsizetype length = 0;
        while (length < text.size()) {
            length = std::min(text.size(), length + random.bounded(1, 9));
            QString prefix = text.left(length);
            if (random.bounded(12) == 0 && !prefix.isEmpty())  // now and then an edit, not an append
                prefix[random.bounded(prefix.size())] = u'x';
            stream.update(prefix, state);
            const Blocks expected = MarkdownView::parseBlocks(MarkdownView::preprocess(prefix, state));
            if (stream.blocks() != expected) {
                qWarning() << "text:" << prefix;
                QCOMPARE(describe(stream.blocks()), describe(expected));
                QFAIL("block lists differ");
            }
            // What streaming shows, the whole text shows too.
            if (!MarkdownView::preprocess(prefix).startsWith(
                    MarkdownView::preprocess(prefix, MarkdownView::TextState::Streaming))) {
                qWarning() << "text:" << prefix;
                QFAIL("streaming shows what the whole text does not");
            }
        }
    }
}

void TagScanTest::longLineResumesWithin_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("resumesWithin");  // the scan of the whole text may go on from within its line

    const auto times = [](const QString &piece, int count) { return piece.repeated(count); };
    QTest::newRow("words, tags, marks and code spans")
        << times("words <b>bold</b>, <sup>2</sup> and `code` <i>x</i> ", 30) << true;
    QTest::newRow("a table's line") << times("| a <b>b</b> ", 60) + "|" << true;
    QTest::newRow("a heading") << "# " + times("heading words ", 40) << true;
    // A run of backticks left open may be closed by a run far along the line.
    QTest::newRow("a run of backticks closed far along")
        << "open ` " + times("words <b>b</b> ", 60) + "` " + times("after <i>i</i> ", 40) << false;
    QTest::newRow("a run of two closed by a later run of two") << times("a `` b ` c ", 40) + "`` <b>x</b>" << false;
    // A line of only "-" and spaces becomes a rule or a paragraph by its last character.
    QTest::newRow("dashes and spaces, then a word") << times("- ", 200) + "<b>x</b>" << false;
    QTest::newRow("a section closed far along")
        << "lead <note>" + times("aside <b>b</b> ", 50) + "</note> " + times("more ", 80) << true;
    QTest::newRow("an element closed far along, backticks after")
        << "lead <div>" + times("words ", 80) + "</div> " + times("` x ", 40) << false;
    QTest::newRow("a mark cut by the end") << times("words ", 120) + "<sup>12</sup><sup>3" << true;
    QTest::newRow("escaped backticks") << times("a \\` b \\\\` c ", 40) << false;
}

// A long line streamed in pieces is scanned again from points along it, not
// from its start, and still gives the blocks of a fresh parse at every piece.
void TagScanTest::longLineResumesWithin()
{
    QFETCH(QString, text);
    QFETCH(bool, resumesWithin);

    if (resumesWithin) {
        QString out;
        markdown_detail::TagScanRecord record;
        markdown_detail::stripTags(text, {}, out, MarkdownView::TextState::Complete, &record);
        QVERIFY(!record.lineStarts.isEmpty());
        QCOMPARE_GT(record.lineStarts.constLast().raw, text.size() - 2 * markdown_detail::kResumeStep);
    }
    for (const MarkdownView::TextState state :
         {MarkdownView::TextState::Streaming, MarkdownView::TextState::Complete}) {
        for (const qsizetype piece : {1, 7, 40}) {
            MarkdownStreamParser stream;
            for (qsizetype length = 0;; length += piece) {
                const QString prefix = text.left(length);
                stream.update(prefix, state);
                const Blocks expected = MarkdownView::parseBlocks(MarkdownView::preprocess(prefix, state));
                if (stream.blocks() != expected) {
                    QCOMPARE(describe(stream.blocks()), describe(expected));
                    QFAIL(qPrintable(QStringLiteral("differs after %1 characters").arg(length)));
                }
                if (length >= text.size())
                    break;
            }
        }
    }
}

QTEST_APPLESS_MAIN(TagScanTest)
#include "tst_tagscan.moc"
