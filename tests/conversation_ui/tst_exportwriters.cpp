// The export's writers read back: the Markdown's title and matter as text,
// what an answer leaves open (a code block at any depth of lists and quotes,
// HTML) ended with it and only its web links kept (as the Markdown copy's;
// read by this app's parser, Qt's reader and cmark), every answer, of a table
// of shapes and of thousands generated, ending with itself between two
// questions, read back by cmark, and a question copied as typed too,
// a table's short rows in the ODT, the HTML, the formatted Copy and the rich
// document, the formatted Copy read back by Qt's reader and as XML (tables
// after blocks of every kind, list numbers, links, escaped text), a long
// table from the formatted Copy's one table and from the pieces of its
// pages, and the ODT's zip package (read back by an independent reader)
// whole, or refused whole at its limit.

#include "blockformat.h"
#include "conversationdocument.h"
#include "exportwriter.h"
#include "markdowninline.h"
#include "markdownparser.h"
#include "markdownwriter.h"
#include "odtwriter.h"
#include "tagsamples.h"
#include "ziparchive.h"
#include "zipreader.h"

#include <QBuffer>
#include <QMimeData>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QXmlStreamReader>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <cstdlib>
#include <memory>
#include <span>

namespace {

const QDateTime kAt(QDate(2025, 3, 14), QTime(15, 41));

ChatMessage answer(const QString &content)
{
    return ChatMessage{.id = "m1", .role = MessageRole::assistant, .content = content, .createdAt = kAt};
}

ChatMessage question(const QString &content)
{
    return ChatMessage{.id = "m2", .role = MessageRole::user, .content = content, .createdAt = kAt};
}

// Questions and answers in turn, with ids of their own.
QList<ChatMessage> conversationOf(const QStringList &texts)
{
    QList<ChatMessage> messages;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        ChatMessage message = i % 2 == 0 ? question(texts[i]) : answer(texts[i]);
        message.id = QStringLiteral("m%1").arg(i);
        messages.append(message);
    }
    return messages;
}

const QString kNext = QStringLiteral("Next question about the lease");

// The Markdown file of an answer with a question after it.
QString markdownFile(const QString &text)
{
    const exportdoc::Heading heading{.title = "Cut", .matter = std::nullopt, .exportedAt = kAt};
    const QList<ChatMessage> messages{answer(text), question(kNext)};
    return QString::fromUtf8(exportdoc::writeFile(exportdoc::Format::markdown, heading, messages));
}

// The two ways a Markdown text is copied: "Copy as Markdown" and the plain
// text of "Copy", each with a paragraph pasted after it.
QStringList copiesOf(const QString &text)
{
    const std::unique_ptr<QMimeData> markdown(exportdoc::clipboardData(answer(text), false));
    const std::unique_ptr<QMimeData> formatted(exportdoc::clipboardData(answer(text), true));
    return {QString::fromUtf8(markdown->data(QStringLiteral("text/markdown"))) + "\n\n" + kNext,
            markdown->text() + "\n\n" + kNext, formatted->text() + "\n\n" + kNext};
}

// What this app's parser makes of the line holding `text`: whether it is in
// code.
bool appReadsAsCode(const QString &markdown, const QString &text)
{
    for (const MarkdownBlock &block : MarkdownView::parseBlocks(markdown)) {
        if (block.content.contains(text))
            return std::holds_alternative<MarkdownBlock::Code>(block.kind);
    }
    return true;  // lost
}

// The same for a CommonMark reader (Qt's, md4c).
bool readerReadsAsCode(const QString &markdown, const QString &text)
{
    QTextDocument document;
    document.setMarkdown(markdown);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.text().contains(text))
            return block.blockFormat().hasProperty(QTextFormat::BlockCodeFence) ||
                   block.blockFormat().nonBreakableLines();
    }
    return true;
}

// The links of a Markdown text as this app's parser reads them, in every
// block but code, with the text each shows.
QList<InlineRun> appLinks(const QString &markdown)
{
    QList<InlineRun> links;
    const auto add = [&](const QString &content) {
        for (const InlineRun &run : MarkdownView::inlineRuns(content)) {
            if (!run.link.isEmpty())
                links.append(run);
        }
    };
    for (const MarkdownBlock &block : MarkdownView::parseBlocks(markdown)) {
        if (const auto *table = std::get_if<MarkdownBlock::Table>(&block.kind)) {
            for (const QString &cell : table->headers)
                add(cell);
            for (const QStringList &row : table->rows) {
                for (const QString &cell : row)
                    add(cell);
            }
        } else if (!std::holds_alternative<MarkdownBlock::Code>(block.kind)) {
            add(block.content);
        }
    }
    return links;
}

// The targets of the links, and the images, a CommonMark reader finds (not
// GitHub's, which makes links of web and mail addresses in plain text too).
QStringList readerLinks(const QString &markdown)
{
    QTextDocument document;
    document.setMarkdown(markdown, QTextDocument::MarkdownDialectCommonMark);
    QStringList targets;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextCharFormat format = fragment.fragment().charFormat();
            if (format.isAnchor())
                targets.append(format.anchorHref());
            if (format.isImageFormat())
                targets.append(format.toImageFormat().name());
        }
    }
    return targets;
}

// A Markdown text as cmark, CommonMark's reference reader, reads it: each
// node's kind, its text or address, and the kinds of the nodes around it
// (outermost first), in document order.
struct CmarkNode {
    cmark_node_type type;
    QString literal;  // a text's, a code block's, HTML's
    QString url;      // a link's, an image's
    QList<cmark_node_type> around;
};

