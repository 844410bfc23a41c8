/*
 * Checks the path from inline Markdown to styled text: text is parsed into runs, a run and its
 * block's size and weight give a font, and the runs are written as HTML, which a QTextDocument
 * reads back. Qt Test runs a slot once for each row its matching _data slot adds, so most cases
 * are table rows and the slot holds the shared check. Expected runs are written by hand for the
 * parser, while the HTML checks take the parser's own runs as their reference. The rows share only
 * the constants below, so they can be added or reordered freely.
 */
#include "markdowninline.h"
#include "markdownrichtext.h"
#include "markdowntestutil.h"

#include <QGuiApplication>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

using namespace markdowntest;
using Runs = QList<InlineRun>;

namespace {

// The defaults mean no style and no link, so a row for plain text names only its text.
InlineRun run(const QString &text, quint8 styles = 0, const QString &link = {})
{
    return InlineRun{text, styles, link};
}

// The rows join these flags with |, so S | E is one run that is both strong and emphasised.
constexpr quint8 C = InlineRun::Code;
constexpr quint8 S = InlineRun::Strong;
constexpr quint8 E = InlineRun::Emphasis;
constexpr quint8 X = InlineRun::Strikethrough;
constexpr quint8 R = InlineRun::Raised;
constexpr quint8 L = InlineRun::Lowered;

// The code background must not be black: a format without a background reports a black brush
// colour, and ordinary runs would then seem to have the code background in the read-back test.
const InlineColors kColors{QColor(0x00, 0x4a, 0xad), QColor(0xdc, 0xdc, 0xdc)};

}  // namespace

class MarkdownInlineTest : public QObject {
    Q_OBJECT

private slots:
    void runs_data();
    void runs();
    void rejectedTextFallsBackToPlainText();
    void strongWeight_data();
    void strongWeight();
    void fonts_data();
    void fonts();
    void blockFonts_data();
    void blockFonts();
    void richTextSetsEveryRun_data();
    void richTextSetsEveryRun();
    void richTextNeverCarriesTheTextsMarkup_data();
    void richTextNeverCarriesTheTextsMarkup();
    void lineSpacingReachesTheLayout();
    void plainTextKeepsMarksApart();
};

// What a screen reader reads of a raised or lowered mark never joins it to
// the number before it.
void MarkdownInlineTest::plainTextKeepsMarksApart()
{
    // Without the added signs and brackets the first mark would read as 20191,2. A raised mark
    // gets ^( ) and a lowered one _( ).
    QCOMPARE(MarkdownView::inlinePlainText(u"2019<sup>1,2</sup>, 1881<sup>1–3</sup> and x<sub>ij</sub>"_qs),
             u"2019^(1,2), 1881^(1–3) and x_(ij)"_qs);
}

