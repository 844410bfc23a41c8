#include "markdownwriter.h"

#include "blockformat.h"
#include "exportwalk.h"
#include "exportxml.h"
#include "markdowninline.h"
#include "markdownparser.h"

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

// A fence of Markdown readers (CommonMark): three or more backticks or
// tildes after at most three spaces, and what follows them.
struct FenceRun {
    QChar mark;
    qsizetype length = 0;
    QStringView rest;
};

std::optional<FenceRun> fenceRun(QStringView line)
{
    qsizetype at = 0;
    while (at < line.size() && at < 4 && line[at] == u' ')
        ++at;
    if (at == 4 || at == line.size() || (line[at] != u'`' && line[at] != u'~'))
        return std::nullopt;
    const QChar mark = line[at];
    qsizetype end = at;
    while (end < line.size() && line[end] == mark)
        ++end;
    if (end - at < 3)
        return std::nullopt;
    return FenceRun{mark, end - at, line.sliced(end)};
}

// A fence that opens a code block: a run of backticks opens one only when
// no backtick follows it on its line.
std::optional<FenceRun> openingFence(QStringView line)
{
    std::optional<FenceRun> run = fenceRun(line);
    if (run && run->mark == u'`' && run->rest.contains(u'`'))
        return std::nullopt;
    return run;
}

bool isBlank(QStringView text)
{
    for (const QChar c : text) {
        if (c != u' ' && c != u'\t')
            return false;
    }
    return true;
}

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

// The blanks at `at` of a line at `column`: their characters and the
// columns they take (a tab to the next stop of four).
struct Blanks {
    qsizetype characters = 0;
    qsizetype columns = 0;
};

Blanks blanksAt(QStringView line, qsizetype at, qsizetype column)
{
    Blanks blanks;
    for (qsizetype i = at; i < line.size() && (line[i] == u' ' || line[i] == u'\t'); ++i) {
        const qsizetype width = line[i] == u'\t' ? 4 - (column + blanks.columns) % 4 : 1;
        blanks.columns += width;
        ++blanks.characters;
    }
    return blanks;
}

// A thematic break: three or more of one of "-", "*", "_", blanks between.
bool isThematicBreak(QStringView text)
{
    QChar mark;
    int count = 0;
    for (const QChar c : text) {
        if (c == u' ' || c == u'\t')
            continue;
        if ((c != u'-' && c != u'*' && c != u'_') || (count > 0 && c != mark))
            return false;
        mark = c;
        ++count;
    }
    return count >= 3;
}

bool isAtxHeading(QStringView text)
{
    qsizetype hashes = 0;
    while (hashes < text.size() && text[hashes] == u'#')
        ++hashes;
    return hashes >= 1 && hashes <= 6 && (hashes == text.size() || text[hashes] == u' ' || text[hashes] == u'\t');
}