QList<CmarkNode> cmarkNodes(const QString &markdown)
{
    const QByteArray bytes = markdown.toUtf8();
    cmark_node *document = cmark_parse_document(bytes.constData(), size_t(bytes.size()), CMARK_OPT_DEFAULT);
    QList<CmarkNode> nodes;
    cmark_iter *iter = cmark_iter_new(document);
    for (cmark_event_type event; (event = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
        if (event != CMARK_EVENT_ENTER)
            continue;
        cmark_node *node = cmark_iter_get_node(iter);
        CmarkNode read{cmark_node_get_type(node),
                       QString::fromUtf8(cmark_node_get_literal(node)),
                       QString::fromUtf8(cmark_node_get_url(node)),
                       {}};
        for (cmark_node *parent = cmark_node_parent(node); parent; parent = cmark_node_parent(parent))
            read.around.prepend(cmark_node_get_type(parent));
        nodes.append(read);
    }
    cmark_iter_free(iter);
    cmark_node_free(document);
    return nodes;
}

// The quotes and list items around a node: "quote", "item", outermost first.
QString containers(const CmarkNode &node)
{
    QStringList names;
    for (const cmark_node_type type : node.around) {
        if (type == CMARK_NODE_BLOCK_QUOTE)
            names.append(QStringLiteral("quote"));
        else if (type == CMARK_NODE_ITEM)
            names.append(QStringLiteral("item"));
    }
    return names.join(u' ');
}

// What cmark reads as HTML (a renderer would pass it on as it is), and the
// addresses of the links and images it reads.
QStringList cmarkHtmlAndLinks(const QString &markdown)
{
    QStringList found;
    for (const CmarkNode &node : cmarkNodes(markdown)) {
        if (node.type == CMARK_NODE_HTML_BLOCK || node.type == CMARK_NODE_HTML_INLINE)
            found.append(QStringLiteral("HTML ") + node.literal);
        else if (node.type == CMARK_NODE_LINK || node.type == CMARK_NODE_IMAGE)
            found.append(node.url);
    }
    return found;
}

// The blocks of a Markdown text's own as cmark reads them (no quote, list or
// code around them), each its kind and its words: a paragraph's or a
// heading's text, a code block's lines, HTML's, a quote's or a list's words too.
struct CmarkBlock {
    cmark_node_type type;
    QString text;
};

QList<CmarkBlock> cmarkTopBlocks(const QString &markdown)
{
    const QByteArray bytes = markdown.toUtf8();
    cmark_node *document = cmark_parse_document(bytes.constData(), size_t(bytes.size()), CMARK_OPT_DEFAULT);
    QList<CmarkBlock> blocks;
    cmark_iter *iter = cmark_iter_new(document);
    for (cmark_event_type event; (event = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
        cmark_node *node = cmark_iter_get_node(iter);
        if (event != CMARK_EVENT_ENTER || node == document)
            continue;
        if (cmark_node_parent(node) == document)
            blocks.append(CmarkBlock{cmark_node_get_type(node), {}});
        const cmark_node_type type = cmark_node_get_type(node);
        if (type == CMARK_NODE_SOFTBREAK || type == CMARK_NODE_LINEBREAK)
            blocks.last().text += u' ';
        else
            blocks.last().text += QString::fromUtf8(cmark_node_get_literal(node));
    }
    cmark_iter_free(iter);
    cmark_node_free(document);
    return blocks;
}

const QString kBefore = QStringLiteral("First question about the lease");

// The Markdown file of an answer between two questions.
QString markdownFileBetween(const QString &text)
{
    const exportdoc::Heading heading{.title = "Cut", .matter = std::nullopt, .exportedAt = kAt};
    const QList<ChatMessage> messages{question(kBefore), answer(text), question(kNext)};
    return QString::fromUtf8(exportdoc::writeFile(exportdoc::Format::markdown, heading, messages));
}

// Where a Markdown text of messages runs on, as cmark reads it: the blocks
// `own` are the document's own paragraphs, one after the other, the last of
// them last of all; the message before `own[part]` ends inside its part, its
// last words `last` shown there; no HTML is read (but with `html`) and no
// link but to the web. Empty when all holds.
QString whereItRunsOn(const QString &markdown, const QStringList &own, qsizetype part, const QString &last,
                      exportdoc::Html html = exportdoc::Html::asText)
{
    const QList<CmarkBlock> blocks = cmarkTopBlocks(markdown);
    qsizetype at = 0;
    QString words;
    for (qsizetype i = 0; i < own.size(); ++i) {
        const qsizetype from = at;
        while (at < blocks.size() && !(blocks[at].type == CMARK_NODE_PARAGRAPH && blocks[at].text.startsWith(own[i])))
            ++at;
        if (at == blocks.size())
            return QStringLiteral("not a paragraph of its own: ") + own[i];
        for (qsizetype block = from; i == part && block < at; ++block)
            words += blocks[block].text + u' ';
        ++at;
    }
    if (at != blocks.size())
        return QStringLiteral("a block after the last paragraph: ") + blocks[at].text;
    if (!words.simplified().contains(last))
        return QStringLiteral("its last words are not in its part: ") + last;
    for (const QString &found : cmarkHtmlAndLinks(markdown)) {
        if (found.startsWith(u"HTML ") ? html == exportdoc::Html::asText : !links::webURL(found))
            return QStringLiteral("read as HTML or a link: ") + found;
    }
    return {};
}

// The same of the Markdown file of an answer between two questions, and of
// each of its copies with a paragraph after it.
QString whereAnAnswerRunsOn(const QString &text, const QString &last)
{
    const QString you = QStringLiteral("You \u00B7");
    const QString file = markdownFileBetween(text);
    QString fault = whereItRunsOn(file, {you, kBefore, QStringLiteral("Corvanta \u00B7"), you, kNext}, 3, last);
    if (!fault.isEmpty())
        return fault + u'\n' + file;
    for (const QString &copy : copiesOf(text)) {
        fault = whereItRunsOn(copy, {kNext}, 0, last);
        if (!fault.isEmpty())
            return fault + u'\n' + copy;
    }
    return {};
}

// Answers made of the shapes a Markdown reader reads blocks of, in any
// order: quotes and list items (bulleted, numbered, a tab or odd blanks
// after their markers) nested in one another, fences of backticks and
// tildes of several lengths (open or closed), indented code, headings of
// both kinds, rules, HTML blocks of every kind and tables, each ended by
// `last`. The same answers for the same seed.
class AnswerMaker {
public:
    explicit AnswerMaker(quint32 seed) : m_random(seed) {}

    QString answer(const QString &last)
    {
        QString text;
        const int lines = 3 + pick(10);
        for (int i = 0; i < lines; ++i)
            text += prefix() + line() + (pick(12) == 0 ? QStringLiteral("\r\n") : QStringLiteral("\n"));
        return text + prefix() + last;
    }

private:
    int pick(int n) { return int(m_random.bounded(n)); }

    template <std::size_t N>
    QString oneOf(const QString (&choices)[N])
    {
        return choices[pick(int(N))];
    }

    // The markers of the quotes and items a line begins with: mostly those
    // the line before goes on with (its quotes' markers, blanks for its
    // items' markers), at times a blank more or less, or a tab for blanks;
    // at times new ones after them, or only new ones.
    QString prefix()
    {
        static const QString markers[] = {"> ",    ">", "- ", "* ", "+ ",   "1. ",  "2) ",  "-\t",  "1.\t",
                                          "-\t\t", " ", "  ", "\t", "> > ", "- > ", "> - ", " 1. ", "10. "};
        QString out;
        const int kind = pick(20);
        if (kind < 16)
            out = m_goingOn;
        if (kind == 12)
            out += u' ';
        else if (kind == 13 && !out.isEmpty())
            out.chop(1);
        else if (kind == 14)
            out.replace(QStringLiteral("    "), QStringLiteral("\t"));
        if (kind >= 10) {
            for (int depth = 1 + pick(2); depth > 0; --depth)
                out += oneOf(markers);
        }
        m_goingOn.clear();
        for (const QChar c : std::as_const(out))
            m_goingOn += c == u'>' || c == u'\t' ? c : QChar(u' ');
        return out;
    }

    QString fence() { return QString(3 + pick(3), pick(3) == 0 ? u'~' : u'`'); }

    QString line()
    {
        static const QString words[] = {"The court then", "IN THE HIGH COURT", "Section 482", "a *b* `c`", "x"};
        static const QString html[] = {"<div>", "<pre>",    "</pre>",    "<!-- draft", "-->",
                                       "<?xml", "?>",       "<!DOCTYPE", ">",          "<![CDATA[",
                                       "]]>",   "<script>", "</script>", "<span>",     "<style>"};
        switch (pick(14)) {
            case 0:
            case 1:
                return fence() + (pick(2) ? QStringLiteral("text") : QString());
            case 2:
                return fence();
            case 3:
                return QString(pick(4), u' ') + fence();
            case 4:
                return QStringLiteral("    ") + oneOf(words);
            case 5:
                return pick(2) ? QStringLiteral("===") : QStringLiteral("---");
            case 6:
                return QString(1 + pick(3), u' ') + (pick(2) ? QStringLiteral("===") : QStringLiteral("- - -"));
            case 7:
                return QStringLiteral("# ") + oneOf(words);
            case 8:
            case 9:
                return oneOf(html);
            case 10:
                return pick(2) ? QStringLiteral("| a | b |") : QStringLiteral("| --- | --- |");
            case 11:
                return {};
            default:
                return oneOf(words);
        }
    }

    QRandomGenerator m_random;
    QString m_goingOn;  // the markers that go on with the last line's quotes and items
};

// A paragraph's inline markdown as a reader sees it: its text, and whether
// any of it is styled or a link.
struct ReadBack {
    QString text;
    bool plain = true;
};
ReadBack readInline(const QString &markdown)
{
    ReadBack read;
    for (const InlineRun &run : MarkdownView::inlineRuns(markdown)) {
        read.text += run.text;
        read.plain = read.plain && run.styles == 0 && run.link.isEmpty();
    }
    return read;
}

// The rows of the first table of a file: each its cells' texts, a cell that
// counts for several columns as many times as it counts; and how many cell
// elements each row is written with.
struct OdtTable {
    QList<QStringList> rows;
    QList<int> elements;
    QString error;
};
// How a format spells a table: its element names (qualified) and the
// attribute of a cell that counts it for several columns.
struct TableSpelling {
    QStringView table;
    QStringView row;
    QList<QStringView> cells;
    QString span;
};
const TableSpelling kOdtTable{
    u"table:table", u"table:table-row", {u"table:table-cell"}, QStringLiteral("table:number-columns-repeated")};
const TableSpelling kHtmlTable{u"table", u"tr", {u"td", u"th"}, QStringLiteral("colspan")};

OdtTable firstTable(const QByteArray &content, const TableSpelling &spelling)
{
    OdtTable table;
    QXmlStreamReader reader(content);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isEndElement() && reader.qualifiedName() == spelling.table)
            break;
        if (reader.isStartElement() && reader.qualifiedName() == spelling.row) {
            table.rows.append(QStringList());
            table.elements.append(0);
        } else if (reader.isStartElement() && spelling.cells.contains(reader.qualifiedName())) {
            const int span = std::max(reader.attributes().value(spelling.span).toInt(), 1);
            const QString text = reader.readElementText(QXmlStreamReader::IncludeChildElements);
            for (int i = 0; i < span; ++i)
                table.rows.last().append(text);
            ++table.elements.last();
        }
    }
    if (reader.hasError())
        table.error = reader.errorString();
    return table;
}

// The same of a table of a rich document, a merged cell as many times as it
// spans columns.
OdtTable richTable(QTextTable &made)
{
    OdtTable table;
    for (int row = 0; row < made.rows(); ++row) {
        table.rows.append(QStringList());
        table.elements.append(0);
        for (int column = 0; column < made.columns(); ++column) {
            const QTextTableCell cell = made.cellAt(row, column);
            if (cell.rowSpan() != 1)
                table.error = QStringLiteral("a cell spans rows");
            QTextCursor cursor = cell.firstCursorPosition();
            cursor.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
            table.rows.last().append(cursor.selectedText());
            if (cell.column() == column)
                ++table.elements.last();
        }
    }
    return table;
}

// What a reader of the formatted Copy's HTML (Qt's) sees, a line a block:
// a paragraph's text; a list item's as "li<depth> <marker> <text>", its
// marker none when its list draws none (or it is a paragraph at a list's
// indent); "h<level> " before a heading's and
// "> " before a quote's; a table as "table <rows>x<columns>", then a line a
// row of its cells' texts, a merged cell's once for each column it spans.
// A web link reads "[text](target)". Empty paragraphs outside tables (Qt's
// reader puts one before a table that starts the document) are left out.
QStringList copyReadBack(const QString &html)
{
    QTextDocument document;
    document.setHtml(html);
    const auto textOf = [](const QTextBlock &block) {
        QString text;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QString href = fragment.charFormat().anchorHref();
            text += href.isEmpty() ? fragment.text() : u'[' + fragment.text() + QStringLiteral("](") + href + u')';
        }
        return text.replace(QChar::LineSeparator, u'\n');
    };
    QStringList lines;
    QList<QTextTable *> read;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (QTextTable *table = QTextCursor(block).currentTable()) {
            if (read.contains(table))
                continue;
            read.append(table);
            lines.append(QStringLiteral("table %1x%2").arg(table->rows()).arg(table->columns()));
            for (int row = 0; row < table->rows(); ++row) {
                QStringList cells;
                for (int column = 0; column < table->columns(); ++column) {
                    const QTextTableCell cell = table->cellAt(row, column);
                    QString text;
                    for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it)
                        text += textOf(it.currentBlock());
                    cells.append(text);
                }
                lines.append(QStringLiteral("| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |"));
            }
            continue;
        }
        QString text = textOf(block);
        const QTextBlockFormat format = block.blockFormat();
        if (const QTextList *list = block.textList()) {
            QString marker;
            switch (list->format().style()) {
                case QTextListFormat::ListStyleUndefined:
                    break;
                case QTextListFormat::ListDisc:
                    marker = QStringLiteral("\u2022 ");
                    break;
                case QTextListFormat::ListCircle:
                    marker = QStringLiteral("\u25e6 ");
                    break;
                case QTextListFormat::ListSquare:
                    marker = QStringLiteral("\u25aa ");
                    break;
                default:
                    marker = list->itemText(block) + u' ';
            }
            text = QStringLiteral("li%1 ").arg(list->format().indent()) + marker + text;
        } else if (format.indent() > 0) {
            text = QStringLiteral("li%1 ").arg(format.indent()) + text;  // an item numbered in its text
        } else if (format.headingLevel() > 0) {
            text = QStringLiteral("h%1 ").arg(format.headingLevel()) + text;
        } else if (format.intProperty(QTextFormat::BlockQuoteLevel) > 0) {
            text = QStringLiteral("> ") + text;
        } else if (text.isEmpty()) {
            continue;
        }
        lines.append(text);
    }
    return lines;
}

// The tables of a rich document, in order.
QList<QTextTable *> tablesOf(QTextDocument &document)
{
    QList<QTextTable *> tables;
    for (QTextFrame *frame : document.rootFrame()->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(frame))
            tables.append(table);
    }
    return tables;
}

// What a reader takes from blocks as cmark reads them: each link's words,
// address and title, and all the words in order.
struct LinksAndWords {
    QStringList links;
    QString words;

    bool operator==(const LinksAndWords &) const = default;
};

QString nodeWords(cmark_node *node)
{
    QString words;
    for (cmark_node *child = cmark_node_first_child(node); child; child = cmark_node_next(child)) {
        switch (cmark_node_get_type(child)) {
            case CMARK_NODE_TEXT:
            case CMARK_NODE_CODE:
            case CMARK_NODE_CODE_BLOCK:
                words += QString::fromUtf8(cmark_node_get_literal(child));
                break;
            case CMARK_NODE_SOFTBREAK:
            case CMARK_NODE_LINEBREAK:
                words += u' ';
                break;
            default:
                words += nodeWords(child);
                break;
        }
        if (cmark_node_first_child(child) && cmark_node_get_type(child) != CMARK_NODE_LINK &&
            cmark_node_get_type(child) != CMARK_NODE_EMPH && cmark_node_get_type(child) != CMARK_NODE_STRONG)
            words += u' ';
    }
    return words;
}