// Neighbouring characters of the same style and link belong to one run, so an expected list also
// fixes where runs split, not just what they say.
void MarkdownInlineTest::runs_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Runs>("expected");
    QTest::newRow("whitespace kept") << "  plain   text  " << Runs{run("  plain   text  ")};
    QTest::newRow("strong") << "a **bold** b" << Runs{run("a "), run("bold", S), run(" b")};
    QTest::newRow("emphasis both ways") << "*em* and _em_" << Runs{run("em", E), run(" and "), run("em", E)};
    QTest::newRow("strong emphasis") << "***both***" << Runs{run("both", S | E)};
    // Runs are flat: the outer emphasis is repeated on the three pieces rather than kept as a
    // parent of the strong one.
    QTest::newRow("nested") << "*a **b** c*" << Runs{run("a ", E), run("b", E | S), run(" c", E)};
    QTest::newRow("code span") << "use `git log`" << Runs{run("use "), run("git log", C)};
    // A span opened by two backticks closes only at two, so the single one is content. One space
    // is dropped inside each end.
    QTest::newRow("code span with backtick") << "`` a`b ``" << Runs{run("a`b", C)};
    QTest::newRow("code keeps its markers") << "`*not* [x](y)`" << Runs{run("*not* [x](y)", C)};
    QTest::newRow("emphasised code") << "*`code`*" << Runs{run("code", C | E)};
    // Two backticks find no closing pair and the single one has no partner, so the whole text
    // stays in one literal run.
    QTest::newRow("unmatched backticks") << "a ``b` c" << Runs{run("a ``b` c")};
    QTest::newRow("link with title") << "see [the Act](https://x.in/a?b=1 \"title\")."
                                     << Runs{run("see "), run("the Act", 0, "https://x.in/a?b=1"), run(".")};
    QTest::newRow("strong link") << "[**bold link**](https://x.in)" << Runs{run("bold link", S, "https://x.in")};
    QTest::newRow("link in angle brackets") << "[a](<https://x.in/b c>)" << Runs{run("a", 0, "https://x.in/b c")};
    // Balanced parentheses belong to the target: the inner pair is counted, and the last one ends
    // the link.
    QTest::newRow("link with parentheses") << "[w](https://x.in/a_(b))" << Runs{run("w", 0, "https://x.in/a_(b)")};
    QTest::newRow("autolink") << "<https://indiacode.nic.in>"
                              << Runs{run("https://indiacode.nic.in", 0, "https://indiacode.nic.in")};
    // Only the link gains the mailto scheme; the text stays as typed.
    QTest::newRow("email autolink") << "<help@corvanta.in>"
                                    << Runs{run("help@corvanta.in", 0, "mailto:help@corvanta.in")};
    QTest::newRow("no link across a space") << "[not a link] (x)" << Runs{run("[not a link] (x)")};
    QTest::newRow("reference link stays literal") << "[a][b]" << Runs{run("[a][b]")};
    // The inner link wins, and the outer brackets and target become literal text around it.
    QTest::newRow("no link inside a link") << "[a [b](c)](d)" << Runs{run("[a "), run("b", 0, "c"), run("](d)")};
    QTest::newRow("image shows its alt text") << "![the seal](seal.png)" << Runs{run("the seal")};
    QTest::newRow("escapes") << "\\*not em\\* \\[x\\] \\\\" << Runs{run("*not em* [x] \\")};
    QTest::newRow("backslash before a letter stays") << "C:\\path" << Runs{run("C:\\path")};
    QTest::newRow("strikethrough is recognised")
        << "~~struck~~ ~one~" << Runs{run("struck", X), run(" "), run("one", X)};
    QTest::newRow("intraword underscores") << "snake_case_name" << Runs{run("snake_case_name")};
    // An asterisk may open emphasis inside a word, unlike the underscores in the row above.
    QTest::newRow("intraword asterisks") << "foo*bar*" << Runs{run("foo"), run("bar", E)};
    QTest::newRow("unclosed strong") << "**unclosed" << Runs{run("**unclosed")};
    QTest::newRow("spaced asterisks") << "2 * 3 * 4" << Runs{run("2 * 3 * 4")};
    // The double asterisks before bar could both open and close. Since 1 + 2 is a multiple of
    // three, they may not close the single one, so they open strong text inside the emphasis.
    QTest::newRow("rule of three") << "*foo**bar**baz*" << Runs{run("foo", E), run("bar", E | S), run("baz", E)};
    // Hexadecimal 20B9 is decimal 8377, so both forms give the same character. An unknown name
    // stays as typed, and number zero becomes the replacement character.
    QTest::newRow("entities") << "&amp; &copy; &#x20B9; &#8377; &bogus; &#0;"
                              << Runs{run(u"& \u00a9 \u20b9 \u20b9 &bogus; \ufffd"_qs)};
    QTest::newRow("inline html stays text") << "<b>bold?</b>" << Runs{run("<b>bold?</b>")};
    // The marks the tag scan writes, and only those, are raised or lowered.
    QTest::newRow("raised and lowered marks")
        << "2019<sup>1,2</sup> and x<sub>ij</sub> **<sup>a</sup>**"
        << Runs{run("2019"), run("1,2", R), run(" and x"), run("ij", L), run(" "), run("a", S | R)};
    // An attribute, a nested tag and empty content each keep a mark from being recognised, and its
    // tags then stay visible.
    QTest::newRow("a mark of other HTML stays text")
        << "<sup class=\"x\">1</sup> <sup>a<b>b</b></sup> <sup></sup>"
        << Runs{run("<sup class=\"x\">1</sup> <sup>a<b>b</b></sup> <sup></sup>")};
    QTest::newRow("markers inside a tag do nothing")
        << "<span title=\"*x*\"> *y*" << Runs{run("<span title=\"*x*\"> "), run("y", E)};
    // The text is built from a QChar because a C string literal would end at the zero character.
    QTest::newRow("nul becomes a replacement character") << QString(QChar(0)) + u'a' << Runs{run(u"\ufffda"_qs)};
    // Empty text gives an empty list, not one run with empty text.
    QTest::newRow("empty") << "" << Runs{};
}