// The width of a list item's marker at the start of `text` ("-", "+", "*",
// or up to nine digits and "." or ")"), when one starts an item there: a
// blank or the line's end follows it, and the line is no thematic break.
// An item that would interrupt a paragraph must have text, and a numbered
// one must start at 1.
qsizetype listMarker(QStringView text, bool interrupting)
{
    if (text.isEmpty() || isThematicBreak(text))
        return 0;
    qsizetype width = 0;
    if (text[0] == u'-' || text[0] == u'+' || text[0] == u'*') {
        width = 1;
    } else {
        while (width < text.size() && width < 10 && text[width] >= u'0' && text[width] <= u'9')
            ++width;
        if (width == 0 || width > 9 || width == text.size() || (text[width] != u'.' && text[width] != u')'))
            return 0;
        if (interrupting && text.first(width) != u"1")
            return 0;
        ++width;
    }
    if (width < text.size() && text[width] != u' ' && text[width] != u'\t')
        return 0;
    if (interrupting && isBlank(text.sliced(width)))
        return 0;
    return width;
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

// Whether `text`, a line's text past its quotes' and items' markers and at
// most three blanks, opens an HTML block to a Markdown reader. One that goes on
// a paragraph may open one only with a comment, a declaration, a processing
// instruction or one of the tags of blocks (a tag of text, such as "<span>",
// may not).
bool htmlBlockStart(QStringView text, bool inParagraph)
{
    if (!text.startsWith(u'<') || !startsHtml(text.sliced(1)))
        return false;
    if (!inParagraph)
        return true;
    if (text.size() > 1 && (text[1] == u'!' || text[1] == u'?'))
        return true;
    static const QStringList blockTags = {
        u"address"_s, u"article"_s,  u"aside"_s,    u"base"_s,     u"basefont"_s, u"blockquote"_s, u"body"_s,
        u"caption"_s, u"center"_s,   u"col"_s,      u"colgroup"_s, u"dd"_s,       u"details"_s,    u"dialog"_s,
        u"dir"_s,     u"div"_s,      u"dl"_s,       u"dt"_s,       u"fieldset"_s, u"figcaption"_s, u"figure"_s,
        u"footer"_s,  u"form"_s,     u"frame"_s,    u"frameset"_s, u"h1"_s,       u"h2"_s,         u"h3"_s,
        u"h4"_s,      u"h5"_s,       u"h6"_s,       u"head"_s,     u"header"_s,   u"hr"_s,         u"html"_s,
        u"iframe"_s,  u"legend"_s,   u"li"_s,       u"link"_s,     u"main"_s,     u"menu"_s,       u"menuitem"_s,
        u"nav"_s,     u"noframes"_s, u"ol"_s,       u"optgroup"_s, u"option"_s,   u"p"_s,          u"param"_s,
        u"pre"_s,     u"script"_s,   u"search"_s,   u"section"_s,  u"style"_s,    u"summary"_s,    u"table"_s,
        u"tbody"_s,   u"td"_s,       u"textarea"_s, u"tfoot"_s,    u"th"_s,       u"thead"_s,      u"title"_s,
        u"tr"_s,      u"track"_s,    u"ul"_s};
    qsizetype at = text.size() > 1 && text[1] == u'/' ? 2 : 1;
    const qsizetype from = at;
    while (at < text.size() && (isAsciiAlnum(text[at]) || text[at] == u'-'))
        ++at;
    return blockTags.contains(text.sliced(from, at - from).toString().toLower());
}

// A line that starts a block of its own under the containers it goes on
// with, and so ends a paragraph in one it lacks the marker of rather than
// going on with it lazily.
bool startsBlock(QStringView text)
{
    const Blanks blanks = blanksAt(text, 0, 0);
    if (blanks.columns > 3)
        return false;
    const QStringView rest = text.sliced(blanks.characters);
    return rest.startsWith(u'>') || openingFence(rest) || isThematicBreak(rest) || isAtxHeading(rest) ||
           listMarker(rest, false) > 0;
}

// The end of a link's label in `text` from `from`: the index of its first
// "]" not escaped; -1 when a "[" comes first (no label has one); none when the
// text ends first (the label may go on on the next line).
std::optional<qsizetype> labelEnd(QStringView text, qsizetype from)
{
    for (qsizetype i = from; i < text.size(); ++i) {
        if (text[i] == u'\\')
            ++i;
        else if (text[i] == u'[')
            return -1;
        else if (text[i] == u']')
            return i;
    }
    return std::nullopt;
}

// Whether the text after a label's "]" makes it a link reference definition
// that stays one (to a web address, on one line, a title or nothing after it).
bool definesWebLink(QStringView afterLabel)
{
    if (!afterLabel.startsWith(u':'))
        return false;
    const QStringView rest = afterLabel.sliced(1).trimmed();
    const qsizetype blank = rest.indexOf(u' ');
    QStringView target = rest.first(blank < 0 ? rest.size() : blank);
    const QStringView after = rest.sliced(target.size()).trimmed();
    if (target.startsWith(u'<') && target.endsWith(u'>'))
        target = target.sliced(1, target.size() - 2);
    return links::webURL(target.toString()) &&
           (after.isEmpty() || after.startsWith(u'"') || after.startsWith(u'\'') || after.startsWith(u'('));
}

// A message's lines as a Markdown reader (CommonMark) reads them, one at a
// time in one pass: the quotes and list items open around each line, and
// the block it is in. A code block (fenced or indented) keeps its lines as
// they are; a fence left open at the end is closed inside the quotes and
// items it is in, so that it ends with the message and nothing after it is
// code. This app's parser is followed too, as far as it reads code blocks
// (MarkdownView::isFenceLine): a line that begins "```" opens or closes one.
class Reading {
public:
    struct Line {
        bool code = false;        // code, or the fence of a code block
        bool blank = false;       // blank past its quotes and items
        bool opens = false;       // it begins a block (a paragraph, a heading …)
        bool html = false;        // its text begins with HTML that would open a block
        bool definition = false;  // it begins with a link reference definition ("[name]:")
        qsizetype content = 0;    // where its text starts, past its quotes' and items' markers
    };

    Line read(QStringView line)
    {
        const Line read = readLine(line);
        if (!read.blank) {
            for (Container &open : m_open) {
                if (!read.definition)
                    open.held = Held::text;
                else if (open.held == Held::nothing)
                    open.held = Held::definitions;
            }
        }
        return read;
    }

    // The lines that close what is open, each after a line feed; empty when
    // nothing is. A fence is closed by a longer one than any inside, under
    // the markers of the quotes and items it is in; this app's parser reads
    // a fence only at the start of a line, so a fence closed for readers
    // alone is indented, and one open to this app's parser is closed by one
    // at the start of a line that readers take as code or close at once.
    QString closing() const
    {
        QString out;
        if (m_leaf == Leaf::fence) {
            const QString fence(std::max(m_length, m_longest + 1), m_mark);
            if (m_open.isEmpty()) {
                if (m_mark == u'~')
                    return (m_appOpen ? QStringLiteral("\n```") : QString()) + u'\n' + fence;
                return (m_appOpen ? QStringLiteral("\n") : QStringLiteral("\n ")) + fence;
            }
            out += u'\n';
            for (const Container &open : m_open)
                out += open.quote ? QStringLiteral("> ") : QString(open.indent, u' ');
            out += fence;
        }
        if (m_appOpen)
            out += QStringLiteral("\n```\n ```");
        return out;
    }

private:
    Line readLine(QStringView line)
    {
        if (MarkdownView::isFenceLine(line))
            m_appOpen = !m_appOpen;
        qsizetype at = 0;
        qsizetype column = 0;
        const auto take = [&](qsizetype characters, qsizetype columns) {
            at += characters;
            column += columns;
        };
        // The open quotes and items this line goes on with.
        qsizetype matched = 0;
        for (; matched < m_open.size(); ++matched) {
            const Blanks blanks = blanksAt(line, at, column);
            if (m_open[matched].quote) {
                if (blanks.columns > 3 || at + blanks.characters == line.size() || line[at + blanks.characters] != u'>')
                    break;
                take(blanks.characters + 1, blanks.columns + 1);
                if (at < line.size() && (line[at] == u' ' || line[at] == u'\t'))
                    take(1, 1);
            } else if (blanks.columns >= m_open[matched].indent) {
                qsizetype left = m_open[matched].indent;
                while (left > 0) {
                    const qsizetype width = line[at] == u'\t' ? 4 - column % 4 : 1;
                    take(1, width);
                    left -= width;
                }
            } else if (at + blanks.characters == line.size() && m_open[matched].held != Held::nothing) {
                // A blank line goes on with an item that holds something
                // (a paragraph of definitions only until it ends: readers
                // take the definitions out).
                take(blanks.characters, blanks.columns);
                if (m_open[matched].held == Held::definitions)
                    m_open[matched].held = Held::nothing;
            } else {
                break;
            }
        }
        if (m_leaf == Leaf::fence && matched == m_open.size()) {
            const std::optional<FenceRun> run = fenceRun(line.sliced(at));
            if (run && run->mark == m_mark) {
                if (run->length >= m_length && isBlank(run->rest))
                    m_leaf = Leaf::none;
                else
                    m_longest = std::max(m_longest, run->length);
            }
            return {true, false, false, false, false, at};
        }
        if (matched < m_open.size()) {
            const QStringView rest = line.sliced(at);
            // A paragraph goes on lazily, past the markers the line lacks,
            // unless the line starts a block of the containers it still
            // has, where a paragraph does not stand in the way of an item.
            if (m_leaf == Leaf::paragraph && !isBlank(rest) && !startsBlock(rest)) {
                const Blanks blanks = blanksAt(rest, 0, 0);
                const bool html = blanks.columns <= 3 && htmlBlockStart(rest.sliced(blanks.characters), false);
                return {false, false, false, html, false, at};
            }
            m_open.resize(matched);
            m_leaf = Leaf::none;
        }
        // The quotes and items it opens, each held by those around it.
        const auto holdAll = [this] {
            for (Container &open : m_open)
                open.held = Held::text;
        };
        for (bool interrupting = m_leaf == Leaf::paragraph;; interrupting = false) {
            const Blanks blanks = blanksAt(line, at, column);
            if (blanks.columns > 3)
                break;
            const QStringView rest = line.sliced(at + blanks.characters);
            if (rest.startsWith(u'>')) {
                take(blanks.characters + 1, blanks.columns + 1);
                if (at < line.size() && (line[at] == u' ' || line[at] == u'\t'))
                    take(1, 1);
                holdAll();
                m_open.append({true, 0, Held::text});
            } else if (const qsizetype width = listMarker(rest, interrupting)) {
                take(blanks.characters + width, blanks.columns + width);
                const Blanks after = blanksAt(line, at, column);
                qsizetype indent = blanks.columns + width + 1;
                if (at + after.characters == line.size()) {
                    take(after.characters, after.columns);
                } else if (after.columns > 4) {
                    take(1, 1);  // the text is indented code, one column past the marker
                } else {
                    take(after.characters, after.columns);
                    indent = blanks.columns + width + after.columns;
                }
                holdAll();
                m_open.append({false, indent, Held::nothing});
            } else {
                break;
            }
            m_leaf = Leaf::none;
        }
        const QStringView rest = line.sliced(at);
        if (isBlank(rest)) {
            if (m_leaf == Leaf::paragraph)
                m_leaf = Leaf::none;
            return {m_leaf == Leaf::indented, true, false, false, false, at};
        }
        const Blanks blanks = blanksAt(line, at, column);
        if (blanks.columns >= 4 && m_leaf != Leaf::paragraph) {
            m_leaf = Leaf::indented;
            return {true, false, false, false, false, at};
        }
        if (const std::optional<FenceRun> run = openingFence(rest)) {
            m_leaf = Leaf::fence;
            m_mark = run->mark;
            m_length = run->length;
            m_longest = 0;
            return {true, false, false, false, false, at};
        }
        // HTML is written as text (escaped), so it opens no block: the
        // line begins or goes on with a paragraph.
        const QStringView text = rest.sliced(blanks.characters);
        const bool near = blanks.columns <= 3;  // else the text goes on with a paragraph
        const bool html = near && htmlBlockStart(text, m_leaf == Leaf::paragraph);
        const bool breaks = near && (isAtxHeading(text) || isThematicBreak(text));
        const bool opens = m_leaf != Leaf::paragraph || breaks;
        m_leaf = breaks ? Leaf::none : Leaf::paragraph;
        const std::optional<qsizetype> label = text.startsWith(u'[') ? labelEnd(text, 1) : std::nullopt;
        const bool definition = opens && label && *label > 0 && definesWebLink(text.sliced(*label + 1));
        return {false, false, opens, html, definition, at};
    }

    // What an item holds: nothing (it began with a blank line), or a
    // paragraph of link reference definitions only, or text.
    enum class Held { nothing, definitions, text };
    struct Container {
        bool quote = false;
        qsizetype indent = 0;       // an item's: the columns its text is indented by
        Held held = Held::nothing;  // an item's lines so far
    };
    enum class Leaf { none, paragraph, fence, indented };

    QList<Container> m_open;  // outermost first
    Leaf m_leaf = Leaf::none;
    QChar m_mark;             // of the open fence
    qsizetype m_length = 0;   // of the open fence
    qsizetype m_longest = 0;  // of a run of its mark inside
    bool m_appOpen = false;
};

// Whether the text after a label's "]" makes it a link reference definition
// ("[name]: target") to anything but the web, the target on the same line
// (one on the next is taken as no web address).
bool definesNonWebLink(QStringView afterLabel)
{
    if (!afterLabel.startsWith(u':'))
        return false;
    QStringView target = afterLabel.sliced(1).trimmed();
    const qsizetype blank = target.indexOf(u' ');
    target = target.first(blank < 0 ? target.size() : blank);
    if (target.startsWith(u'<') && target.endsWith(u'>'))
        target = target.sliced(1, target.size() - 2);
    return !links::webURL(target.toString());
}

// Text outside code as written, but for HTML: the screen shows no HTML, it
// shows its characters, so a "<" that would start HTML is escaped (outside
// code spans, which keep what they hold). So a comment or a block left open
// hides nothing, and a tag links to nothing. Html::asTyped: as written.
void appendHtmlAsText(QString &out, QStringView text, Html html)
{
    if (html == Html::asTyped) {
        out += text;
        return;
    }
    qsizetype copied = 0;
    QList<qsizetype> unclosed;  // lengths of runs of backticks no run after closes
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        if (c == u'\\') {
            i += 2;
        } else if (c == u'`') {
            qsizetype end = i;
            while (end < text.size() && text[end] == u'`')
                ++end;
            const qsizetype length = end - i;
            i = end;
            if (unclosed.contains(length))
                continue;
            // A code span runs to the next run of as many backticks.
            for (qsizetype at = end; at < text.size();) {
                if (text[at] != u'`') {
                    ++at;
                    continue;
                }
                qsizetype runEnd = at;
                while (runEnd < text.size() && text[runEnd] == u'`')
                    ++runEnd;
                if (runEnd - at == length) {
                    i = runEnd;
                    break;
                }
                at = runEnd;
            }
            if (i == end)
                unclosed.append(length);
        } else {
            if (c == u'<' && startsHtml(text.sliced(i + 1))) {
                out += text.sliced(copied, i - copied);
                out += u'\\';
                copied = i;
            }
            ++i;
        }
    }
    out += text.sliced(copied);
}