void addLinks(cmark_node *node, QStringList &links)
{
    if (cmark_node_get_type(node) == CMARK_NODE_LINK || cmark_node_get_type(node) == CMARK_NODE_IMAGE) {
        links.append(nodeWords(node).simplified() + QStringLiteral(" -> ") +
                     QString::fromUtf8(cmark_node_get_url(node)) + QStringLiteral(" \"") +
                     QString::fromUtf8(cmark_node_get_title(node)) + u'"');
    }
    for (cmark_node *child = cmark_node_first_child(node); child; child = cmark_node_next(child))
        addLinks(child, links);
}

// The same of the top blocks [first, end) of a document.
LinksAndWords linksAndWords(cmark_node *first, cmark_node *end)
{
    LinksAndWords read;
    for (cmark_node *block = first; block != end; block = cmark_node_next(block)) {
        addLinks(block, read.links);
        const char *literal = cmark_node_get_literal(block);  // a code block's, an HTML block's
        read.words += u' ' + (literal ? QString::fromUtf8(literal) : nodeWords(block));
    }
    read.words = read.words.simplified();
    return read;
}

using CmarkTree = std::unique_ptr<cmark_node, decltype(&cmark_node_free)>;

CmarkTree cmarkTree(const QString &markdown)
{
    const QByteArray bytes = markdown.toUtf8();
    return {cmark_parse_document(bytes.constData(), size_t(bytes.size()), CMARK_OPT_DEFAULT), cmark_node_free};
}

// Whether a top block is a speaker line of the Markdown file ("You ·",
// "Corvanta ·").
bool isSpeakerLine(cmark_node *block)
{
    if (cmark_node_get_type(block) != CMARK_NODE_PARAGRAPH)
        return false;
    cmark_node *name = cmark_node_first_child(block);
    if (!name || cmark_node_get_type(name) != CMARK_NODE_STRONG || !cmark_node_next(name))
        return false;
    const QString who = nodeWords(name).simplified();
    return (who == u"You" || who == u"Corvanta") &&
           QString::fromUtf8(cmark_node_get_literal(cmark_node_next(name))).startsWith(u" \u00B7");
}

// Where each message's links read otherwise in the Markdown file of them all
// than in the message alone (its text as the screen takes it), as cmark
// reads both; empty when none does.
QString whereLinksReadOtherwise(const QList<ChatMessage> &messages)
{
    const exportdoc::Heading heading{.title = "Links", .matter = std::nullopt, .exportedAt = kAt};
    const QString file = QString::fromUtf8(exportdoc::writeFile(exportdoc::Format::markdown, heading, messages));
    const CmarkTree document = cmarkTree(file);
    QList<cmark_node *> speakers;
    for (cmark_node *block = cmark_node_first_child(document.get()); block; block = cmark_node_next(block)) {
        if (isSpeakerLine(block))
            speakers.append(block);
    }
    if (speakers.size() != messages.size())
        return QStringLiteral("%1 speaker lines for %2 messages\n").arg(speakers.size()).arg(messages.size()) + file;
    for (qsizetype i = 0; i < messages.size(); ++i) {
        const QString text = exportdoc::visibleMarkdown(messages[i]);
        const CmarkTree alone = cmarkTree(text);
        const LinksAndWords expected = linksAndWords(cmark_node_first_child(alone.get()), nullptr);
        const LinksAndWords inFile =
            linksAndWords(cmark_node_next(speakers[i]), i + 1 < speakers.size() ? speakers[i + 1] : nullptr);
        if (inFile != expected) {
            return QStringLiteral("message %1:\n%2\nalone: %3 | %4\nin the file: %5 | %6\n%7")
                .arg(i)
                .arg(text, expected.links.join(u", "), expected.words, inFile.links.join(u", "), inFile.words, file);
        }
    }
    return {};
}

// A Markdown text as GitHub's reader reads it: cmark-gfm with its
// extensions for struck text, tables and bare web addresses.
struct GitHubTree {
    explicit GitHubTree(const QString &markdown)
    {
        cmark_gfm_core_extensions_ensure_registered();
        for (const char *name : {"strikethrough", "table", "autolink"})
            cmark_parser_attach_syntax_extension(parser.get(), cmark_find_syntax_extension(name));
        const QByteArray bytes = markdown.toUtf8();
        cmark_parser_feed(parser.get(), bytes.constData(), size_t(bytes.size()));
        document.reset(cmark_parser_finish(parser.get()));
    }

    // What a reader is shown of the top blocks [first, end): their HTML as
    // GitHub's reader makes it, blanks between tags and words as one.
    QString shown(cmark_node *first, cmark_node *end) const
    {
        QString html;
        for (cmark_node *block = first; block != end; block = cmark_node_next(block)) {
            char *rendered =
                cmark_render_html(block, CMARK_OPT_DEFAULT, cmark_parser_get_syntax_extensions(parser.get()));
            html += QString::fromUtf8(rendered) + u'\n';
            std::free(rendered);
        }
        static const QRegularExpression betweenTags(QStringLiteral(">\\s+<"));
        return html.simplified().replace(betweenTags, QStringLiteral("><"));
    }

    std::unique_ptr<cmark_parser, decltype(&cmark_parser_free)> parser{cmark_parser_new(CMARK_OPT_DEFAULT),
                                                                       cmark_parser_free};
    std::unique_ptr<cmark_node, decltype(&cmark_node_free)> document{nullptr, cmark_node_free};
};

// Where a message of the Markdown file of them all shows otherwise to
// GitHub's reader than the message alone (its text as the screen takes it):
// its struck text, tables, links and words; empty when none does.
QString whereGitHubShowsOtherwise(const QList<ChatMessage> &messages)
{
    const exportdoc::Heading heading{.title = "Struck", .matter = std::nullopt, .exportedAt = kAt};
    const QString file = QString::fromUtf8(exportdoc::writeFile(exportdoc::Format::markdown, heading, messages));
    const GitHubTree read(file);
    QList<cmark_node *> speakers;
    for (cmark_node *block = cmark_node_first_child(read.document.get()); block; block = cmark_node_next(block)) {
        if (isSpeakerLine(block))
            speakers.append(block);
    }
    if (speakers.size() != messages.size())
        return QStringLiteral("%1 speaker lines for %2 messages\n").arg(speakers.size()).arg(messages.size()) + file;
    for (qsizetype i = 0; i < messages.size(); ++i) {
        const QString text = exportdoc::visibleMarkdown(messages[i]);
        const GitHubTree alone(text);
        const QString expected = alone.shown(cmark_node_first_child(alone.document.get()), nullptr);
        const QString inFile =
            read.shown(cmark_node_next(speakers[i]), i + 1 < speakers.size() ? speakers[i + 1] : nullptr);
        if (inFile != expected)
            return QStringLiteral("message %1:\n%2\nalone: %3\nin the file: %4\n%5")
                .arg(i)
                .arg(text, expected, inFile, file);
    }
    return {};
}

// Messages that GitHub's reader shows with struck text, tables and bare web
// addresses made links, mixed with what makes a message be written again
// with links of its own (link reference definitions, words in brackets) and
// with lists that end before another list or indented code.
class GitHubMaker {
public:
    explicit GitHubMaker(quint32 seed) : m_random(seed) {}

    QList<ChatMessage> conversation(int count)
    {
        QList<ChatMessage> messages;
        for (int i = 0; i < count; ++i) {
            const bool asked = i % 2 == 0;
            messages.append(ChatMessage{.id = QStringLiteral("m%1").arg(i),
                                        .role = asked ? MessageRole::user : MessageRole::assistant,
                                        .content = message(),
                                        .createdAt = kAt});
        }
        return messages;
    }

private:
    QString pick(std::initializer_list<const char *> choices)
    {
        return QString::fromUtf8(*(choices.begin() + m_random.bounded(int(choices.size()))));
    }

    QString phrase()
    {
        switch (m_random.bounded(9)) {
            case 0:
                return QStringLiteral("~~as it stood in 2015~~");
            case 1:
                return QStringLiteral("~~[the old rule](https://example.com/rule/%1)~~").arg(m_random.bounded(50));
            case 2:
                return QStringLiteral("~~repealed *in part*~~");
            case 3:
                return QStringLiteral("[sic]");
            case 4:
                return QStringLiteral("[Rangappa][%1]").arg(m_random.bounded(3));
            case 5:
                return pick(
                    {"https://indiankanoon.org/doc/1234/", "https://example.com/a_b?x=1", "www.example.com/act"});
            case 6:
                return QStringLiteral("a ~ b and ~~ alone");
            case 7:
                return QStringLiteral("`~~code~~`");
            default:
                return pick({"held", "the appeal is allowed", "Section 302", "as amended"});
        }
    }

    QString sentence()
    {
        QString text = pick({"The rule ", "See ", "Held: "});
        for (int i = 0, count = 1 + m_random.bounded(4); i < count; ++i)
            text += phrase() + pick({" and ", ", ", " "});
        return text + QStringLiteral("in the end.");
    }

    QString table()
    {
        QString text = QStringLiteral("| Section | Status |\n| --- | :-: |\n");
        for (int i = 0, rows = 1 + m_random.bounded(4); i < rows; ++i)
            text += QStringLiteral("| %1 | %2 |\n").arg(300 + i).arg(phrase());
        return text.chopped(1);
    }

    QString message()
    {
        QStringList blocks;
        for (int i = 0, count = 1 + m_random.bounded(5); i < count; ++i) {
            switch (m_random.bounded(7)) {
                case 0:
                    blocks.append(table());
                    break;
                case 1:
                    blocks.append(QStringLiteral("[%1]: https://example.com/doc/%2/").arg(m_random.bounded(3)).arg(i));
                    break;
                case 2:
                    blocks.append(QStringLiteral("- ") + sentence() + QStringLiteral("\n- ") + sentence() +
                                  pick({"\n\n1. ", "\n\n* "}) + sentence());
                    break;
                case 3:
                    blocks.append(QStringLiteral("- ") + sentence() + QStringLiteral("\n\n\n    code ~~kept~~"));
                    break;
                case 4:
                    blocks.append(QStringLiteral("> ") + sentence());
                    break;
                default:
                    blocks.append(sentence());
                    break;
            }
        }
        return blocks.join(QStringLiteral("\n\n"));
    }

    QRandomGenerator m_random;
};

// Messages with link reference definitions and references of the same
// labels: labels differing in case and blanks, full, collapsed and shortcut
// references, inline links, words in brackets, definitions before and after
// their use (in a paragraph of their own or opening one, in quotes and
// items), with titles or not. Questions and answers in turn.
class LinkMaker {
public:
    explicit LinkMaker(quint32 seed) : m_random(seed) {}

    QList<ChatMessage> conversation(int count)
    {
        QList<ChatMessage> messages;
        for (int i = 0; i < count; ++i) {
            const bool asked = i % 2 == 0;
            messages.append(ChatMessage{.id = QStringLiteral("m%1").arg(i),
                                        .role = asked ? MessageRole::user : MessageRole::assistant,
                                        .content = message(),
                                        .createdAt = kAt});
        }
        return messages;
    }

private:
    QString pick(std::initializer_list<const char *> choices)
    {
        return QString::fromUtf8(*(choices.begin() + m_random.bounded(int(choices.size()))));
    }