void MarkdownInlineTest::runs()
{
    QFETCH(QString, text);
    QFETCH(Runs, expected);
    const auto actual = MarkdownView::parseInline(text);
    // This must come before the dereferences below: a failed check leaves the slot, so an empty
    // optional is not read.
    QVERIFY(actual.has_value());
    // The described forms are compared first so that a mismatch is reported in them; the last
    // check then compares the runs themselves.
    QCOMPARE(describe(*actual), describe(expected));
    QVERIFY(*actual == expected);
}

void MarkdownInlineTest::rejectedTextFallsBackToPlainText()
{
    // A lone high surrogate is not valid UTF-16. The good markup on both sides shows that the
    // whole text is rejected, not just the part around it.
    const QString broken = QStringLiteral("**bold** ") + QChar(0xd800) + QStringLiteral(" `code`");
    QVERIFY(!MarkdownView::parseInline(broken).has_value());
    const Runs runs = MarkdownView::inlineRuns(broken);
    QCOMPARE(runs.size(), 1);
    // The single run holds the source unchanged, asterisks and backticks included.
    QCOMPARE(runs.front().text, broken);
    QCOMPARE(MarkdownView::runFont(runs.front(), 13, 400), (InlineFont{13, 400, false, false, false, false}));
}

// The rows form three steps: up to 400 gives 600, 500 and 600 give 700, and 700 or more gives 900.
// Black text is already at 900 and gets no heavier.
void MarkdownInlineTest::strongWeight_data()
{
    QTest::addColumn<int>("weight");
    QTest::addColumn<int>("strong");
    QTest::newRow("thin") << 100 << 600;
    QTest::newRow("light") << 300 << 600;
    QTest::newRow("regular") << 400 << 600;
    QTest::newRow("medium") << 500 << 700;
    QTest::newRow("semibold") << 600 << 700;
    QTest::newRow("bold") << 700 << 900;
    QTest::newRow("heavy") << 800 << 900;
    QTest::newRow("black") << 900 << 900;
}

void MarkdownInlineTest::strongWeight()
{
    QFETCH(int, weight);
    QFETCH(int, strong);
    QCOMPARE(MarkdownView::strongWeight(weight), strong);
}

void MarkdownInlineTest::fonts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("weight");
    QTest::addColumn<InlineFont>("expected");  // of the first run
    // Size and weight are the block's. Code is one pixel smaller, 17 to 16, and drops to weight
    // 400 even in a bold heading.
    QTest::newRow("code span in a level-1 heading")
        << "`code`" << 17 << 700 << InlineFont{16, 400, false, true, true, false};
    QTest::newRow("strong in a level-1 heading")
        << "**x**" << 17 << 700 << InlineFont{17, 900, false, false, false, false};
    QTest::newRow("strong in a paragraph") << "**x**" << 13 << 400 << InlineFont{13, 600, false, false, false, false};
    QTest::newRow("strong in a level-3 heading")
        << "**x**" << 14 << 600 << InlineFont{14, 700, false, false, false, false};
    // Code's regular weight wins over strong, so 400 does not become 600 here.
    QTest::newRow("strong code stays regular")
        << "**`x`**" << 13 << 400 << InlineFont{12, 400, false, true, true, false};
    QTest::newRow("emphasis with code") << "_`x`_" << 13 << 400 << InlineFont{12, 400, true, true, true, false};
    QTest::newRow("link") << "[x](https://a.in)" << 13 << 400 << InlineFont{13, 400, false, false, false, true};
    QTest::newRow("strikethrough has no style")
        << "~~x~~" << 13 << 400 << InlineFont{13, 400, false, false, false, false};
}

void MarkdownInlineTest::fonts()
{
    QFETCH(QString, text);
    QFETCH(int, size);
    QFETCH(int, weight);
    QFETCH(InlineFont, expected);
    const Runs runs = MarkdownView::inlineRuns(text);
    // Each row's text must parse to one run, or the first run would not stand for the whole row.
    QCOMPARE(runs.size(), 1);
    const InlineFont font = MarkdownView::runFont(runs.front(), size, weight);
    QCOMPARE(font.pixelSize, expected.pixelSize);
    QCOMPARE(font.weight, expected.weight);
    QCOMPARE(font.italic, expected.italic);
    QCOMPARE(font.monospace, expected.monospace);
    QCOMPARE(font.codeBackground, expected.codeBackground);
    QCOMPARE(font.link, expected.link);
}

