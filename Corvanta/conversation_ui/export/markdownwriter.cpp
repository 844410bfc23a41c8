#include "markdownwriter.h"

#include "blockformat.h"
#include "exportwalk.h"
#include "exportxml.h"
#include "markdowninline.h"
#include "markdownparser.h"

#include <QHash>
#include <QList>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace exportdoc {

using namespace Qt::StringLiterals;

namespace {

// A web link as Markdown writes it: its parentheses encoded (spaces and the
// rest already are).
QString markdownURL(QStringView href)
{
    QString text = href.toString();
    text.replace(u'(', QStringLiteral("%28")).replace(u')', QStringLiteral("%29"));
    return text;
}

// The characters that are markup wherever they stand.
bool alwaysMarkup(QChar c)
{
    switch (c.unicode()) {
        case u'\\':
        case u'`':
        case u'*':
        case u'_':
        case u'[':
        case u']':
        case u'<':
        case u'>':
        case u'#':
        case u'|':
        case u'~':
            return true;
        default:
            return false;
    }
}

bool isAsciiAlnum(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

// A code span: backticks around, more than any run of them inside.
QString codeSpan(QStringView text)
{
    qsizetype longest = 0;
    qsizetype run = 0;
    for (QChar c : text) {
        run = c == u'`' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    const QString fence(longest + 1, u'`');
    const bool pad = text.startsWith(u'`') || text.endsWith(u'`') || text.isEmpty();
    QString out = fence + (pad ? QStringLiteral(" ") : QString());
    for (QChar c : text)
        out += isLineBreak(c) || c == u'\r' ? QChar(u' ') : c;
    return out + (pad ? QStringLiteral(" ") : QString()) + fence;
}

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

// Whether a "<" followed by `text` may start HTML to a Markdown reader: a
// tag, a closing tag, a comment, a declaration or a processing instruction
// (never an autolink: a scheme or a mail address goes on with ":", "@" or ".").
bool startsHtml(QStringView text)
{
    if (text.isEmpty())
        return false;
    if (text[0] == u'!' || text[0] == u'?')
        return true;
    qsizetype at = text[0] == u'/' ? 1 : 0;
    if (at >= text.size() || !isAsciiLetter(text[at]))
        return false;
    while (at < text.size() && (isAsciiAlnum(text[at]) || text[at] == u'-'))
        ++at;
    return at == text.size() || text[at] == u' ' || text[at] == u'\t' || text[at] == u'\n' || text[at] == u'\r' ||
           text[at] == u'/' || text[at] == u'>';
}

// The length of a raised or lowered mark as the tag scan writes it
// ("<sup>1,2</sup>", "<sub>ij</sub>") at the start of `text`, or 0: the one
// HTML an answer's Markdown keeps, since every reader raises it.
qsizetype scriptMarkLength(QStringView text)
{
    const bool raised = text.startsWith(u"<sup>");
    if (!raised && !text.startsWith(u"<sub>"))
        return 0;
    qsizetype end = 5;
    while (end < text.size() && text[end] != u'<' && !isLineBreak(text[end]) && text[end] != u'\r')
        ++end;
    if (end == 5 || !text.sliced(end).startsWith(raised ? QStringView(u"</sup>") : QStringView(u"</sub>")))
        return 0;
    return end + 6;
}

bool isScriptTag(const char *literal)
{
    return literal && (!std::strcmp(literal, "<sup>") || !std::strcmp(literal, "</sup>") ||
                       !std::strcmp(literal, "<sub>") || !std::strcmp(literal, "</sub>"));
}

bool isLineEnd(QChar c)
{
    return c == u'\n' || c == u'\r';
}

// Whether the "[" at `at` may begin a link reference definition of a link
// to anything but the web: its label (at most 999 characters, no "[" in
// it, on one line or more) closed by a "]" that a ":" follows, and a target
// on the same line (one on the next is taken as no web address). Escaped
// wherever it stands it shows the same, so it need not begin a paragraph.
// The label is read up to its first bracket, which the next one read comes
// after, and the target's first 512 characters at most (its scheme and
// host), so that the cost follows the text's length.
bool definesNonWebLinkAt(QStringView text, qsizetype at)
{
    const qsizetype limit = std::min(text.size(), at + 1000);
    for (qsizetype i = at + 1; i < limit; ++i) {
        if (text[i] == u'\\') {
            ++i;
        } else if (text[i] == u'[') {
            return false;
        } else if (text[i] == u']') {
            if (i + 1 == text.size() || text[i + 1] != u':')
                return false;
            const qsizetype end = std::min(text.size(), i + 2 + 512);
            qsizetype from = i + 2;
            while (from < end && (text[from] == u' ' || text[from] == u'\t'))
                ++from;
            qsizetype to = from;
            while (to < end && text[to] != u' ' && text[to] != u'\t' && !isLineEnd(text[to]))
                ++to;
            QStringView target = text.sliced(from, to - from);
            if (target.size() > 1 && target.startsWith(u'<') && target.endsWith(u'>'))
                target = target.sliced(1, target.size() - 2);
            return !links::webURL(target.toString());
        }
    }
    return false;
}

// The runs of backticks of a text (each as long as it goes), by length: where
// a code span opened by a run of a length ends is the next run of that
// length after it. Looked up at places that only grow, each length's runs are
// passed once, whatever the number of runs and of their lengths.
class BacktickRuns {
public:
    explicit BacktickRuns(QStringView text)
    {
        for (qsizetype i = 0; i < text.size();) {
            if (text[i] != u'`') {
                ++i;
                continue;
            }
            qsizetype end = i;
            while (end < text.size() && text[end] == u'`')
                ++end;
            m_runs[end - i].starts.append(i);
            i = end;
        }
    }

    // The end of the first run of `length` backticks that starts at `from`
    // or after it, or -1. `from` never less than at the call before.
    qsizetype closingEnd(qsizetype length, qsizetype from)
    {
        const auto found = m_runs.find(length);
        if (found == m_runs.end())
            return -1;
        Runs &runs = found.value();
        while (runs.next < runs.starts.size() && runs.starts[runs.next] < from)
            ++runs.next;
        return runs.next < runs.starts.size() ? runs.starts[runs.next] + length : -1;
    }

private:
    struct Runs {
        QList<qsizetype> starts;
        qsizetype next = 0;
    };
    QHash<qsizetype, Runs> m_runs;
};

// Text outside code as written, but for HTML and the definitions of links
// to anything but the web. The screen shows no HTML, it shows its
// characters, so a "<" that would start HTML is escaped (outside code spans,
// which keep what they hold): a comment or a block left open hides nothing,
// and a tag links to nothing. Html::asTyped keeps HTML as written.
void appendText(QString &out, QStringView text, Html html)
{
    qsizetype copied = 0;
    const auto escape = [&](qsizetype at) {
        out += text.sliced(copied, at - copied);
        out += u'\\';
        copied = at;
    };
    BacktickRuns runs(text);
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        if (c == u'\\') {
            i += 2;
        } else if (c == u'`') {
            qsizetype end = i;
            while (end < text.size() && text[end] == u'`')
                ++end;
            // A code span runs to the next run of as many backticks.
            const qsizetype closed = runs.closingEnd(end - i, end);
            i = closed >= 0 ? closed : end;
        } else if (const qsizetype mark = c == u'<' ? scriptMarkLength(text.sliced(i)) : 0) {
            i += mark;
        } else {
            if ((c == u'<' && html == Html::asText && startsHtml(text.sliced(i + 1))) ||
                (c == u'[' && definesNonWebLinkAt(text, i)))
                escape(i);
            ++i;
        }
    }
    out += text.sliced(copied);
}

// Text outside code with its links and images written as their text but for
// links to the web, as the other formats keep them, and its HTML as text.
void appendWebLinksOnly(QString &out, QStringView text, Html html)
{
    // A link or an image closes with "]", an autolink with ">": text with
    // neither has none (a run of "[" would make a node of each to find so).
    if (!text.contains(u']') && !text.contains(u'>')) {
        appendText(out, text, html);
        return;
    }
    qsizetype copied = 0;
    for (const InlineLink &link : MarkdownView::inlineLinks(text)) {
        if (!link.image && links::webURL(link.target))
            continue;
        appendText(out, text.sliced(copied, link.begin - copied), html);
        // Its text begins a line when only the markers of quotes and items stand before it.
        qsizetype before = link.begin;
        while (before > 0 && (text[before - 1] == u' ' || text[before - 1] == u'>'))
            --before;
        out += markdownText(link.text, before == 0 || isLineEnd(text[before - 1]));
        copied = link.end;
    }
    appendText(out, text.sliced(copied), html);
}

// A Markdown text as cmark-gfm reads it: CommonMark's reference reader with
// the extensions of GitHub's reader that this app's screen shows too, struck
// text and tables (but where `tables` is false: tablesPastTheirText), and
// with `webAddresses`, bare web addresses made links, as GitHub's does.
using CmarkDocument = std::unique_ptr<cmark_node, decltype(&cmark_node_free)>;

CmarkDocument readByCmark(const QByteArray &markdown, bool tables, bool webAddresses = false)
{
    cmark_gfm_core_extensions_ensure_registered();
    const std::unique_ptr<cmark_parser, decltype(&cmark_parser_free)> parser(cmark_parser_new(CMARK_OPT_DEFAULT),
                                                                             cmark_parser_free);
    for (const char *name : {"strikethrough", "table", "autolink"}) {
        if ((name[0] == 't' && !tables) || (name[0] == 'a' && !webAddresses))
            continue;
        if (cmark_syntax_extension *extension = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser.get(), extension);
    }
    cmark_parser_feed(parser.get(), markdown.constData(), size_t(markdown.size()));
    return {cmark_parser_finish(parser.get()), cmark_node_free};
}

// The offsets where a text's lines start, as CommonMark counts lines: each
// ended by "\n", "\r\n" or "\r".
QList<qsizetype> lineStarts(QStringView text)
{
    QList<qsizetype> starts{0};
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        if (isLineEnd(text[i]))
            starts.append(i + 1);
    }
    return starts;
}

// Whether a line closes a fence of `length` or more `mark`s: past the
// markers of its quotes and items, that fence and blanks only.
bool closesFence(QStringView line, char mark, int length)
{
    qsizetype at = 0;
    while (at < line.size() && (line[at] == u' ' || line[at] == u'\t' || line[at] == u'>'))
        ++at;
    qsizetype run = at;
    while (run < line.size() && line[run] == QLatin1Char(mark))
        ++run;
    if (run - at < length)
        return false;
    for (; run < line.size(); ++run) {
        if (line[run] != u' ' && line[run] != u'\t' && !isLineEnd(line[run]))
            return false;
    }
    return true;
}

// What each line of a message is to cmark: code (a fenced or an indented code
// block's, at any depth of quotes and lists), or the first line of a block
// (of a paragraph, a heading, a rule, HTML).
enum LineKind : quint8 { code = 1, opensBlock = 2, opensHtml = 4 };

QList<quint8> lineKinds(QStringView markdown, const QList<qsizetype> &starts, cmark_node *document)
{
    const qsizetype lines = starts.size();
    QList<quint8> kinds(lines, 0);
    const auto line = [&](qsizetype i) {
        return markdown.sliced(starts[i], (i + 1 < lines ? starts[i + 1] : markdown.size()) - starts[i]);
    };
    // The blocks, in document order: into each quote, list and item.
    for (cmark_node *node = cmark_node_first_child(document); node;) {
        const cmark_node_type type = cmark_node_get_type(node);
        const qsizetype first = cmark_node_get_start_line(node) - 1;
        if (first >= 0 && first < lines) {
            if (type == CMARK_NODE_CODE_BLOCK) {
                // Its lines are its fence and the lines of its text; cmark's
                // end line may be the line that ends the item or quote it is in.
                qsizetype textLines = 0;
                for (const char *c = cmark_node_get_literal(node); c && *c; ++c)
                    textLines += *c == '\n' ? 1 : 0;
                int length = 0;
                int offset = 0;
                char mark = 0;
                const bool fenced = cmark_node_get_fenced(node, &length, &offset, &mark) != 0;
                qsizetype last = std::min(first + textLines - (fenced ? 0 : 1), lines - 1);
                if (fenced && last + 1 < lines && last + 1 < cmark_node_get_end_line(node) &&
                    closesFence(line(last + 1), mark, length))
                    ++last;
                for (qsizetype i = first; i <= last; ++i)
                    kinds[i] |= code;
            } else if (type == CMARK_NODE_HTML_BLOCK) {
                kinds[first] |= opensBlock | opensHtml;
            } else {
                kinds[first] |= opensBlock;
            }
        }
        cmark_node *next = type == CMARK_NODE_BLOCK_QUOTE || type == CMARK_NODE_LIST || type == CMARK_NODE_ITEM
                               ? cmark_node_first_child(node)
                               : nullptr;
        for (cmark_node *up = node; !next && up && up != document; up = cmark_node_parent(up))
            next = cmark_node_next(up);
        node = next;
    }
    return kinds;
}

// A message's lines as written, but for its text outside code: HTML made
// text, links but to the web made their words. Code (fenced or indented)
// keeps its lines as they are. Each block's text on its own: a code span or
// a link never runs from one block into the next.
QString asWritten(QStringView markdown, const QList<qsizetype> &starts, const QList<quint8> &kinds, Html html)
{
    QString out;
    out.reserve(markdown.size() + 16);
    qsizetype text = 0;  // the start of the text not yet written
    const auto flushText = [&](qsizetype end) {
        if (end > text)
            appendWebLinksOnly(out, markdown.sliced(text, end - text), html);
        text = end;
    };
    for (qsizetype line = 0; line < starts.size(); ++line) {
        const qsizetype at = starts[line];
        const qsizetype end = line + 1 < starts.size() ? starts[line + 1] : markdown.size();
        if (kinds[line] & code) {
            flushText(at);
            out += markdown.sliced(at, end - at);
            text = end;
            continue;
        }
        if (kinds[line] & opensBlock)
            flushText(at);
        // HTML that opens a block is text, even where a code span seems to
        // run over it: a block begins before the text in it is read.
        if ((kinds[line] & opensHtml) && html == Html::asText) {
            const qsizetype bracket = markdown.sliced(at, end - at).indexOf(u'<');
            if (bracket >= 0) {
                flushText(at + bracket);
                out += QStringLiteral("\\<");
                text = at + bracket + 1;
            }
        }
    }
    flushText(markdown.size());
    return out;
}

// A paragraph put after a message to read back where it ends.
constexpr char kAfter[] = "After";

// A fence a message leaves open: its mark and length, and its first line.
struct OpenFence {
    char mark = 0;
    int length = 0;
    qsizetype line = 0;
};

// A message written, with a paragraph after it, as cmark reads it back.
struct ReadBack {
    bool ends = false;               // the paragraph after it is a paragraph of the document's own
    bool plain = true;               // no HTML (Html::asText), no image, no link but to the web
    bool bracketed = false;          // text in it holds a bracket: it may read as a link among other messages
    std::optional<OpenFence> fence;  // the fence of its last code block, when it runs to its end
};

bool isContainer(cmark_node_type type)
{
    return type == CMARK_NODE_BLOCK_QUOTE || type == CMARK_NODE_LIST || type == CMARK_NODE_ITEM;
}

// `kinds`, when given, gets what each of its lines is (lineKinds): as
// cmark reads a line by the lines before it alone (the paragraph after
// changes no line's kind).
ReadBack readBack(QStringView written, Html html, bool tables, QList<quint8> *kinds = nullptr)
{
    const QList<qsizetype> starts = lineStarts(written);
    QByteArray bytes = written.toUtf8();
    bytes += "\n\n";
    bytes += kAfter;
    const CmarkDocument document = readByCmark(bytes, tables);
    if (kinds)
        *kinds = lineKinds(written, starts, document.get());
    ReadBack read;
    cmark_node *last = cmark_node_last_child(document.get());
    if (last && cmark_node_get_type(last) == CMARK_NODE_PARAGRAPH) {
        cmark_node *text = cmark_node_first_child(last);
        read.ends = text && !cmark_node_next(text) && cmark_node_get_type(text) == CMARK_NODE_TEXT &&
                    qstrcmp(cmark_node_get_literal(text), kAfter) == 0;
    }
    // The last block of the message, inside the quotes and items it ends
    // in: a fenced code block runs to its end when its lines reach its last
    // line (inside an item, the blank line after it too), else a fence
    // or the end of a quote or item closed it.
    cmark_node *leaf = read.ends ? cmark_node_previous(last) : last;
    while (leaf && isContainer(cmark_node_get_type(leaf)))
        leaf = cmark_node_last_child(leaf);
    OpenFence fence;
    int offset = 0;
    if (leaf && cmark_node_get_type(leaf) == CMARK_NODE_CODE_BLOCK &&
        cmark_node_get_fenced(leaf, &fence.length, &offset, &fence.mark)) {
        fence.line = cmark_node_get_start_line(leaf) - 1;
        qsizetype textLines = 0;
        for (const char *c = cmark_node_get_literal(leaf); c && *c; ++c)
            textLines += *c == '\n' ? 1 : 0;
        const qsizetype lines = starts.size() - (!written.isEmpty() && isLineEnd(written.back()) ? 1 : 0);
        if (!read.ends || fence.line + textLines >= lines - 1)
            read.fence = fence;
    }
    cmark_iter *iter = cmark_iter_new(document.get());
    for (cmark_event_type event; read.plain && (event = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
        if (event != CMARK_EVENT_ENTER)
            continue;
        cmark_node *node = cmark_iter_get_node(iter);
        switch (cmark_node_get_type(node)) {
            case CMARK_NODE_TEXT:
                if (!read.bracketed) {
                    const char *literal = cmark_node_get_literal(node);
                    read.bracketed = literal && (std::strchr(literal, '[') || std::strchr(literal, ']'));
                }
                break;
            case CMARK_NODE_HTML_INLINE:
                read.plain = html == Html::asTyped || isScriptTag(cmark_node_get_literal(node));
                break;
            case CMARK_NODE_HTML_BLOCK:
                read.plain = html == Html::asTyped;
                break;
            case CMARK_NODE_IMAGE:
                read.plain = false;
                break;
            case CMARK_NODE_LINK:
                read.plain = links::webURL(QString::fromUtf8(cmark_node_get_url(node))).has_value();
                break;
            default:
                break;
        }
    }
    cmark_iter_free(iter);
    return read;
}

// The line that closes a fence left open: under the quotes and items of the
// line that opened it, at its column. That line's markers of quotes stay,
// every other character before the fence (an item's marker, blanks) is a
// blank (a tab stays, to take the columns it took).
QString closingFence(QStringView written, const OpenFence &fence)
{
    const QList<qsizetype> starts = lineStarts(written);
    const qsizetype at = starts.value(fence.line, written.size());
    const qsizetype end = fence.line + 1 < starts.size() ? starts[fence.line + 1] : written.size();
    const QStringView opening = written.sliced(at, end - at);
    QString line;
    for (const QChar c : opening.first(std::max<qsizetype>(opening.indexOf(QLatin1Char(fence.mark)), 0)))
        line += c == u'>' || c == u'\t' ? c : QChar(u' ');
    return line + QString(fence.length, QLatin1Char(fence.mark));
}

// Whether this app's parser (MarkdownView::parseBlocks), which reads a fence
// only at a line's start, each line that begins "```" opening or closing
// one, is left in one at the end of `text`.
bool appLeavesCodeOpen(QStringView text)
{
    bool open = false;
    const QList<qsizetype> starts = lineStarts(text);
    for (qsizetype i = 0; i < starts.size(); ++i) {
        QStringView line = text.sliced(starts[i], (i + 1 < starts.size() ? starts[i + 1] : text.size()) - starts[i]);
        while (!line.isEmpty() && isLineEnd(line.back()))
            line.chop(1);
        open = open != MarkdownView::isFenceLine(line);
    }
    return open;
}

// Closes a code block this app's parser is left in: a fence at the start of
// a line, which to a CommonMark reader opens one that an indented fence
// closes at once.
void closeForTheApp(QString &written)
{
    if (appLeavesCodeOpen(written))
        written += QStringLiteral("\n```\n ```");
}

// The message as one code block of its characters: a fence of backticks
// longer than any run of them in it, which none of its lines can close.
QString asCode(QStringView markdown)
{
    qsizetype longest = 0;
    qsizetype run = 0;
    for (const QChar c : markdown) {
        run = c == u'`' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    while (!markdown.isEmpty() && isLineEnd(markdown.back()))
        markdown.chop(1);
    const QString fence(std::max<qsizetype>(3, longest + 1), u'`');
    QString out = fence + QStringLiteral("markdown\n");
    out += markdown;
    return out + u'\n' + fence;
}

// Links GitHub's reader makes of bare addresses in text (its autolinks):
// a web address is kept as a link, which cmark writes as one wherever it
// stands; any other (a mail address) goes back to its words, which a
// CommonMark reader reads as words and GitHub's makes the same link of
// again.
void unlinkNonWebAutolinks(cmark_node *document)
{
    QList<cmark_node *> nonWeb;
    cmark_iter *iter = cmark_iter_new(document);
    for (cmark_event_type event; (event = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
        cmark_node *node = cmark_iter_get_node(iter);
        if (event == CMARK_EVENT_ENTER && cmark_node_get_type(node) == CMARK_NODE_LINK &&
            !links::webURL(QString::fromUtf8(cmark_node_get_url(node))))
            nonWeb.append(node);
    }
    cmark_iter_free(iter);
    for (cmark_node *link : nonWeb) {
        while (cmark_node *child = cmark_node_first_child(link))
            cmark_node_insert_before(link, child);
        cmark_node_free(link);
    }
}

// Where a list is followed by another list or by indented code, the two
// would read as one list (or the code as the list's) when written one after
// the other, and cmark's writer puts "<!-- end list -->" between them, an
// HTML comment that this file would show as text (its HTML is text). In
// its place goes a line cmark writes as it is: a link reference definition
// that no link uses ("[//]: #", its brackets escaped everywhere else), which
// ends the list as well and shows nothing. At any depth of quotes and items.
void endListsWithoutHtml(cmark_node *document)
{
    QList<cmark_node *> ended;
    cmark_iter *iter = cmark_iter_new(document);
    for (cmark_event_type event; (event = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
        cmark_node *node = cmark_iter_get_node(iter);
        if (event != CMARK_EVENT_EXIT || cmark_node_get_type(node) != CMARK_NODE_LIST)
            continue;
        cmark_node *next = cmark_node_next(node);
        if (next &&
            (cmark_node_get_type(next) == CMARK_NODE_LIST || cmark_node_get_type(next) == CMARK_NODE_CODE_BLOCK))
            ended.append(node);
    }
    cmark_iter_free(iter);
    for (cmark_node *list : ended) {
        cmark_node *end = cmark_node_new(CMARK_NODE_HTML_BLOCK);
        cmark_node_set_literal(end, "[//]: #");
        cmark_node_insert_after(list, end);
    }
}

// A message whose reading may change among other messages, written so that
// its links are its own: a Markdown file's link reference definitions serve
// the whole file (the first of a label wins), so a message's definitions
// would serve every other message's references, and its words in brackets
// could take another's definition. cmark writes it again from how it reads
// alone, with GitHub's extensions as its readers read it (its struck text
// and tables stay struck text and tables, its bare web addresses links):
// every link inline, with its address and title, no definition left, every
// bracket of its text escaped, the rest as cmark writes Markdown (code blocks
// without a language indented). One reading and one writing, each over its
// text, and one walk over what is read for each of the two changes above.
QString linksOfItsOwn(QStringView written, bool tables)
{
    const CmarkDocument document = readByCmark(written.toUtf8(), tables, true);
    unlinkNonWebAutolinks(document.get());
    endListsWithoutHtml(document.get());
    char *rendered = cmark_render_commonmark(document.get(), CMARK_OPT_DEFAULT, 0);
    QString out = QString::fromUtf8(rendered);
    std::free(rendered);
    while (!out.isEmpty() && isLineEnd(out.back()))
        out.chop(1);
    return out;
}

// Whether a line outside code (`kinds`, lineKinds) holds "]:", which closes
// a link reference definition's label, whatever its brackets hold.
bool mayDefineLinks(QStringView written, const QList<quint8> &kinds)
{
    const QList<qsizetype> starts = lineStarts(written);
    for (qsizetype line = 0; line < starts.size(); ++line) {
        const qsizetype end = line + 1 < starts.size() ? starts[line + 1] : written.size();
        if (!(kinds.value(line) & code) && written.sliced(starts[line], end - starts[line]).contains(u"]:"))
            return true;
    }
    return false;
}

// Whether a line is a table's delimiter row ("| --- | :-: |"), past the
// markers of the quotes it is in, and how many cells it has (0 if it is none).
qsizetype delimiterRowCells(QStringView line)
{
    qsizetype at = 0;
    while (at < line.size() && (line[at] == u' ' || line[at] == u'\t' || line[at] == u'>'))
        ++at;
    line = line.sliced(at).trimmed();
    qsizetype pipes = 0;
    bool dash = false;
    for (const QChar c : line) {
        if (c == u'|')
            ++pipes;
        else if (c == u'-')
            dash = true;
        else if (c != u':' && c != u' ' && c != u'\t')
            return 0;
    }
    if (!dash || pipes == 0)
        return 0;
    return pipes + 1 - (line.startsWith(u'|') ? 1 : 0) - (line.endsWith(u'|') ? 1 : 0);
}

// Whether the message's tables, read with GitHub's table extension, would
// be far larger than their text: it gives every row of a table as many
// cells as its header, written or not, so a table of short rows under a
// wide header (rows of one cell under 1,000 columns) is read, and written
// again, as its rows times the header's cells. Counted for each delimiter
// row as its cells times the lines up to the next blank one (each found in
// one walk back over the lines). Such a message is read without the
// extension, its tables as the lines of text they are to CommonMark.
bool tablesPastTheirText(QStringView markdown)
{
    const QList<qsizetype> starts = lineStarts(markdown);
    const auto line = [&](qsizetype i) {
        return markdown.sliced(starts[i], (i + 1 < starts.size() ? starts[i + 1] : markdown.size()) - starts[i]);
    };
    qint64 cells = 0;
    qsizetype nextBlank = starts.size();  // the first blank line after the line looked at
    for (qsizetype i = starts.size() - 1; i >= 0; --i) {
        const QStringView text = line(i);
        if (text.trimmed().isEmpty()) {
            nextBlank = i;
            continue;
        }
        if (const qsizetype columns = delimiterRowCells(text))
            cells += qint64(columns) * (nextBlank - i);
    }
    // A cell written takes two characters at least ("|x"): more cells than
    // characters are cells the extension would make.
    return cells > qint64(markdown.size()) + 4096;
}

// What cmark-gfm (0.29.0.gfm.6, the reader here) takes time over beyond the
// text's length, measured: a block of text where runs of emphasis marks
// ("*", "_", "~") wait for their partners while links close (each closing
// bracket walks the marks left open before it: "_b_ [c](d) " 20,000 times,
// 220 KB, takes 8.5 s, four times as long for twice the text), and
// containers nested on a line (each line and each written line walks or
// writes them all: 8,000 quotes "> > …" on a line take 0.35 s to write,
// 50,000 take 22 s). A message is read by cmark only where neither can
// grow with its square: its lines nested at most kDeepestNesting, and in
// each of its blocks of text the runs of marks times the closing brackets at
// most kMostMarksTimesBrackets (about 10 ms of cmark's time); any other is
// written as one code block of its characters (asCode), which needs no
// reading. Real answers stay far below both: a paragraph of 100 bold words
// and 50 links is 10,000.
constexpr int kDeepestNesting = 64;
constexpr qint64 kMostMarksTimesBrackets = 1'000'000;

// How deep a line may be nested, at most: its quote markers and list
// markers before its text, and a level for every two columns of its
// indentation (a tab four), the least a level of a list takes.
qsizetype nestingBound(QStringView line)
{
    qsizetype levels = 0;
    qsizetype columns = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == u' ') {
            ++columns;
        } else if (c == u'\t') {
            columns += 4;
        } else if (c == u'>' || c == u'-' || c == u'*' || c == u'+') {
            ++levels;
        } else if (c.isDigit() && c.unicode() < 0x80) {
            while (i + 1 < line.size() && line[i + 1].isDigit() && line[i + 1].unicode() < 0x80)
                ++i;
            if (i + 1 < line.size() && (line[i + 1] == u'.' || line[i + 1] == u')'))
                ++i;
            ++levels;
        } else {
            break;
        }
    }
    return levels + columns / 2;
}

// Per line of a text (lineStarts), the runs of emphasis marks and the
// closing brackets on it, summed up to each line: those of lines [a, b) are
// at [b] less at [a].
struct MarkCounts {
    QList<qint64> marks{0};
    QList<qint64> brackets{0};
};

MarkCounts markCounts(QStringView text, const QList<qsizetype> &starts)
{
    MarkCounts counts;
    for (qsizetype line = 0; line < starts.size(); ++line) {
        const qsizetype end = line + 1 < starts.size() ? starts[line + 1] : text.size();
        qint64 marks = 0;
        qint64 brackets = 0;
        for (qsizetype i = starts[line]; i < end; ++i) {
            const QChar c = text[i];
            if ((c == u'*' || c == u'_' || c == u'~') && (i == starts[line] || text[i - 1] != c))
                ++marks;
            else if (c == u']')
                ++brackets;
        }
        counts.marks.append(counts.marks.back() + marks);
        counts.brackets.append(counts.brackets.back() + brackets);
    }
    return counts;
}

// Whether cmark reads the message in a time that follows its length (see
// above). Its blocks of text are found by a first reading of it with its
// brackets made letters: that reading makes no link, so it takes no such
// time, and its blocks are those of the message or larger (a link reference
// definition, which only brackets make, is then a line of text that joins
// the lines around it). Each block's lines are counted once.
bool cmarkReadsInTime(QStringView markdown, bool tables)
{
    const QList<qsizetype> starts = lineStarts(markdown);
    for (qsizetype line = 0; line < starts.size(); ++line) {
        const qsizetype end = line + 1 < starts.size() ? starts[line + 1] : markdown.size();
        if (nestingBound(markdown.sliced(starts[line], end - starts[line])) > kDeepestNesting)
            return false;
    }
    const MarkCounts counts = markCounts(markdown, starts);
    if (counts.marks.back() * counts.brackets.back() <= kMostMarksTimesBrackets)
        return true;
    QByteArray bytes = markdown.toUtf8();
    std::replace_if(
        bytes.begin(), bytes.end(), [](char c) { return c == '[' || c == ']'; }, 'x');
    const CmarkDocument document = readByCmark(bytes, tables);
    bool inTime = true;
    cmark_iter *iter = cmark_iter_new(document.get());
    for (cmark_event_type event; inTime && (event = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
        cmark_node *node = cmark_iter_get_node(iter);
        if (event != CMARK_EVENT_ENTER || cmark_node_get_type(node) == CMARK_NODE_DOCUMENT ||
            isContainer(cmark_node_get_type(node)) || cmark_node_first_child(node) == nullptr ||
            (cmark_node_get_type(cmark_node_first_child(node)) & CMARK_NODE_TYPE_MASK) != CMARK_NODE_TYPE_INLINE)
            continue;
        // A block of inline text (a paragraph, a heading, a table's cell).
        const qsizetype first = std::clamp<qsizetype>(cmark_node_get_start_line(node) - 1, 0, starts.size() - 1);
        const qsizetype last = std::clamp<qsizetype>(cmark_node_get_end_line(node), first + 1, starts.size());
        const qint64 marks = counts.marks[last] - counts.marks[first];
        const qint64 brackets = counts.brackets[last] - counts.brackets[first];
        inTime = marks * brackets <= kMostMarksTimesBrackets;
    }
    cmark_iter_free(iter);
    return inTime;
}

}  // namespace

// The message as written (asWritten), read back by cmark with a paragraph
// after it. Making HTML text may make lines that were in it, or in code
// after it, read otherwise: what is written is written again from how it
// reads, a few times at most. A fence it leaves open is closed by a fence of
// its own; a message that still runs on, or reads back with HTML or a link
// but to the web, is written as one code block of its characters, which
// ends where it ends whatever it holds. A message with a link reference
// definition, or words in brackets, is written with links of its own
// (linksOfItsOwn). A handful of readings by cmark at most, one where writing
// changes nothing; each over the message's text.
QString messageMarkdown(QStringView markdown, Html html)
{
    const bool tables = !tablesPastTheirText(markdown);
    if (!cmarkReadsInTime(markdown, tables)) {
        QString code = asCode(markdown);
        closeForTheApp(code);
        return code;
    }
    QList<quint8> kinds;
    ReadBack read = readBack(markdown, html, tables, &kinds);
    QString written = markdown.toString();
    for (int round = 0; round < 3; ++round) {
        QString again = asWritten(written, lineStarts(written), kinds, html);
        if (again == written)
            break;
        written = std::move(again);
        read = readBack(written, html, tables, &kinds);
        if (read.plain)
            break;
    }
    const auto inCode = [&] {
        QString code = asCode(markdown);
        closeForTheApp(code);
        return code;
    };
    if (!read.ends || !read.plain || read.fence || appLeavesCodeOpen(written)) {
        if (read.fence) {
            QString closing = closingFence(written, *read.fence);
            // A fence of backticks at the start of a line closes this app's
            // code block too: indented, it closes CommonMark's alone.
            if (closing.startsWith(u'`') && !appLeavesCodeOpen(written))
                closing.prepend(u' ');
            written += u'\n' + closing;
        }
        closeForTheApp(written);
        read = readBack(written, html, tables);
        if (!read.ends || !read.plain)
            return inCode();
    }
    if (!read.bracketed && !mayDefineLinks(written, kinds))
        return written;
    written = linksOfItsOwn(written, tables);
    closeForTheApp(written);
    read = readBack(written, html, tables);
    return read.ends && read.plain ? written : inCode();
}

QString markdownText(QStringView text, bool lineStart)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    qsizetype digits = lineStart ? 0 : -1;  // the digits that begin the line, -1 past them
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar c = text[i];
        if (isLineBreak(c) || c == u'\r')
            c = u' ';
        const bool first = lineStart && i == 0;
        if (alwaysMarkup(c) || (first && (c == u'-' || c == u'+')) ||
            (c == u'&' && i + 1 < text.size() && (isAsciiAlnum(text[i + 1]) || text[i + 1] == u'#')) ||
            (digits > 0 && (c == u'.' || c == u')')))
            out += u'\\';
        digits = digits >= 0 && c.isDigit() && c.unicode() < 0x80 ? digits + 1 : -1;
        out += c;
    }
    return out;
}

MarkdownWriter::MarkdownWriter(const Heading &heading, const QLocale &locale) : TextFileWriter(locale)
{
    walkHeading(*this, heading, m_locale);
}

// The walk gives a Markdown file its own lines only (the heading, the speaker
// lines, the labels and the items of its lists): a message's text comes as
// written, through markdown().
void MarkdownWriter::paragraph(Para kind, int, const Spans &spans)
{
    if (kind == Para::title)
        m_out += QStringLiteral("# ");
    appendSpans(spans);
    m_out += kind == Para::item ? QStringLiteral("\n") : QStringLiteral("\n\n");
}

// The walk gives a Markdown file lists of its own lines only (the
// generated documents, the shared files, the verification's passes), each
// one bulleted list: a message's lists are in its markdown, as written.
void MarkdownWriter::closeList(OpenLists)
{
    m_out += u'\n';
}

void MarkdownWriter::openItem(OpenLists)
{
    m_out += QStringLiteral("- ");
}

void MarkdownWriter::rule()
{
    m_out += QStringLiteral("---\n\n");
}

void MarkdownWriter::markdown(QStringView markdown)
{
    m_out += messageMarkdown(markdown);
    m_out += QStringLiteral("\n\n");
}

// Each run escaped; strong text and labels in "**", emphasis in "*", code
// as a code span, a link as "[text](address)". The delimiters go inside the
// run's spaces, or they would not count.
void MarkdownWriter::appendSpans(const Spans &spans)
{
    bool lineStart = true;
    for (const Span &span : spans) {
        const QStringView text(span.text);
        qsizetype begin = 0;
        qsizetype end = text.size();
        while (begin < end && text[begin].isSpace())
            ++begin;
        while (end > begin && text[end - 1].isSpace())
            --end;
        const QStringView inner = text.sliced(begin, end - begin);
        m_out += markdownText(text.first(begin), lineStart);
        if (inner.isEmpty()) {
            lineStart = lineStart && begin == 0;
            continue;
        }
        QString written = span.styles & run::code ? codeSpan(inner) : markdownText(inner, lineStart && begin == 0);
        if (span.styles & run::emphasis)
            written = u'*' + written + u'*';
        if (span.styles & (run::strong | run::label))
            written = QStringLiteral("**") + written + QStringLiteral("**");
        if (span.styles & run::link)
            written = u'[' + written + QStringLiteral("](") + markdownURL(span.href) + u')';
        if (span.styles & (run::raised | run::lowered)) {  // CommonMark's readers pass the tags through
            const QString tag = span.styles & run::raised ? QStringLiteral("sup") : QStringLiteral("sub");
            written = u'<' + tag + u'>' + written + QStringLiteral("</") + tag + u'>';
        }
        m_out += written + markdownText(text.sliced(end));
        lineStart = false;
    }
}

}  // namespace exportdoc