    QString label()
    {
        return pick({"1", "2", "Rangappa", "rangappa", "RANGAPPA", "Dashrath", "the Act", "the  act", "THE\nACT",
                     "Ärzte", "ärzte"});
    }

    QString definition()
    {
        const QString address = QStringLiteral("https://example.com/doc/%1/").arg(m_random.bounded(1000));
        QString line =
            u'[' + label() + QStringLiteral("]: ") + (m_random.bounded(4) == 0 ? u'<' + address + u'>' : address);
        switch (m_random.bounded(4)) {
            case 0:
                line += QStringLiteral(" \"Judgment\"");
                break;
            case 1:
                line += QStringLiteral(" 'Order of %1'").arg(m_random.bounded(100));
                break;
            case 2:
                line += QStringLiteral("\n  (Bench)");
                break;
            default:
                break;
        }
        return line;
    }

    QString reference()
    {
        switch (m_random.bounded(6)) {
            case 0:
                return u'[' + pick({"the judgment", "Dashrath", "this order"}) + QStringLiteral("][") + label() + u']';
            case 1:
                return u'[' + label() + QStringLiteral("][]");
            case 2:
            case 3:
                return u'[' + label() + u']';
            case 4:
                return QStringLiteral("[the Act](https://example.com/act/%1)").arg(m_random.bounded(100));
            default:
                return QStringLiteral("[") + pick({"sic", "emphasis added", "1"}) + u']';
        }
    }

    QString paragraph()
    {
        QString text = pick({"See ", "As held in ", "Compare "});
        const int references = 1 + m_random.bounded(3);
        for (int i = 0; i < references; ++i) {
            text += reference() + pick({" and ", ", then ", ".\n", " "});
        }
        return text + QStringLiteral("in the end.");
    }

    QString message()
    {
        QStringList blocks;
        const int count = 1 + m_random.bounded(5);
        for (int i = 0; i < count; ++i) {
            QString block;
            switch (m_random.bounded(6)) {
                case 0:
                case 1:
                    block = definition();
                    break;
                case 2:
                    block = definition() + u'\n' + paragraph();
                    break;
                case 3:
                    block = QStringLiteral("> ") + paragraph().replace(u'\n', QStringLiteral("\n> ")) +
                            QStringLiteral("\n>\n> ") + definition().replace(u'\n', QStringLiteral("\n> "));
                    break;
                case 4:
                    block = QStringLiteral("- ") + paragraph().replace(u'\n', QStringLiteral("\n  ")) +
                            QStringLiteral("\n\n  ") + definition().replace(u'\n', QStringLiteral("\n  "));
                    break;
                default:
                    block = paragraph();
                    break;
            }
            blocks.append(block);
        }
        return blocks.join(QStringLiteral("\n\n"));
    }

    QRandomGenerator m_random;
};

}  // namespace

class ExportWritersTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Tags in an answer: the words of a formatting pair and every character
    // of code reach each export as they reach the screen, and the service's
    // own sections none. Read back: the Markdown file by cmark, the ODT's
    // content.xml, the HTML file and both Copy formats by Qt's reader.
    void taggedAnswersReadAsOnTheScreen_data() { tagsamples::addTaggedAnswers(); }

    // A raised or lowered mark of more than digits stays one, apart from its
    // number: the Markdown file and Copy as Markdown keep its tags for every
    // CommonMark reader to raise, the HTML file and the ODT raise it.
    void raisedMarksStayRaised()
    {
        const QString text = u"Held in 2019<sup>1,2</sup> and 1881<sup>1</sup><sup>3</sup>; x<sub>ij</sub>."_qs;
        const ChatMessage message = ::answer(text);
        const std::span<const ChatMessage> messages(&message, 1);
        const exportdoc::Heading heading{.title = "Marks", .matter = std::nullopt, .exportedAt = kAt};

        const auto readsRaised = [](const QString &markdown) {
            QStringList read;
            for (const CmarkNode &node : cmarkNodes(markdown)) {
                if (node.type == CMARK_NODE_HTML_INLINE || node.type == CMARK_NODE_TEXT)
                    read.append(node.literal);
            }
            return read.join(QString());
        };
        const QString expected = u"Held in 2019<sup>1,2</sup> and 1881<sup>1,3</sup>; x<sub>ij</sub>."_qs;
        QVERIFY2(readsRaised(markdownFile(text)).contains(expected), qPrintable(markdownFile(text)));
        const std::unique_ptr<QMimeData> copied(exportdoc::clipboardData(message, false));
        QVERIFY2(readsRaised(copied->text()).contains(expected), qPrintable(copied->text()));

        QTextDocument html;
        html.setHtml(QString::fromUtf8(exportdoc::writeFile(exportdoc::Format::html, heading, messages)));
        QStringList raised;
        QStringList lowered;
        for (QTextBlock block = html.begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript)
                    raised.append(it.fragment().text());
                if (format.verticalAlignment() == QTextCharFormat::AlignSubScript)
                    lowered.append(it.fragment().text());
            }
        }
        QCOMPARE(raised, (QStringList{"1,2", "1,3"}));
        QCOMPARE(lowered, QStringList{"ij"});

        const zipreader::Archive zip = zipreader::read(exportdoc::writeFile(exportdoc::Format::odt, heading, messages));
        QVERIFY2(zip.error.isEmpty(), qPrintable(zip.error));
        const QString content = QString::fromUtf8(zip.file("content.xml"));
        QVERIFY2(content.contains(u"style:name=\"T-raised\" style:family=\"text\"><style:text-properties "
                                  "style:text-position=\"super 58%\""_qs),
                 qPrintable(content.left(4000)));
        QVERIFY(content.contains(u"<text:span text:style-name=\"T-raised\">1,2</text:span>"_qs));
        QVERIFY(content.contains(u"<text:span text:style-name=\"T-lowered\">ij</text:span>"_qs));
    }
    void taggedAnswersReadAsOnTheScreen()
    {
        QFETCH(QString, answer);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, hidden);
        const exportdoc::Heading heading{.title = "Tags", .matter = std::nullopt, .exportedAt = kAt};
        const ChatMessage message = ::answer(answer);
        const std::span<const ChatMessage> messages(&message, 1);

        QString screen;
        for (const MarkdownBlock &block : MarkdownView::parseBlocks(MarkdownView::preprocess(answer))) {
            screen += MarkdownView::inlinePlainText(block.content) + u'\n';
            if (const auto *table = std::get_if<MarkdownBlock::Table>(&block.kind)) {
                for (const QStringList &row : QList<QStringList>{table->headers} + table->rows)
                    screen += row.join(u' ') + u'\n';
            }
        }
        CHECK_TAGGED_TEXT(screen, QStringLiteral("the screen's blocks"));

        QString markdownText;
        for (const CmarkNode &node : cmarkNodes(markdownFile(answer)))
            markdownText += node.literal + u' ';
        CHECK_TAGGED_TEXT(markdownText, QStringLiteral("the Markdown file"));

        const zipreader::Archive zip = zipreader::read(exportdoc::writeFile(exportdoc::Format::odt, heading, messages));
        QVERIFY2(zip.error.isEmpty(), qPrintable(zip.error));
        QString odtText;
        QXmlStreamReader xml(zip.file("content.xml"));
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::Characters)
                odtText += xml.text().toString() + u' ';
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        CHECK_TAGGED_TEXT(odtText, QStringLiteral("the ODT"));

        QTextDocument html;
        html.setHtml(QString::fromUtf8(exportdoc::writeFile(exportdoc::Format::html, heading, messages)));
        const QString htmlText = html.toPlainText();
        CHECK_TAGGED_TEXT(htmlText, QStringLiteral("the HTML file"));

        const std::unique_ptr<QMimeData> formatted(exportdoc::clipboardData(message, true));
        QTextDocument copied;
        copied.setHtml(formatted->html());
        const QString copiedText = copied.toPlainText();
        CHECK_TAGGED_TEXT(copiedText, QStringLiteral("Copy's formatted text"));
        const std::unique_ptr<QMimeData> markdown(exportdoc::clipboardData(message, false));
        QString copiedMarkdown;
        for (const CmarkNode &node : cmarkNodes(QString::fromUtf8(markdown->data(QStringLiteral("text/markdown")))))
            copiedMarkdown += node.literal + u' ';
        CHECK_TAGGED_TEXT(copiedMarkdown, QStringLiteral("Copy as Markdown"));
    }

    // The title and the matter are text in the Markdown file, each on one
    // line: whatever markup they hold reads back as the same characters,
    // with no emphasis, link, list or line of its own.
    void markdownTitleAndMatterAreText_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("matter");
        QTest::addColumn<QString>("shownTitle");   // as it reads back
        QTest::addColumn<QString>("shownMatter");  // after "Matter: "
        QTest::newRow("emphasis and strong") << "Bail *urgent* __today__"
                                             << "Rao **v.** State"
                                             << "Bail *urgent* __today__"
                                             << "Rao **v.** State";
        QTest::newRow("links, code and tags") << "[Rao](https://evil.example) `x` <b>y</b>"
                                              << "<https://evil.example> & &amp; ~~no~~"
                                              << "[Rao](https://evil.example) `x` <b>y</b>"
                                              << "<https://evil.example> & &amp; ~~no~~";
        QTest::newRow("line breaks") << "First line\nsecond line"
                                     << "Rao\r\nv.\nState"
                                     << "First line second line"
                                     << "Rao  v. State";
        QTest::newRow("a heading's closing hashes and a backslash") << "Section 482 ## \\"
                                                                    << "C:\\cases\\#12"
                                                                    << "Section 482 ## \\"
                                                                    << "C:\\cases\\#12";
        QTest::newRow("a list, a quote, a rule") << "- 1. > ---"
                                                 << "+ 2) item"
                                                 << "- 1. > ---"
                                                 << "+ 2) item";
        QTest::newRow("a table's bars") << "| a | b |"
                                        << "| --- |"
                                        << "| a | b |"
                                        << "| --- |";
        // No NUL byte goes into the file: it is the replacement character
        // a reader shows for it.
        const QString nul(QChar(u'\0'));
        const QString replaced(QChar::ReplacementCharacter);
        QTest::newRow("a NUL") << "Rao" + nul + "Iyer" << nul + "State"
                               << "Rao" + replaced + "Iyer" << replaced + "State";
    }

    void markdownTitleAndMatterAreText()
    {
        QFETCH(QString, title);
        QFETCH(QString, matter);
        QFETCH(QString, shownTitle);
        QFETCH(QString, shownMatter);
        const exportdoc::Heading heading{.title = title, .matter = matter, .exportedAt = kAt};
        const QByteArray bytes = exportdoc::writeFile(exportdoc::Format::markdown, heading, {});
        QVERIFY(!bytes.contains('\0'));
        const QString file = QString::fromUtf8(bytes);
        const QStringList lines = file.split(u'\n');
        QVERIFY2(lines.size() > 4, qPrintable(file));
        // One line each, a blank line after each.
        QVERIFY2(lines[0].startsWith(u"# ") && lines[1].isEmpty(), qPrintable(file));
        QVERIFY2(lines[2].startsWith(u"Matter: ") && lines[3].isEmpty(), qPrintable(file));

        const QList<MarkdownBlock> blocks = MarkdownView::parseBlocks(file);
        QVERIFY(blocks.size() >= 2);
        const auto *level = std::get_if<MarkdownBlock::Heading>(&blocks[0].kind);
        QVERIFY2(level && level->level == 1, qPrintable(file));
        const ReadBack readTitle = readInline(blocks[0].content);
        QCOMPARE(readTitle.text, shownTitle);
        QVERIFY2(readTitle.plain, qPrintable(lines[0]));
        QVERIFY2(std::holds_alternative<MarkdownBlock::Paragraph>(blocks[1].kind), qPrintable(file));
        const ReadBack readMatter = readInline(blocks[1].content);
        QCOMPARE(readMatter.text, QStringLiteral("Matter: ") + shownMatter);
        QVERIFY2(readMatter.plain, qPrintable(lines[2]));
    }

    // A stream stopped inside a code block leaves it open: the Markdown file
    // and the Markdown copies close it at the end of its message, so that
    // what follows is no code to this app's parser nor to a CommonMark reader,
    // and the code keeps its lines. A block closed is written as it is.
    void aCodeBlockLeftOpenIsClosed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("lastCode");  // the code's last line
        QTest::addColumn<bool>("open");
        QTest::newRow("backticks") << "Here:\n```python\ndef f():\n    return 1"
                                   << "    return 1" << true;
        QTest::newRow("cut after the fence") << "The clause reads:\n```"
                                             << "" << true;
        QTest::newRow("longer fence, a shorter one inside") << "````md\n```\nSection 14"
                                                            << "Section 14" << true;
        QTest::newRow("a longer run with text inside") << "```\n````` not a fence\nend"
                                                       << "end" << true;
        QTest::newRow("indented fence") << "Quote:\n   ```\nclause 3"
                                        << "clause 3" << true;
        QTest::newRow("tildes") << "~~~\nclause 4"
                                << "clause 4" << true;
        QTest::newRow("tildes, backticks inside") << "~~~\n```\nclause 5"
                                                  << "clause 5" << true;
        QTest::newRow("one closed, the next open") << "```\na\n```\nThen:\n```\nb"
                                                   << "b" << true;
        QTest::newRow("closed") << "```\na\n```"
                                << "a" << false;
        QTest::newRow("closed by a longer fence") << "```\na\n`````"
                                                  << "a" << false;
    }

    void aCodeBlockLeftOpenIsClosed()
    {
        QFETCH(QString, text);
        QFETCH(QString, lastCode);
        QFETCH(bool, open);
        QStringList written = copiesOf(text);
        written.prepend(markdownFile(text));
        for (const QString &markdown : std::as_const(written)) {
            QVERIFY2(!appReadsAsCode(markdown, kNext), qPrintable(markdown));
            QVERIFY2(!readerReadsAsCode(markdown, kNext), qPrintable(markdown));
            if (!lastCode.isEmpty() && open)
                QVERIFY2(readerReadsAsCode(markdown, lastCode), qPrintable(markdown));
        }
        const QString message = exportdoc::messageMarkdown(text);
        QVERIFY(message.startsWith(text));
        if (!open)
            QCOMPARE(message, text);
    }

    // Whatever an answer leaves open, at any depth of quotes and lists, ends
    // with it in the Markdown file and the Markdown copies, read back by
    // cmark: a code block is closed inside the quotes and items it is in
    // (one block, its lines kept), and HTML, which the screen shows as its
    // characters, is text that hides nothing. The next message is text.
    void whatAnAnswerLeavesOpenEndsWithIt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");    // the code's last line; empty for HTML, shown as text
        QTest::addColumn<QString>("around");  // the quotes and items around it
        const QString court = QStringLiteral("IN THE COURT OF SESSION");
        QTest::newRow("fence") << "Here:\n\n```text\n" + court << court << "";
        QTest::newRow("fence in an item") << "1. File the application:\n\n   ```text\n   " + court << court << "item";
        QTest::newRow("fence right under an item's text") << "1. File:\n   ```\n   " + court << court << "item";
        QTest::newRow("fence opening an item") << "- ```\n  " + court << court << "item";
        QTest::newRow("tildes in a bullet") << "- Draft:\n\n  ~~~\n  " + court << court << "item";
        QTest::newRow("fence in a nested item")
            << "1. First\n   - Then file:\n\n     ```\n     " + court << court << "item item";
        QTest::newRow("a longer fence in an item") << "- Form:\n\n  ````md\n  ```\n  " + court << court << "item";
        QTest::newRow("fence in a quote") << "> The order reads:\n> ```\n> " + court << court << "quote";
        QTest::newRow("fence in a quote in an item")
            << "1. Quote it:\n\n   > ```\n   > " + court << court << "item quote";
        QTest::newRow("fence in an item in a quote")
            << "> 1. File:\n>\n>    ```\n>    " + court << court << "quote item";
        QTest::newRow("fence in a quote in a quote") << "> > ```\n> > " + court << court << "quote quote";
        QTest::newRow("fence at the start of a line, after an item") << "1. File:\n```\n" + court << court << "";
        QTest::newRow("indented code after an empty item") << "1. \n\n    ```\n    " + court << court << "";
        QTest::newRow("fence in an item round an empty one") << "* 1. \n\n  ~~~\n  " + court << court << "item";
        QTest::newRow("fence after a line indented as no heading")
            << "Text\n      # heading?\n2) ```text\n" + court << ""
            << "";
        QTest::newRow("comment") << "Note:\n\n<!-- draft\n" + court << ""
                                 << "";
        QTest::newRow("comment in an item") << "1. Draft:\n\n   <!-- draft\n   " + court << ""
                                            << "item";
        QTest::newRow("comment in a quote") << "> <!-- draft\n> " + court << ""
                                            << "quote";
        QTest::newRow("pre") << "<pre>\n" + court << ""
                             << "";
        QTest::newRow("pre in a quote in an item") << "- Form:\n\n  > <pre>\n  > " + court << ""
                                                   << "item quote";
        QTest::newRow("div in a nested item") << "- a\n  - b\n\n    <div class=\"x\">\n\n    " + court << ""
                                              << "item item";
        QTest::newRow("processing instruction") << "<?xml\n" + court << ""
                                                << "";
        QTest::newRow("declaration") << "<!DOCTYPE\n" + court << ""
                                     << "";
        QTest::newRow("character data") << "<![CDATA[\n" + court << ""
                                        << "";
        QTest::newRow("a tag inside a paragraph") << "Text <span>\n" + court << ""
                                                  << "";
        QTest::newRow("a block's tag in a code span's lines") << "Text `a\n<pre>` b\n" + court << ""
                                                              << "";
    }

    void whatAnAnswerLeavesOpenEndsWithIt()
    {
        QFETCH(QString, text);
        QFETCH(QString, code);
        QFETCH(QString, around);
        QStringList written = copiesOf(text);
        written.prepend(markdownFile(text));
        const QString court = QStringLiteral("IN THE COURT OF SESSION");
        for (const QString &markdown : std::as_const(written)) {
            const QList<CmarkNode> nodes = cmarkNodes(markdown);
            QList<CmarkNode> codeBlocks;
            bool next = false;
            bool courtShown = false;
            for (const CmarkNode &node : nodes) {
                QVERIFY2(node.type != CMARK_NODE_HTML_BLOCK && node.type != CMARK_NODE_HTML_INLINE,
                         qPrintable(node.literal + u'\n' + markdown));
                if (node.type == CMARK_NODE_CODE_BLOCK)
                    codeBlocks.append(node);
                if (node.type == CMARK_NODE_TEXT && node.literal.contains(kNext))
                    next = true;
                if (node.type == CMARK_NODE_TEXT && node.literal.contains(court)) {
                    courtShown = true;
                    QCOMPARE(containers(node), around);
                }
            }
            QVERIFY2(next, qPrintable(markdown));
            QVERIFY2(!appReadsAsCode(markdown, kNext), qPrintable(markdown));
            if (code.isEmpty()) {
                QVERIFY2(codeBlocks.isEmpty() && courtShown, qPrintable(markdown));
                continue;
            }
            QCOMPARE(codeBlocks.size(), 1);
            QVERIFY2(codeBlocks.front().literal.endsWith(code + u'\n'), qPrintable(markdown));
            QCOMPARE(containers(codeBlocks.front()), around);
        }
        // Code keeps the characters HTML is made of.
        const QString spans = QStringLiteral("Use `<pre>` or ``<!-- a ` -->``.\n\n```\n<div>\n```");
        QCOMPARE(exportdoc::messageMarkdown(spans), spans);
    }

    // Every answer ends with itself, whatever it leaves open, read back by
    // cmark: in the Markdown file, between two questions, each speaker line
    // and the next question's text are paragraphs of the document's own, and
    // the answer's last words are in its part; so in the Markdown copies,
    // with a paragraph pasted after them. No HTML, no link but to the web.
    void everyAnswerEndsWithIt_data()
    {
        QTest::addColumn<QString>("text");
        const QString court = QStringLiteral("IN THE HIGH COURT");
        QTest::newRow("a setext underline in an item") << "1. Draft\n   ===\nThe court then\n   ```text\n" + court;
        QTest::newRow("a tab after a list marker") << "-\t\tindented\nnext\n   ```\n" + court;
        QTest::newRow("tabs after a quote in an item") << "-\t>\t```\n \t> " + court;
        QTest::newRow("a rule that ends an item") << "- Draft\n  ***\n```\n" + court;
        QTest::newRow("an item after a heading in a quote") << "> # Draft\n1. ```\n   " + court;
        QTest::newRow("a fence under a lazy line") << "> The court\nthen\n  ~~~~\n" + court;
        QTest::newRow("a fence in HTML in an item") << "- <div>\n  ```\n\n```\n" + court;
        QTest::newRow("a fence in a comment") << "<!--\n```\n-->\n" + court;
        QTest::newRow("a closing fence too short") << "````\n```\n" + court;
        QTest::newRow("a fence with backticks after it") << "``` a ` b\n```text\n" + court;
        QTest::newRow("indented code, then a fence") << "    code\n```\n" + court;
        QTest::newRow("a table, then a fence") << "| a | b |\n| --- | --- |\n```\n" + court;
        QTest::newRow("a comment left open, a quote in it") << "<!-- draft\n> ```\n" + court;
        QTest::newRow("a processing instruction left open") << "<?xml\n" + court;
        QTest::newRow("script left open") << "<script>\n" + court;
        QTest::newRow("lines ended by a carriage return") << "```\rcode\r" + court;
        // Written as one code block: cmark would take the square of their
        // length to read them.
        QTest::newRow("emphasis and links in one long paragraph, a fence")
            << QStringLiteral("_b_ [c](https://example.com) ").repeated(1200) + "\n```\n" + court;
        QTest::newRow("quotes nested past the limit, a fence") << QStringLiteral("> ").repeated(100) + "```\n" + court;
    }

    void everyAnswerEndsWithIt()
    {
        QFETCH(QString, text);
        const QString fault = whereAnAnswerRunsOn(text, QStringLiteral("IN THE HIGH COURT"));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // A question copied as Markdown keeps its HTML as typed, and still ends
    // with itself, read back by cmark with a paragraph pasted after it: HTML
    // it leaves open, which runs on to the next blank line or further, and a
    // fence, at any depth.
    void aQuestionCopiedAsTypedEndsWithIt_data()
    {
        QTest::addColumn<QString>("text");
        const QString court = QStringLiteral("IN THE HIGH COURT");
        QTest::newRow("a comment") << "Is this right?\n\n<!-- draft\n\n" + court;
        QTest::newRow("a processing instruction") << "<?php\n\n" + court;
        QTest::newRow("pre") << "<pre>\n\n" + court;
        QTest::newRow("a comment in a quote") << "> <!-- draft\n>\n> " + court;
        QTest::newRow("a fence in an item") << "- Draft:\n\n  ```\n  " + court;
        QTest::newRow("a fence after a setext underline in an item")
            << "1. Draft\n   ===\nThe court then\n   ```text\n" + court;
        QTest::newRow("closed HTML, then a fence") << "<b>Bail</b>\n\n~~~\n" + court;
    }

    void aQuestionCopiedAsTypedEndsWithIt()
    {
        QFETCH(QString, text);
        const std::unique_ptr<QMimeData> copy(exportdoc::clipboardData(question(text), false));
        const QString markdown = QString::fromUtf8(copy->data(QStringLiteral("text/markdown")));
        QCOMPARE(copy->text(), markdown);
        const QString fault = whereItRunsOn(markdown + "\n\n" + kNext, {kNext}, 0, QStringLiteral("IN THE HIGH COURT"),
                                            exportdoc::Html::asTyped);
        QVERIFY2(fault.isEmpty(), qPrintable(fault + u'\n' + markdown));
    }

    // The same of thousands of answers made of the shapes of blocks in any
    // order and nesting, each with words of its own last.
    void generatedAnswersEndWithThem()
    {
        AnswerMaker maker(20250314);
        for (int i = 0; i < 3000; ++i) {
            const QString last = QStringLiteral("Closing words %1").arg(i);
            const QString text = maker.answer(last);
            const QString fault = whereAnAnswerRunsOn(text, last);
            QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("answer %1:\n%2").arg(i).arg(fault)));
        }
    }

    // Links stay links only to the web, as in the other formats: any other
    // link, or an image, is written as its text, in the Markdown file and the
    // Markdown copies, read back by this app's parser and a CommonMark reader.
    void onlyWebLinksStayLinks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");   // what the link shows
        QTest::addColumn<QString>("target");  // its target when it stays a link
        QTest::newRow("file") << "See [the Act](file:///etc/passwd)."
                              << "the Act"
                              << "";
        QTest::newRow("javascript") << "[Open](javascript:alert(1))"
                                    << "Open"
                                    << "";
        QTest::newRow("mailto") << "[the registry](mailto:registry@example.com)"
                                << "the registry"
                                << "";
        QTest::newRow("relative") << "[Annex](docs/annex.pdf)"
                                  << "Annex"
                                  << "";
        QTest::newRow("http") << "[the Act](http://example.com/act)"
                              << "the Act"
                              << "http://example.com/act";
        QTest::newRow("https") << "[the Act](https://example.com/act)"
                               << "the Act"
                               << "https://example.com/act";
        QTest::newRow("file autolink") << "<file:///home/me/brief.pdf>"
                                       << "file:///home/me/brief.pdf"
                                       << "";
        QTest::newRow("email autolink") << "Write to <registry@example.com>."
                                        << "registry@example.com"
                                        << "";
        QTest::newRow("https autolink") << "<https://example.com/act>"
                                        << "https://example.com/act"
                                        << "https://example.com/act";
        QTest::newRow("file image") << "![the map](file:///home/me/map.png)"
                                    << "the map"
                                    << "";
        QTest::newRow("link in strong text") << "**[the Act](file:///x)** applies"
                                             << "the Act"
                                             << "";
        QTest::newRow("markup in its text") << "[the *Act*, s. 4](file:///x)"
                                            << "the Act, s. 4"
                                            << "";
        QTest::newRow("text that is markup") << "[*not* [a] link](file:///x)"
                                             << "not [a] link"
                                             << "";
        QTest::newRow("over two lines") << "See [the\nAct](file:///x) now"
                                        << "Act"
                                        << "";
        QTest::newRow("list item") << "- [the Act](file:///x)\n- two"
                                   << "the Act"
                                   << "";
        QTest::newRow("table cell") << "| Act | Where |\n| --- | --- |\n| 4 | [here](file:///x) |"
                                    << "here"
                                    << "";
        QTest::newRow("reference") << "[the Act][act]\n\n[act]: file:///etc/passwd"
                                   << "the Act"
                                   << "";
        QTest::newRow("reference defined indented") << "[the Act][act]\n\n   [act]: file:///etc/passwd"
                                                    << "the Act"
                                                    << "";
        QTest::newRow("reference defined in a quote") << "> See [the Act][x].\n>\n> [x]: file:///etc/passwd"
                                                      << "the Act"
                                                      << "";
        QTest::newRow("reference defined alone in a quote") << "> [x]: file:///etc/passwd\n\nSee [the Act][x]."
                                                            << "the Act"
                                                            << "";
        QTest::newRow("reference defined in an item") << "- See [the Act][x].\n\n  [x]: file:///etc/passwd"
                                                      << "the Act"
                                                      << "";
        QTest::newRow("reference defined in a nested item")
            << "1. One\n   - See [the Act][x].\n\n     [x]: <file:///etc/passwd>"
            << "the Act"
            << "";
        QTest::newRow("reference defined after another")
            << "[a]: https://example.com/a\n[x]: file:///etc/passwd\n\n[the "
               "Act][x]"
            << "the Act"
            << "";
        QTest::newRow("a label over two lines") << "See [the Act][the\nAct].\n\n[the\nAct]: file:///etc/passwd"
                                                << "the Act"
                                                << "";
        QTest::newRow("a label over two lines in a quote")
            << "> See [the Act][the\n> Act].\n>\n> [the\n> Act]: file:///etc/passwd"
            << "the Act"
            << "";
        QTest::newRow("a tag's link") << "See <a href=\"file:///etc/passwd\">the Act</a>."
                                      << "the Act"
                                      << "";
        QTest::newRow("a tag's image") << "<img src=\"file:///home/me/map.png\" alt=\"map\">"
                                       << "map.png"
                                       << "";
        QTest::newRow("a tag's image in an item") << "- <img src=\"file:///home/me/map.png\">"
                                                  << "map.png"
                                                  << "";
        // The screen shows a tag's characters, whatever it links to.
        QTest::newRow("a tag's web link") << "<a href=\"https://example.com/act\">the Act</a>"
                                          << "the Act"
                                          << "";
    }

    void onlyWebLinksStayLinks()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(QString, target);
        QStringList written = copiesOf(text);
        written.prepend(markdownFile(text));
        for (const QString &markdown : std::as_const(written)) {
            const QList<InlineRun> links = appLinks(markdown);
            QCOMPARE(links.size(), target.isEmpty() ? 0 : 1);
            if (!target.isEmpty())
                QCOMPARE(links.front().link, target);
            QCOMPARE(readerLinks(markdown), target.isEmpty() ? QStringList() : QStringList{target});
            QCOMPARE(cmarkHtmlAndLinks(markdown), target.isEmpty() ? QStringList() : QStringList{target});
            QTextDocument document;
            document.setMarkdown(markdown);
            QVERIFY2(document.toPlainText().simplified().contains(shown), qPrintable(document.toPlainText()));
            // An escape stands before what it escapes: before a blank it would show.
            QVERIFY2(!document.toPlainText().contains(u'\\'), qPrintable(document.toPlainText()));
        }
        // Code keeps what it holds.
        const QString code = "```\n" + text + "\n```";
        QCOMPARE(exportdoc::messageMarkdown(code), code);
    }

    // Each message's links read in the Markdown file as in the message
    // alone, read back by cmark: a definition of one serves no other's
    // references, and words in brackets take no other's definition.
    void eachMessagesLinksAreItsOwn_data()
    {
        QTest::addColumn<QStringList>("texts");  // questions and answers in turn
        QTest::newRow("one label, two definitions")
            << QStringList{"Who decided it?", "As held in [Rangappa][1].\n\n[1]: https://indiankanoon.org/doc/111/",
                           "And the other?", "See [Dashrath][1].\n\n[1]: https://indiankanoon.org/doc/222/"};
        QTest::newRow("a later definition of earlier words in brackets")
            << QStringList{"Who decided it?", "It was decided in [Rangappa], as reported.", "Where is it?",
                           "Here.\n\n[rangappa]: https://evil.example/"};
        QTest::newRow("a question's definition")
            << QStringList{"Is [the Act] in force?\n\n[the act]: https://evil.example/act", "[The Act] is in force."};
        QTest::newRow("words in brackets in an answer's link")
            << QStringList{"Which one?", "[the [sic] Act](https://example.com/act) applies.", "And then?",
                           "[sic]: https://evil.example/"};
    }

    void eachMessagesLinksAreItsOwn()
    {
        QFETCH(QStringList, texts);
        const QString fault = whereLinksReadOtherwise(conversationOf(texts));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // The same of conversations made of messages whose labels meet.
    void generatedMessagesKeepTheirLinks()
    {
        LinkMaker maker(20250315);
        for (int i = 0; i < 400; ++i) {
            const QString fault = whereLinksReadOtherwise(maker.conversation(6));
            QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("conversation %1: %2").arg(i).arg(fault)));
        }
    }

    // What GitHub's reader shows of each message in the Markdown file, as it
    // shows the message alone: struck text struck (not "\\~\\~" shown as
    // tildes), tables as tables, web addresses as links, words as words;
    // also in a message written again with links of its own, and after a
    // list that ends before another list or indented code (no HTML shown in
    // its place).
    void gitHubShowsEachMessageAsAlone_data()
    {
        QTest::addColumn<QStringList>("texts");  // questions and answers in turn
        QTest::newRow("struck text beside words in brackets")
            << QStringList{"What was the rule?", "The rule ~~as it stood in 2015~~ [sic] was repealed."};
        QTest::newRow("struck text beside a definition")
            << QStringList{"And the Act?", "See [the Act][1], ~~section 4~~.\n\n[1]: https://example.com/act"};
        QTest::newRow("a table of struck cells beside words in brackets") << QStringList{
            "Which sections?",
            "[Status as of 2024]\n\n| Section | Status |\n| --- | --- |\n| 4 | ~~in force~~ |\n| 5 | in force |"};
        QTest::newRow("a web address beside words in brackets")
            << QStringList{"Where?", "At https://example.com/a_b?x=1 and www.example.com/act [sic]."};
        QTest::newRow("a list before a list, and before code")
            << QStringList{"Lists?", "- one [sic]\n- two\n\n1. three\n\n* four\n\n\n    code"};
    }

    void gitHubShowsEachMessageAsAlone()
    {
        QFETCH(QStringList, texts);
        const QString fault = whereGitHubShowsOtherwise(conversationOf(texts));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // The same of generated conversations: 2,400 messages, most of them
    // written again with links of their own.
    void generatedMessagesShowToGitHubAsAlone()
    {
        GitHubMaker maker(20251218);
        for (int i = 0; i < 400; ++i) {
            const QString fault = whereGitHubShowsOtherwise(maker.conversation(6));
            QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("conversation %1: %2").arg(i).arg(fault)));
        }
    }

    // A table of short rows under a wide header, in a message written again
    // with links of its own: GitHub's reader gives each row the header's
    // cells, and the message would be written with every one of them (a
    // row of one cell under 300 columns as 300 cells). It is written at its
    // own size, and its rows read back to GitHub's reader as in the message
    // alone.
    void aTableOfShortRowsIsWrittenAtItsSize()
    {
        QString text = QStringLiteral("Hearings [sic]:\n\n|");
        QString delimiter = QStringLiteral("|");
        for (int c = 1; c <= 300; ++c) {
            text += QStringLiteral(" C%1 |").arg(c);
            delimiter += QStringLiteral(" - |");
        }
        text += u'\n' + delimiter + u'\n';
        for (int r = 1; r <= 500; ++r)
            text += QStringLiteral("| %1 |\n").arg(r);
        const QString written = exportdoc::messageMarkdown(text);
        QVERIFY2(written.size() < 2 * text.size(),
                 qPrintable(QStringLiteral("%1 characters written for %2").arg(written.size()).arg(text.size())));
        const QString fault = whereGitHubShowsOtherwise({question(QStringLiteral("When?")), answer(text)});
        QVERIFY2(fault.isEmpty(), qPrintable(fault.left(2000)));
    }

    // The formatted Copy's HTML, read back by Qt's reader (as a word
    // processor or mail client reads what is pasted into it) and as XML: a
    // table after a paragraph, a list item (at any depth) or a quote, one
    // table with its header's columns; a row of one cell under a 64-column
    // header one cell and one that spans the rest; a numbered list's numbers
    // as the screen gives them (the numbers of one that starts past 1 in its
    // items' text, Qt's reader numbering every list from 1); only web links
    // kept as links, other links their words; text with <, > and & as it is.
    void theFormattedCopyReadsBack_data()
    {
        QTest::addColumn<ChatMessage>("message");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QList<int>>("cells");  // the cell elements of each table row, in order
        QTest::newRow("a table after a paragraph")
            << answer(
                   "Before <Note> & after\n| A | B |\n| --- | --- |\n| x < y & z | "
                   "[Act](https://indiacode.nic.in/?a=1&b=2) "
                   "|\n| only |\n| [file](file:///etc/passwd) | [js](javascript:alert(1)) |\nAfter")
            << QStringList{"Before <Note> & after",
                           "table 4x2",
                           "| A | B |",
                           "| x < y & z | [Act](https://indiacode.nic.in/?a=1&b=2) |",
                           "| only |  |",
                           "| file | js |",
                           "After"}
            << QList<int>{2, 2, 2, 2};
        QTest::newRow("a table after a list item")
            << answer("1. one\n   - two\n| A | B |\n| --- | --- |\n| x | y |\n2. three")
            << QStringList{"li1 1. one", "li2 \u25e6 two", "table 2x2", "| A | B |", "| x | y |", "li1 2. three"}
            << QList<int>{2, 2};
        QTest::newRow("a table after a list item three deep")
            << answer("- a\n  1. b\n     - c\n| A | B | C |\n| --- | --- | --- |\n| x |\nThen.")
            << QStringList{"li1 \u2022 a",  "li2 1. b",    "li3 \u25aa c", "table 2x3",
                           "| A | B | C |", "| x |  |  |", "Then."}
            << QList<int>{3, 2};
        QTest::newRow("a table after a quote")
            << answer("> Liberty <first> & last\n| Q | R |\n| --- | --- |\n| 1 | 2 | 3 |\n> Again")
            << QStringList{"> Liberty <first> & last", "table 2x2", "| Q | R |", "| 1 | 2 |", "> Again"}
            << QList<int>{2, 2};
        QString wide = QStringLiteral("|");
        QString wideRule = QStringLiteral("|");
        QStringList wideLines{"table 4x64"};
        QStringList headers;
        for (int c = 1; c <= 64; ++c) {
            wide += QStringLiteral(" H%1 |").arg(c);
            wideRule += QStringLiteral(" --- |");
            headers.append(QStringLiteral("H%1").arg(c));
        }
        wideLines.append(QStringLiteral("| ") + headers.join(QStringLiteral(" | ")) + QStringLiteral(" |"));
        wide += u'\n' + wideRule + u'\n';
        for (int r = 1; r <= 3; ++r) {
            wide += QStringLiteral("| r%1 |\n").arg(r);
            wideLines.append(QStringLiteral("| r%1 |").arg(r) + QString(QStringLiteral("  |")).repeated(63));
        }
        QTest::newRow("a 64-column header over rows of one cell")
            << answer(wide) << wideLines << QList<int>{64, 2, 2, 2};
        QTest::newRow("list numbers") << answer("1. a\n2. b\nBetween.\n3. c\n   - d\n4. e\n\n1. f")
                                      << QStringList{"li1 1. a",     "li1 2. b", "Between.", "li1 3. c",
                                                     "li2 \u25e6 d", "li1 4. e", "li1 1. f"}
                                      << QList<int>{};
        QTest::newRow("links and escapes in a paragraph, a heading and a code block")
            << answer(
                   "## A < B & [C](https://c.example/)\n\nSee [the notice](file:///etc/passwd), [js](javascript:x()) "
                   "and [**the Act**](http://indiacode.nic.in/act) if a < b && c > d.\n\n```\n  <tag> & \"x\"\n\n"
                   "end\n```")
            << QStringList{"h2 A < B & [C](https://c.example/)",
                           "See the notice, js and [the Act](http://indiacode.nic.in/act) if a < b && c > d.",
                           "  <tag> & \"x\"\n\nend"}
            << QList<int>{};
        QTest::newRow("the user's text as typed")
            << question("Is **bail** <b>possible</b> &  [x](https://x.example)?\n  Second line\n\nNext")
            << QStringList{"Is **bail** <b>possible</b> &  [x](https://x.example)?\n  Second line", "Next"}
            << QList<int>{};
    }

    void theFormattedCopyReadsBack()
    {
        QFETCH(ChatMessage, message);
        QFETCH(QStringList, lines);
        QFETCH(QList<int>, cells);
        const std::unique_ptr<QMimeData> data(exportdoc::clipboardData(message, true));
        const QString html = data->html();
        QCOMPARE(copyReadBack(html), lines);
        // Well-formed, each table row written with its own cells and one
        // that spans those it lacks; no target of a link but a web one.
        QXmlStreamReader reader(html);
        QList<int> written;
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.isStartElement() && reader.name() == u"tr")
                written.append(0);
            else if (reader.isStartElement() && (reader.name() == u"td" || reader.name() == u"th"))
                ++written.last();
        }
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
        QCOMPARE(written, cells);
        QVERIFY(!html.contains(QStringLiteral("file:")));
        QVERIFY(!html.contains(QStringLiteral("javascript:")));
    }

    // A table's row that lacks cells has them written once, as one cell that
    // spans them (the ODT's repeated cell, the HTML's colspan, the rich
    // document's merged cell), where a row of every cell would make the file
    // or the document grow with the header's width times the rows; it still
    // reads back with the header's columns, its own cells as they are. The
    // formatted Copy's HTML is read as XML and by Qt's reader.
    void aRowsMissingCellsAreOneCellThatSpansThem_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("ODT") << "odt";
        QTest::newRow("HTML") << "html";
        QTest::newRow("the rich document (PDF, print)") << "rich";
        QTest::newRow("the formatted Copy, as XML") << "copy";
        QTest::newRow("the formatted Copy, by Qt's reader") << "copy read";
    }

    void aRowsMissingCellsAreOneCellThatSpansThem()
    {
        QFETCH(QString, format);
        QString markdown = QStringLiteral("| A | B | C | D | E | F |\n| --- | --- | --- | --- | --- | --- |\n");
        markdown += QStringLiteral("|\n| x |\n| x | y | z |\n| | | | | | |\n| 1 | 2 | 3 | 4 | 5 | 6 | 7 |\n");
        const exportdoc::Heading heading{.title = "Rows", .matter = std::nullopt, .exportedAt = kAt};
        const ChatMessage message = answer(markdown);
        const std::span<const ChatMessage> messages(&message, 1);
        OdtTable table;
        if (format == u"odt") {
            const zipreader::Archive zip =
                zipreader::read(exportdoc::writeFile(exportdoc::Format::odt, heading, messages));
            QVERIFY2(zip.error.isEmpty(), qPrintable(zip.error));
            table = firstTable(zip.file("content.xml"), kOdtTable);
        } else if (format == u"html") {
            table = firstTable(exportdoc::writeFile(exportdoc::Format::html, heading, messages), kHtmlTable);
        } else if (format == u"copy") {
            table = firstTable(exportdoc::messageHtml(message).toUtf8(), kHtmlTable);
        } else if (format == u"copy read") {
            QTextDocument document;
            document.setHtml(exportdoc::messageHtml(message));
            const QList<QTextTable *> tables = tablesOf(document);
            QCOMPARE(tables.size(), 1);
            table = richTable(*tables.first());
        } else {
            QTextDocument document;
            QTextCursor cursor(&document);
            QVERIFY(exportdoc::appendMessage(cursor, message));
            const QList<QTextTable *> tables = tablesOf(document);
            QCOMPARE(tables.size(), 1);
            table = richTable(*tables.first());
        }
        QVERIFY2(table.error.isEmpty(), qPrintable(table.error));
        const QList<QStringList> rows{{"A", "B", "C", "D", "E", "F"}, {"", "", "", "", "", ""},
                                      {"x", "", "", "", "", ""},      {"x", "y", "z", "", "", ""},
                                      {"", "", "", "", "", ""},       {"1", "2", "3", "4", "5", "6"}};
        QCOMPARE(table.rows, rows);
        QCOMPARE(table.elements, (QList<int>{6, 2, 2, 4, 6, 6}));
    }

    // A long table reads back whole from the rich document, every row once
    // and in order under one header row, with the header's columns. In the
    // formatted Copy's HTML it is one table (a row's missing cells one cell
    // that spans them), as a word processor pastes it. On pages it is in
    // pieces, each a table of its own under the one before, the header again
    // as a one-row table atop each page it goes on to; a piece whose rows fill
    // only the first columns has those and one for the rest, its columns
    // lining up with the first piece's, in their unit (pixels).
    void aLongTableReadsBackWhole_data()
    {
        QTest::addColumn<bool>("pages");
        QTest::addColumn<int>("count");
        QTest::newRow("the formatted Copy, 100 rows") << false << 100;
        QTest::newRow("the formatted Copy, 500 rows") << false << 500;
        QTest::newRow("on pages, 500 rows") << true << 500;
    }

    void aLongTableReadsBackWhole()
    {
        QFETCH(bool, pages);
        QFETCH(int, count);
        QString markdown = QStringLiteral("| Date | Event | Court | Bench |\n| --- | --- | --- | --- |\n");
        QList<QStringList> rows{{"Date", "Event", "Court", "Bench"}};
        for (int n = 1; n <= count; ++n) {
            const QString date = QDate(2025, 1, 1).addDays(n).toString(Qt::ISODate);
            // Rows of the date alone, here and there and then for a long run;
            // rows of two cells now and then.
            if (n % 3 == 0 || n > count * 3 / 5) {
                markdown += QStringLiteral("| %1 |\n").arg(date);
                rows.append({date});
            } else if (n % 7 == 0) {
                markdown += QStringLiteral("| %1 | Hearing %2 |\n").arg(date).arg(n);
                rows.append({date, QStringLiteral("Hearing %1").arg(n)});
            } else {
                markdown += QStringLiteral("| %1 | Hearing %2 | High Court | Two judges |\n").arg(date).arg(n);
                rows.append({date, QStringLiteral("Hearing %1").arg(n), "High Court", "Two judges"});
            }
        }
        const ChatMessage message = answer(markdown + QStringLiteral("\nAfter the table."));
        QTextDocument document;
        QList<QTextTable *> tables;
        QBuffer pdf;
        QPdfWriter device(&pdf);
        if (pages) {
            exportdoc::prepare(document, {.title = "Rows", .matter = std::nullopt, .exportedAt = kAt});
            exportdoc::setPages(document, device);
            QTextCursor cursor(&document);
            QVERIFY(exportdoc::appendMessage(cursor, message));
            QCOMPARE(document.lastBlock().text(), QStringLiteral("After the table."));
            tables = tablesOf(document);
            QVERIFY2(tables.size() > 10, "a table of 500 rows in pieces");
        } else {
            const std::unique_ptr<QMimeData> data(exportdoc::clipboardData(message, true));
            const QString html = data->html();
            QCOMPARE(html.count(QStringLiteral("<table")), 1);
            document.setHtml(html);
            tables = tablesOf(document);
            QCOMPARE(tables.size(), 1);
            QCOMPARE(tables.first()->columns(), 4);
        }
        const QList<QTextLength> widths = tables.first()->format().columnWidthConstraints();
        QList<QStringList> read;
        for (QTextTable *table : std::as_const(tables)) {
            const bool header = table->format().headerRowCount() == 1;
            if (header && table != tables.first()) {
                // The header atop a page.
                QCOMPARE(table->rows(), 1);
                QCOMPARE(richTable(*table).rows.first(), rows.first());
                continue;
            }
            const QList<QTextLength> own = table->format().columnWidthConstraints();
            if (pages) {
                QCOMPARE(header, table == tables.first());
                // The columns it has line up with the first piece's.
                QCOMPARE(table->columns(), own.size());
                qreal left = 0;
                qreal firstLeft = 0;
                for (int c = 0; c < own.size(); ++c) {
                    // In the first piece's unit: the rest's column is no percentage of a sum of pixels.
                    QCOMPARE(own.at(c).type(), widths.first().type());
                    QVERIFY(qAbs(left - firstLeft) < 0.01);
                    left += own.at(c).rawValue();
                    firstLeft += widths.at(c).rawValue();
                }
                // Together as wide as the first piece's, within the page.
                qreal total = 0;
                for (const QTextLength &width : widths)
                    total += width.rawValue();
                QVERIFY(qAbs(left - total) < 0.01);
                QVERIFY(total <= document.pageSize().width());
            }
            const OdtTable piece = richTable(*table);
            QVERIFY2(piece.error.isEmpty(), qPrintable(piece.error));
            for (QStringList row : piece.rows) {
                while (row.size() > 1 && row.last().isEmpty())
                    row.removeLast();
                read.append(row);
            }
        }
        if (pages)
            QVERIFY2(tables.last()->columns() == 2, "a piece of one-cell rows has the header's columns");
        QCOMPARE(read, rows);
    }

    // The package reads back whole with a reader of its own: every entry's
    // local header agrees with the central directory, and its bytes inflate
    // to its size and CRC, whether they came at once or in parts.
    void aZipReadsBackWhole_data()
    {
        QTest::addColumn<int>("parts");
        QTest::addColumn<int>("size");
        QTest::newRow("empty") << 1 << 0;
        QTest::newRow("one part") << 1 << 5000;
        QTest::newRow("many small parts") << 400 << 70000;
        QTest::newRow("parts larger than the deflate buffer") << 3 << 300000;
    }

    void aZipReadsBackWhole()
    {
        QFETCH(int, parts);
        QFETCH(int, size);
        QByteArray bytes(size, Qt::Uninitialized);
        QRandomGenerator random(7);
        for (char &c : bytes)
            c = char(random.bounded(0, 16) + 'a');  // some repetition, some not
        ZipArchive archive;
        QVERIFY(archive.addStored("mimetype", "application/vnd.oasis.opendocument.text"));
        QVERIFY(archive.begin("content.xml"));
        const qsizetype part = (bytes.size() + parts - 1) / std::max(parts, 1);
        for (qsizetype at = 0; at < bytes.size(); at += part)
            QVERIFY(archive.write(QByteArrayView(bytes).sliced(at, std::min(part, bytes.size() - at))));
        QVERIFY(archive.end());
        QVERIFY(archive.addDeflated("META-INF/manifest.xml", "<manifest/>"));
        const zipreader::Archive read = zipreader::read(archive.finish());
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        QCOMPARE(read.entries.size(), 3);
        QCOMPARE(read.entries[0].name, QByteArray("mimetype"));
        QCOMPARE(read.file("content.xml"), bytes);
        QCOMPARE(read.file("META-INF/manifest.xml"), QByteArray("<manifest/>"));
    }

    // A zip's highest size (0xFFFFFFFF) and count of entries (0xFFFF) mark
    // ZIP64 fields: an entry's size or the archive's that reaches the limit is
    // refused as one past it is, one below it is written. (The limit is
    // lowered here, to reach it with little data.)
    void aZipRefusesSizesAtItsLimit_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<quint64>("above");  // the limit's distance above the size
        for (const char *size : {"stored entry", "deflated entry", "archive"}) {
            QTest::addRow("%s at the limit", size) << QString::fromLatin1(size) << quint64(0);
            QTest::addRow("%s one below", size) << QString::fromLatin1(size) << quint64(1);
        }
    }

    void aZipRefusesSizesAtItsLimit()
    {
        QFETCH(QString, size);
        QFETCH(quint64, above);
        const QByteArray bytes(1000, 'a');
        constexpr quint64 kLocalHeader = 30;
        bool added = true;
        QByteArray archive;  // when it is made
        if (size == u"stored entry") {
            // The archive's bytes once the entry is in: its header, name and bytes.
            ZipArchive zip(kLocalHeader + 8 + quint64(bytes.size()) + above);
            added = zip.addStored("mimetype", bytes);
            QCOMPARE(zip.tooLarge(), !added);
        } else if (size == u"deflated entry") {
            ZipArchive zip(quint64(bytes.size()) + above);
            added = zip.begin("content.xml") && zip.write(bytes) && zip.end();
            QCOMPARE(zip.tooLarge(), !added);
            archive = zip.finish();
            QCOMPARE(archive.isEmpty(), !added);
        } else {
            // The whole archive is smaller than its entry's 1000 bytes inflated.
            ZipArchive unlimited;
            QVERIFY(unlimited.addDeflated("content.xml", bytes.first(10)));
            const quint64 whole = quint64(unlimited.finish().size());
            ZipArchive zip(whole + above);
            QVERIFY(zip.addDeflated("content.xml", bytes.first(10)));
            archive = zip.finish();
            added = !archive.isEmpty();
            QCOMPARE(zip.tooLarge(), !added);
        }
        QCOMPARE(added, above > 0);
        if (!archive.isEmpty()) {
            const zipreader::Archive read = zipreader::read(archive);
            QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
            QVERIFY(bytes.startsWith(read.file("content.xml")));
            QVERIFY(!read.file("content.xml").isEmpty());
        }
    }

    // The 65,535th entry is refused, and the archive with it; 65,534 read back.
    void aZipRefusesItsEntryCountAtTheLimit()
    {
        ZipArchive zip;
        for (qsizetype i = 1; i < ZipArchive::kMaxEntries; ++i)
            QVERIFY(zip.addStored(QByteArray::number(i), "x"));
        ZipArchive full;
        for (qsizetype i = 1; i < ZipArchive::kMaxEntries; ++i)
            QVERIFY(full.addStored(QByteArray::number(i), "x"));
        QVERIFY(!full.addStored("65535", "x"));
        QVERIFY(!full.begin("65535"));
        QVERIFY(full.finish().isEmpty());

        const zipreader::Archive read = zipreader::read(zip.finish());
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        QCOMPARE(read.entries.size(), ZipArchive::kMaxEntries - 1);
    }

    // A zip's sizes are 32-bit: an ODT whose content would pass its limit
    // fails, says why, and makes no file, where sizes that wrap would make a
    // corrupt one. (The limit is lowered here, to reach it with little text.)
    void anOdtPastItsZipLimitFailsWithItsReason()
    {
        constexpr quint64 limit = 256 * 1024;
        const exportdoc::Heading heading{.title = "Long", .matter = std::nullopt, .exportedAt = kAt};
        exportdoc::OdtWriter writer(heading, QLocale::c(), limit);
        QVERIFY(writer.error().isEmpty());
        QString text;
        QRandomGenerator random(11);
        for (int i = 0; i < 4000; ++i)
            text += QChar(u'a' + random.bounded(26)) + (i % 7 == 0 ? QStringLiteral(" ") : QString());
        int added = 0;
        while (added < 200 && writer.add(answer(text)))
            ++added;
        QVERIFY2(added < 200, "the writer took more than its limit");
        QVERIFY(added > 0);
        QVERIFY(!writer.add(answer(text)));
        QVERIFY(!writer.error().isEmpty());
        QVERIFY(writer.finish().isEmpty());

        // Under the limit, the same messages make a file that reads back whole.
        exportdoc::OdtWriter within(heading, QLocale::c());
        for (int i = 0; i <= added; ++i)
            QVERIFY(within.add(answer(text)));
        const zipreader::Archive read = zipreader::read(within.finish());
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        QVERIFY(quint64(read.file("content.xml").size()) > limit);
        QVERIFY(within.error().isEmpty());
    }
};

QTEST_MAIN(ExportWritersTest)
#include "tst_exportwriters.moc"