// Deep headings keep the paragraph's size of 13, so levels 4 and 6 differ from a paragraph by
// weight 600 and by the third value.
void MarkdownInlineTest::blockFonts_data()
{
    QTest::addColumn<MarkdownBlock>("block");
    QTest::addColumn<BlockFont>("expected");
    QTest::newRow("h1") << heading(1, "x") << BlockFont{17, 700, 5, 8};
    QTest::newRow("h2") << heading(2, "x") << BlockFont{15, 700, 5, 8};
    QTest::newRow("h3") << heading(3, "x") << BlockFont{14, 600, 5, 0};
    QTest::newRow("h4") << heading(4, "x") << BlockFont{13, 600, 5, 0};
    QTest::newRow("h6") << heading(6, "x") << BlockFont{13, 600, 5, 0};
    QTest::newRow("paragraph") << paragraph("x") << BlockFont{13, 400, 3, 0};
    QTest::newRow("list item") << numbered(1, "x") << BlockFont{13, 400, 3, 0};
    QTest::newRow("quote") << quote("x") << BlockFont{13, 400, 0, 0};
    QTest::newRow("table") << table({"a"}, {}) << BlockFont{13, 400, 0, 0};
    QTest::newRow("code") << code("c", "x") << BlockFont{12, 400, 0, 0};
}

void MarkdownInlineTest::blockFonts()
{
    QFETCH(MarkdownBlock, block);
    QFETCH(BlockFont, expected);
    QCOMPARE(MarkdownView::blockFont(block), expected);
}

// Each text must stay a single paragraph, because the check walks only the document's first block.
void MarkdownInlineTest::richTextSetsEveryRun_data()
{
    QTest::addColumn<QString>("text");
    // The ampersand in the target has to be escaped in the HTML and come back as a plain one.
    QTest::newRow("mixed") << "Plain, **strong**, *em*, `code`, ***both***, [link](https://a.in/x?y=1&z=2) and ~~s~~.";
    // HTML normally collapses spaces, so this row fails if the rich text does not preserve them.
    QTest::newRow("spaces kept") << "  two  spaces   and trailing  ";
    QTest::newRow("code in emphasis") << "*see `s.482` here*";
    QTest::newRow("raised and lowered marks") << "2019<sup>1,2</sup> and x<sub>ij</sub>";
}

// The rich text, read back the way Qt Quick's Text reads it, has the runs'
// characters exactly and each run's font, colours and link.
void MarkdownInlineTest::richTextSetsEveryRun()
{
    QFETCH(QString, text);
    // A heading's size and weight make the styles stand apart: code becomes 16 and 400, strong
    // text 900.
    const int size = 17;
    const int weight = 700;
    QTextDocument document;
    document.setHtml(MarkdownView::inlineText(text, size, weight, kColors));
    const Runs runs = MarkdownView::inlineRuns(text);
    QString expectedText;
    for (const InlineRun &r : runs)
        expectedText += r.text;
    // The characters must match before the loop below, which uses run lengths as positions in the
    // document.
    QCOMPARE(document.toPlainText(), expectedText);

    qsizetype offset = 0;
    for (const InlineRun &r : runs) {
        const InlineFont font = MarkdownView::runFont(r, size, weight);
        for (auto it = document.begin().begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Fragments need not match runs one to one, since equal neighbouring formats can
            // merge, so overlap decides. In the first row "Plain, " covers 0 to 7, and a fragment
            // starting at 7 belongs to the next run.
            if (fragment.position() + fragment.length() <= offset || fragment.position() >= offset + r.text.size())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            const QString where = QStringLiteral("run \"%1\"").arg(r.text);
            QVERIFY2(format.fontItalic() == font.italic, qPrintable(where));
            // A format without a weight inherits the base weight of the item showing it, so the
            // base is what counts. The pixel size below is treated the same way.
            QVERIFY2((format.hasProperty(QTextFormat::FontWeight) ? format.fontWeight() : weight) == font.weight,
                     qPrintable(where));
            const int pixelSize =
                format.hasProperty(QTextFormat::FontPixelSize) ? format.intProperty(QTextFormat::FontPixelSize) : size;
            QVERIFY2(pixelSize == font.pixelSize, qPrintable(where));
            QVERIFY2(format.fontFamilies().toStringList().contains(MarkdownView::monospaceFamily()) == font.monospace,
                     qPrintable(where));
            QVERIFY2((format.background().color() == kColors.codeBackground) == font.codeBackground, qPrintable(where));
            // A run without a link has an empty one, which matches the empty target of a fragment
            // that is no anchor.
            QVERIFY2(format.anchorHref() == r.link, qPrintable(where));
            // A positive script is raised and a negative one lowered. Together the two checks also
            // require that a run with zero is neither.
            QVERIFY2((format.verticalAlignment() == QTextCharFormat::AlignSuperScript) == (font.script > 0),
                     qPrintable(where));
            QVERIFY2((format.verticalAlignment() == QTextCharFormat::AlignSubScript) == (font.script < 0),
                     qPrintable(where));
            if (font.link) {
                QVERIFY2(format.foreground().color() == kColors.link, qPrintable(where));
                QVERIFY2(format.fontUnderline(), qPrintable(where));
            }
        }
        offset += r.text.size();
    }
}