// Text outside code with its links and images written as their text but for
// links to the web, as the other formats keep them, and its HTML as text.
void appendWebLinksOnly(QString &out, QStringView text, Html html)
{
    qsizetype copied = 0;
    for (const InlineLink &link : MarkdownView::inlineLinks(text)) {
        if (!link.image && links::webURL(link.target))
            continue;
        appendHtmlAsText(out, text.sliced(copied, link.begin - copied), html);
        // Its text begins a line when only the markers of quotes and items stand before it.
        qsizetype before = link.begin;
        while (before > 0 && (text[before - 1] == u' ' || text[before - 1] == u'>'))
            --before;
        out += markdownText(link.text, before == 0 || text[before - 1] == u'\n');
        copied = link.end;
    }
    appendHtmlAsText(out, text.sliced(copied), html);
}

}  // namespace

QString messageMarkdown(QStringView markdown, Html html)
{
    QString out;
    out.reserve(markdown.size() + 16);
    Reading reading;
    qsizetype text = 0;    // the start of the lines outside code not yet written
    qsizetype label = -1;  // the "[" that begins a paragraph, while its label goes on
    const auto flushText = [&](qsizetype end) {
        if (end > text)
            appendWebLinksOnly(out, markdown.sliced(text, end - text), html);
        text = end;
    };
    // A definition of a link to anything but the web, or HTML that would
    // open a block, is made text: the escape goes before its "[" or "<",
    // after the blanks it may be indented by.
    const auto escapeAt = [&](qsizetype bracket) {
        if (bracket < text)
            return;
        flushText(bracket);
        out += u'\\';
        out += markdown[bracket];
        text = bracket + 1;
    };
    for (qsizetype at = 0; at <= markdown.size();) {
        qsizetype next = markdown.indexOf(u'\n', at);
        next = next < 0 ? markdown.size() + 1 : next + 1;
        const qsizetype end = std::min(next, markdown.size());
        QStringView line = markdown.sliced(at, end - at);
        if (line.endsWith(u'\n'))
            line.chop(1);
        if (line.endsWith(u'\r'))
            line.chop(1);
        const Reading::Line read = reading.read(line);
        if (read.code) {
            flushText(at);
            out += markdown.sliced(at, end - at);
            text = end;
            label = -1;
        } else if (read.blank) {
            flushText(end);
            label = -1;
        } else {
            // Each block's inline text on its own: a code span or a link
            // never runs from one block into the next.
            if (read.opens)
                flushText(at);
            const QStringView rest = line.sliced(read.content);
            if (read.html)
                escapeAt(at + read.content + blanksAt(rest, 0, 0).characters);
            qsizetype from = 0;
            // A definition may begin a paragraph, or follow one.
            if (label < 0 || read.opens) {
                label = -1;
                const qsizetype blanks = blanksAt(rest, 0, 0).characters;
                if (blanks <= 3 && blanks < rest.size() && rest[blanks] == u'[') {
                    label = at + read.content + blanks;
                    from = blanks + 1;
                }
            }
            if (label >= 0) {
                if (const std::optional<qsizetype> close = labelEnd(rest, from)) {
                    if (*close >= 0 && definesNonWebLink(rest.sliced(*close + 1)))
                        escapeAt(label);
                    label = -1;
                }
            }
        }
        at = next;
    }
    flushText(markdown.size());
    out += reading.closing();
    return out;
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
        m_out += written + markdownText(text.sliced(end));
        lineStart = false;
    }
}

}  // namespace exportdoc