void MarkdownInlineTest::richTextNeverCarriesTheTextsMarkup_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("tags") << "<b>bold</b> <img src=x onerror=y> <a href=\"https://evil\">x</a>"
                          << "<b>bold</b> <img src=x onerror=y> <a href=\"https://evil\">x</a>";
    // The entities are decoded to a tag's characters, which must be escaped again for the HTML.
    // The backslash makes the ampersand literal, so the second one stays as typed.
    QTest::newRow("escaped entities stay entities") << "&lt;b&gt; \\&amp;"
                                                    << "<b> &amp;";
    // The quote and bracket would end the attribute early if unescaped, and the rest of the target
    // would show beside the x.
    QTest::newRow("quotes in a link target") << "[x](https://a.in/\"><b>y</b>)"
                                             << "x";
    QTest::newRow("style breakout in code") << "`</span><span style=\"font-size:90px\">`"
                                            << "</span><span style=\"font-size:90px\">";
}

void MarkdownInlineTest::richTextNeverCarriesTheTextsMarkup()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QTextDocument document;
    document.setHtml(MarkdownView::inlineText(text, 13, 400, kColors));
    QCOMPARE(document.toPlainText(), shown);
    // Matching text is not enough, as markup taken from the text could still change a format. So
    // each fragment's format is checked too.
    for (auto it = document.begin().begin(); !it.atEnd(); ++it) {
        const QTextCharFormat format = it.fragment().charFormat();
        // No row has strong text, so a bold tag that took effect would show here as a weight of
        // 700.
        QVERIFY(format.fontWeight() == 0 || format.fontWeight() == 400);
        // Code at base size 13 is set at 12, the one explicit size expected. A style that escaped
        // from the code row would give 90.
        QVERIFY(!format.hasProperty(QTextFormat::FontPixelSize) ||
                format.intProperty(QTextFormat::FontPixelSize) == 12);
        QVERIFY(!format.isImageFormat());
        QVERIFY(format.anchorHref().isEmpty() || format.anchorHref() == QStringLiteral("https://a.in/\"><b>y</b>"));
    }
}

void MarkdownInlineTest::lineSpacingReachesTheLayout()
{
    QTextDocument document;
    document.setHtml(MarkdownView::inlineText(u"x", 13, 400, kColors, 3));
    const QTextBlockFormat format = document.begin().blockFormat();
    // The spacing must arrive as a distance added between lines; another height type would read
    // the same 3 differently.
    QCOMPARE(format.lineHeightType(), int(QTextBlockFormat::LineDistanceHeight));
    QCOMPARE(format.lineHeight(), 3.0);
    // Qt's HTML import gives paragraphs a top margin by default, so the rich text has to clear it.
    QCOMPARE(format.topMargin(), 0.0);
}

// The documents need a GUI application for their fonts, which this main creates before running the
// slots. The moc output is included after it because the class is declared only in this source.
QTEST_MAIN(MarkdownInlineTest)
#include "tst_markdowninline.moc"
