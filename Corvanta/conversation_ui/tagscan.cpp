#include "tagscan.h"

#include "markdownparser.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

using markdown_detail::CodeState;
using markdown_detail::kMaxTagLength;

namespace {

// The elements of HTML, current and obsolete, sorted: their words are the
// answer's. Any other lower-case name is one of the service's own sections.
constexpr std::array<std::u16string_view, 148> kHtmlElements = {
    u"a",       u"abbr",       u"acronym", u"address",  u"applet",   u"area",       u"article",  u"aside",
    u"audio",   u"b",          u"base",    u"basefont", u"bdi",      u"bdo",        u"bgsound",  u"big",
    u"blink",   u"blockquote", u"body",    u"br",       u"button",   u"canvas",     u"caption",  u"center",
    u"cite",    u"code",       u"col",     u"colgroup", u"command",  u"content",    u"data",     u"datalist",
    u"dd",      u"del",        u"details", u"dfn",      u"dialog",   u"dir",        u"div",      u"dl",
    u"dt",      u"element",    u"em",      u"embed",    u"fieldset", u"figcaption", u"figure",   u"font",
    u"footer",  u"form",       u"frame",   u"frameset", u"h1",       u"h2",         u"h3",       u"h4",
    u"h5",      u"h6",         u"head",    u"header",   u"hgroup",   u"hr",         u"html",     u"i",
    u"iframe",  u"image",      u"img",     u"input",    u"ins",      u"isindex",    u"kbd",      u"keygen",
    u"label",   u"legend",     u"li",      u"link",     u"listing",  u"main",       u"map",      u"mark",
    u"marquee", u"math",       u"menu",    u"menuitem", u"meta",     u"meter",      u"multicol", u"nav",
    u"nextid",  u"nobr",       u"noembed", u"noframes", u"noscript", u"object",     u"ol",       u"optgroup",
    u"option",  u"output",     u"p",       u"param",    u"picture",  u"plaintext",  u"pre",      u"progress",
    u"q",       u"rb",         u"rp",      u"rt",       u"rtc",      u"ruby",       u"s",        u"samp",
    u"script",  u"search",     u"section", u"select",   u"shadow",   u"slot",       u"small",    u"source",
    u"spacer",  u"span",       u"strike",  u"strong",   u"style",    u"sub",        u"summary",  u"sup",
    u"svg",     u"table",      u"tbody",   u"td",       u"template", u"textarea",   u"tfoot",    u"th",
    u"thead",   u"time",       u"title",   u"tr",       u"track",    u"tt",         u"u",        u"ul",
    u"var",     u"video",      u"wbr",     u"xmp",
};

// The inline elements of HTML, sorted: their tags go and their words stay,
// joined to the words beside them as a browser joins them.
constexpr std::array<std::u16string_view, 30> kFormattingTags = {
    u"a",     u"abbr", u"b",      u"bdi",    u"bdo", u"big", u"cite", u"code", u"data", u"del",
    u"dfn",   u"em",   u"font",   u"i",      u"ins", u"kbd", u"mark", u"q",    u"s",    u"samp",
    u"small", u"span", u"strike", u"strong", u"sub", u"sup", u"time", u"tt",   u"u",    u"var",
};

// HTML's elements that never close ("<br>", "<hr>", "<img>" …), sorted.
constexpr std::array<std::u16string_view, 22> kVoidTags = {
    u"area", u"base",  u"basefont", u"bgsound", u"br",   u"col",  u"command", u"embed", u"frame",  u"hr",    u"image",
    u"img",  u"input", u"isindex",  u"keygen",  u"link", u"meta", u"nextid",  u"param", u"source", u"track", u"wbr",
};

// Elements whose closing tag HTML lets a writer leave out, sorted: their
// opening tag goes alone too ("<li>one<li>two").
constexpr std::array<std::u16string_view, 20> kOptionalEndTags = {
    u"body", u"caption", u"colgroup", u"dd", u"dt",  u"head",  u"html", u"li",    u"optgroup", u"option",
    u"p",    u"rb",      u"rp",       u"rt", u"rtc", u"tbody", u"td",   u"tfoot", u"th",       u"thead",
};

constexpr qsizetype kLongestListedName = 16;

// Whether `name`, in any case, is one of `names`.
template <std::size_t N>
bool listed(const std::array<std::u16string_view, N> &names, QStringView name)
{
    if (name.isEmpty() || name.size() > kLongestListedName)
        return false;
    char16_t lower[kLongestListedName];
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t u = name[i].unicode();
        lower[i] = (u >= u'A' && u <= u'Z') ? char16_t(u + 32) : u;
    }
    return std::binary_search(names.begin(), names.end(), std::u16string_view(lower, std::size_t(name.size())));
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiAlphanumeric(QChar c)
{
    return isAsciiLetter(c) || (c >= u'0' && c <= u'9');
}

bool isAsciiPunctuation(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 33 && u <= 47) || (u >= 58 && u <= 64) || (u >= 91 && u <= 96) || (u >= 123 && u <= 126);
}

bool isLowerNameStart(QChar c)
{
    return c >= u'a' && c <= u'z';
}

bool isLowerNameChar(QChar c)
{
    return isLowerNameStart(c) || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-';
}

bool isSpaceOrTab(QChar c)
{
    return c == u' ' || c == u'\t';
}

// A section's name: a lower-case letter, then lower-case letters, digits, "_"
// or "-"; no element of HTML.
bool isSectionName(QStringView name)
{
    if (name.isEmpty() || !isLowerNameStart(name.front()))
        return false;
    for (const QChar c : name) {
        if (!isLowerNameChar(c))
            return false;
    }
    return !MarkdownView::isHtmlElement(name);
}

QString lowered(QStringView name)
{
    QString key = name.toString();
    for (QChar &c : key) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    }
    return key;
}

// One tag read at a "<", within its line.
struct TagRead {
    enum Kind { None, Opening, Closing, Unfinished } kind = None;
    qsizetype nameBegin = 0;
    qsizetype nameEnd = 0;
    qsizetype end = 0;   // one past its ">"
    bool plain = false;  // "<name>": no attributes, spaces or slash
};

// The tag at raw[at] ("<") that ends before `limit`, the end of its line: an
// opening tag with HTML attributes ("<span class='x'>", "<b/>") or a closing
// tag ("</b >"). Unfinished when the text ends before it could be told.
TagRead readTag(QStringView raw, qsizetype at, qsizetype limit)
{
    const bool cut = limit - at > kMaxTagLength;
    limit = std::min(limit, at + kMaxTagLength);
    const TagRead ranOut{!cut && limit == raw.size() ? TagRead::Unfinished : TagRead::None};
    qsizetype i = at + 1;
    const bool closing = i < limit && raw[i] == u'/';
    if (closing)
        ++i;
    if (i >= limit)
        return ranOut;
    if (!isAsciiLetter(raw[i]))
        return {};
    TagRead tag;
    tag.nameBegin = i;
    while (i < limit && (isAsciiAlphanumeric(raw[i]) || raw[i] == u'-' || raw[i] == u'_'))
        ++i;
    tag.nameEnd = i;
    if (i >= limit)
        return ranOut;
    if (raw[i] == u'>') {
        tag.kind = closing ? TagRead::Closing : TagRead::Opening;
        tag.end = i + 1;
        tag.plain = !closing;
        return tag;
    }
    if (closing) {
        while (i < limit && isSpaceOrTab(raw[i]))
            ++i;
        if (i >= limit)
            return ranOut;
        if (raw[i] != u'>')
            return {};
        tag.kind = TagRead::Closing;
        tag.end = i + 1;
        return tag;
    }
    while (true) {
        qsizetype j = i;
        while (j < limit && isSpaceOrTab(raw[j]))
            ++j;
        if (j >= limit)
            return ranOut;
        if (raw[j] == u'>' || raw[j] == u'/') {
            if (raw[j] == u'/') {
                if (++j >= limit)
                    return ranOut;
                if (raw[j] != u'>')
                    return {};
            }
            tag.kind = TagRead::Opening;
            tag.end = j + 1;
            return tag;
        }
        if (j == i || !(isAsciiLetter(raw[j]) || raw[j] == u'_' || raw[j] == u':'))
            return {};
        while (j < limit &&
               (isAsciiAlphanumeric(raw[j]) || raw[j] == u'_' || raw[j] == u'.' || raw[j] == u':' || raw[j] == u'-'))
            ++j;
        i = j;
        while (j < limit && isSpaceOrTab(raw[j]))
            ++j;
        if (j >= limit)
            return ranOut;
        if (raw[j] != u'=')
            continue;
        ++j;
        while (j < limit && isSpaceOrTab(raw[j]))
            ++j;
        if (j >= limit)
            return ranOut;
        if (raw[j] == u'"' || raw[j] == u'\'') {
            const qsizetype close = raw.sliced(0, limit).indexOf(raw[j], j + 1);
            if (close < 0)
                return ranOut;
            j = close + 1;
        } else {
            const qsizetype valueStart = j;
            while (j < limit && !isSpaceOrTab(raw[j]) && !QStringView(u"\"'=<>`").contains(raw[j]))
                ++j;
            if (j == valueStart)
                return {};
        }
        i = j;
    }
}

// --- Code, as CommonMark and this app's block grammar read it -------------

// One raw line, as the code map sees it.
struct CodeLine {
    qsizetype start = 0;
    qsizetype end = 0;    // its end, the line feed left out
    CodeState state;      // code at its start
    bool code = false;    // the whole line is code (a fence's line too)
    bool restart = true;  // scanning again from its start gives the same output
    // What a longer text cannot read otherwise: a paragraph's line, not code,
    // whose kind (heading, item, rule, table line) its first characters settle.
    bool settled = false;
    bool single = false;      // a paragraph of its own
    bool withinLine = false;  // the map began within it, at `start`
    CodeState after;          // code at the start of the next line
    qsizetype openRun = -1;   // the first run of its paragraph that no run closes, or -1
};

// A run of backticks of a line.
struct Run {
    qsizetype at = 0;
    qsizetype length = 0;
};

// Where code stands in raw[from…]: which lines are code, and the code spans
// (from an opening run of backticks to the end of its closing run), which run
// on over the lines of one paragraph. One pass; a paragraph's runs are matched
// once it ends, each looked at a bounded number of times.
class CodeMap {
public:
    CodeMap(QStringView raw, const markdown_detail::TagScanState &from) : m_raw(raw)
    {
        const qsizetype n = raw.size();
        qsizetype at = from.raw;
        CodeState state = from.code;
        if (from.withinLine) {
            // The rest of a settled line whose runs before `at` all pair
            // before it: its paragraph's runs are matched from here alike.
            const qsizetype feed = raw.indexOf(u'\n', at);
            const qsizetype end = feed < 0 ? n : feed;
            CodeLine line;
            line.start = at;
            line.end = end;
            line.state = state;
            line.settled = true;
            line.single = from.single;
            line.withinLine = true;
            line.after = from.after;
            beginParagraph();
            collectRuns(at, end);
            m_lines.push_back(line);
            state = from.after;
            if (from.single)
                endParagraph();
            if (end >= n) {
                endParagraph();
                return;
            }
            at = end + 1;
        }
        while (true) {
            const qsizetype feed = raw.indexOf(u'\n', at);
            const qsizetype end = feed < 0 ? n : feed;
            readLine(at, end, state);
            if (end >= n)
                break;
            at = end + 1;
        }
        endParagraph();
    }

    const std::vector<CodeLine> &lines() const { return m_lines; }
    const std::vector<std::pair<qsizetype, qsizetype>> &spans() const { return m_spans; }

private:
    void readLine(qsizetype begin, qsizetype end, CodeState &state)
    {
        CodeLine line;
        line.start = begin;
        line.end = end;
        line.state = state;
        const QStringView s = m_raw.sliced(begin, end - begin);
        qsizetype p = 0;
        qint32 column = 0;
        for (; p < s.size() && isSpaceOrTab(s[p]); ++p)
            column += s[p] == u'\t' ? 4 - column % 4 : 1;
        const QStringView rest = s.sliced(p);
        bool blank = true;
        for (const QChar c : rest)
            blank = blank && c.isSpace();
        // Indentation inside an open list item counts from its content.
        const qint32 indent =
            state.listContent >= 0 && column >= state.listContent ? column - state.listContent : column;

        qsizetype runLength = 0;
        const QChar runChar = rest.isEmpty() ? QChar() : rest.front();
        if (runChar == u'`' || runChar == u'~') {
            while (runLength < rest.size() && rest[runLength] == runChar)
                ++runLength;
        }
        const QStringView afterRun = rest.sliced(runLength);
        const bool appFenceLine = (p == 0 || state.blankSoFar) && MarkdownView::isFenceLine(rest);

        bool code = false;
        bool single = false;  // a line whose inline text stands alone (heading, table row, break)
        bool item = false;
        if (state.fence) {
            code = true;
            bool onlySpaces = true;
            for (const QChar c : afterRun)
                onlySpaces = onlySpaces && c.isSpace();
            if (indent <= 3 && runChar == QChar(state.fence) && runLength >= state.fenceLength && onlySpaces)
                state.fence = 0;
        } else if (indent <= 3 && runLength >= 3 && !(runChar == u'`' && afterRun.contains(u'`'))) {
            code = true;
            state.fence = runChar.unicode();
            state.fenceLength = qint32(runLength);
        } else if (!blank && !state.paragraph && indent >= 4 && !state.appFence && !appFenceLine) {
            code = true;  // an indented block
        }
        if (state.appFence || appFenceLine)
            code = true;
        if (appFenceLine)
            state.appFence = !state.appFence;

        if (!code && !blank) {
            const qsizetype marker = itemMarker(rest);
            if (marker > 0 && indent <= 3) {
                item = true;
                state.listContent = column + qint32(marker);
            } else if (state.afterBlank && state.listContent >= 0 && column < state.listContent) {
                state.listContent = -1;  // a line left of an item's text after a blank line ends the list
            }
            single = isHeading(rest) || rest.startsWith(u'|') || isBreak(rest);
        }

        // A run of the paragraph before that no run closed yet may be closed
        // in this line, while it is the text's last and still growing.
        bool pending = false;
        if (code || blank) {
            pending = endParagraph();
        } else {
            if (item || single || !state.paragraph || !m_paragraphOpen)
                pending = beginParagraph();
            collectRuns(begin + p, end);
        }
        line.restart = !(pending && end == m_raw.size());
        // A longer text reads the line alike: "#", "-", "1." or "```" alone
        // could still become a heading's, an item's or a fence's start, and a
        // line of only "-", "*" or "_" and spaces a rule.
        if (!code && !blank && rest.size() > 16) {
            const QChar first = rest.front();
            bool settled = true;
            if (first == u'-' || first == u'*' || first == u'_') {
                settled = false;
                for (const QChar c : rest)
                    settled = settled || (c != first && !c.isSpace());
            }
            if (item)
                settled = settled && !rest.sliced(itemMarker(rest)).trimmed().isEmpty();
            line.settled = settled;
        }
        line.single = single;
        const bool continues =
            !code && !blank && !single && !(item && rest.sliced(itemMarker(rest)).trimmed().isEmpty());
        state.paragraph = continues;
        state.afterBlank = blank;
        state.blankSoFar = state.blankSoFar && blank;
        line.code = code;
        line.after = state;
        m_lines.push_back(line);
        if (single)
            endParagraph();
    }

    // The width of a list item's marker and the space after it, or 0.
    static qsizetype itemMarker(QStringView rest)
    {
        qsizetype i = 0;
        if (!rest.isEmpty() && (rest[0] == u'-' || rest[0] == u'*' || rest[0] == u'+')) {
            i = 1;
        } else {
            while (i < rest.size() && i < 9 && rest[i] >= u'0' && rest[i] <= u'9')
                ++i;
            if (i == 0 || i >= rest.size() || (rest[i] != u'.' && rest[i] != u')'))
                return 0;
            ++i;
        }
        if (i == rest.size())
            return i;
        return isSpaceOrTab(rest[i]) ? i + 1 : 0;
    }

    static bool isHeading(QStringView rest)
    {
        qsizetype hashes = 0;
        while (hashes < rest.size() && rest[hashes] == u'#')
            ++hashes;
        return hashes >= 1 && hashes <= 6 && (hashes == rest.size() || isSpaceOrTab(rest[hashes]));
    }

    static bool isBreak(QStringView rest)
    {
        const QChar first = rest.isEmpty() ? QChar() : rest.front();
        if (first != u'-' && first != u'*' && first != u'_')
            return false;
        qsizetype count = 0;
        for (const QChar c : rest) {
            if (c == first)
                ++count;
            else if (!c.isSpace())
                return false;
        }
        return count >= 3;
    }

    // Returns what endParagraph() returns of the paragraph before.
    bool beginParagraph()
    {
        const bool pending = endParagraph();
        m_paragraphOpen = true;
        m_paragraphLine = m_lines.size();
        m_paragraphStart = qsizetype(-1);
        return pending;
    }

    void collectRuns(qsizetype from, qsizetype end)
    {
        if (m_paragraphStart < 0)
            m_paragraphStart = from;
        for (qsizetype k = m_raw.sliced(from, end - from).indexOf(u'`'); k >= 0;) {
            const qsizetype at = from + k;
            qsizetype m = at;
            while (m < end && m_raw[m] == u'`')
                ++m;
            m_runs.push_back(Run{at, m - at});
            const qsizetype next = m_raw.sliced(m, end - m).indexOf(u'`');
            k = next < 0 ? -1 : m - from + next;
        }
    }

    // Matches the paragraph's runs as CommonMark does: an opening run is
    // closed by the next run of its exact length; a run with none stays text.
    // Returns whether a run stayed text, which a longer paragraph may close.
    bool endParagraph()
    {
        if (!m_paragraphOpen)
            return false;
        m_paragraphOpen = false;
        if (m_runs.empty())
            return false;
        QHash<qsizetype, std::vector<std::size_t>> byLength;
        QHash<qsizetype, std::size_t> cursor;
        for (std::size_t k = 0; k < m_runs.size(); ++k)
            byLength[m_runs[k].length].push_back(k);
        const std::size_t firstSpan = m_spans.size();
        qsizetype textFrom = m_paragraphStart;
        qsizetype firstUnmatched = -1;
        for (std::size_t k = 0; k < m_runs.size();) {
            qsizetype at = m_runs[k].at;
            qsizetype length = m_runs[k].length;
            qsizetype slashes = 0;
            while (at - slashes > textFrom && m_raw[at - slashes - 1] == u'\\')
                ++slashes;
            if (slashes % 2 == 1) {  // an escaped backtick opens nothing
                ++at;
                --length;
            }
            if (length == 0) {
                ++k;
                continue;
            }
            const std::vector<std::size_t> &same = byLength[length];
            std::size_t &next = cursor[length];
            while (next < same.size() && same[next] <= k)
                ++next;
            if (next < same.size()) {
                const std::size_t closing = same[next];
                textFrom = m_runs[closing].at + length;
                m_spans.emplace_back(at, textFrom);
                k = closing + 1;
            } else {
                if (firstUnmatched < 0)
                    firstUnmatched = at;
                ++k;
            }
        }
        m_runs.clear();
        // A later run may still close a run no run closed yet: a line after
        // it is no place to scan again from, nor is a line inside a span.
        std::size_t span = firstSpan;
        for (std::size_t l = m_paragraphLine; l < m_lines.size(); ++l)
            m_lines[l].openRun = firstUnmatched;
        for (std::size_t l = m_paragraphLine + 1; l < m_lines.size(); ++l) {
            const qsizetype start = m_lines[l].start;
            while (span < m_spans.size() && m_spans[span].second <= start)
                ++span;
            if ((firstUnmatched >= 0 && start > firstUnmatched) ||
                (span < m_spans.size() && m_spans[span].first < start))
                m_lines[l].restart = false;
        }
        return firstUnmatched >= 0;
    }

    QStringView m_raw;
    std::vector<CodeLine> m_lines;
    std::vector<std::pair<qsizetype, qsizetype>> m_spans;
    std::vector<Run> m_runs;  // of the open paragraph
    bool m_paragraphOpen = false;
    std::size_t m_paragraphLine = 0;
    qsizetype m_paragraphStart = -1;
};

// Whether raw[at] lies in code, for positions asked in increasing order.
class CodeCursor {
public:
    explicit CodeCursor(const CodeMap &map) : m_map(map) {}

    bool inCode(qsizetype at)
    {
        const auto &lines = m_map.lines();
        while (m_line + 1 < lines.size() && lines[m_line + 1].start <= at)
            ++m_line;
        if (m_line < lines.size() && lines[m_line].code)
            return true;
        const auto &spans = m_map.spans();
        while (m_span < spans.size() && spans[m_span].second <= at)
            ++m_span;
        return m_span < spans.size() && spans[m_span].first <= at;
    }

private:
    const CodeMap &m_map;
    std::size_t m_line = 0;
    std::size_t m_span = 0;
};

// Every closing tag of raw[from…] outside code, by the name it is looked up
// by, in text order, with a cursor that the forward scan of the opening tags
// moves on: one pass over the text finds the closing tag of every opening tag,
// however many stay unclosed.
class ClosingTags {
public:
    ClosingTags(QStringView raw, qsizetype from, const CodeMap &code)
    {
        CodeCursor cursor(code);
        for (qsizetype at = raw.indexOf(u"</", from); at >= 0; at = raw.indexOf(u"</", at + 2)) {
            qsizetype end = 0;
            QString key = markdown_detail::closingTagKey(raw, at, &end);
            if (!key.isEmpty() && !cursor.inCode(at))
                m_byName[key].offsets.append(at);
        }
    }

    // The first closing tag of `name` at or after `from`, or -1. Calls for one
    // name must come with `from` never decreasing.
    qsizetype next(const QString &name, qsizetype from)
    {
        const auto found = m_byName.find(name);
        if (found == m_byName.end())
            return -1;
        Offsets &offsets = *found;
        while (offsets.next < offsets.offsets.size() && offsets.offsets[offsets.next] < from)
            ++offsets.next;
        return offsets.next < offsets.offsets.size() ? offsets.offsets[offsets.next] : -1;
    }

private:
    struct Offsets {
        QList<qsizetype> offsets;
        qsizetype next = 0;
    };
    QHash<QString, Offsets> m_byName;
};

// --- Raised and lowered marks ----------------------------------------------

// The superscript or subscript form of a character, or 0: digits, "+", "-",
// "=", parentheses, and "n" and "i" raised.
char16_t scriptForm(QChar c, bool raised)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') {
        if (!raised)
            return char16_t(0x2080 + (u - u'0'));
        constexpr char16_t low[] = {0x2070, 0x00b9, 0x00b2, 0x00b3};
        return u < u'4' ? low[u - u'0'] : char16_t(0x2070 + (u - u'0'));
    }
    const char16_t base = raised ? 0x2070 : 0x2080;
    switch (u) {
        case u'+':
            return char16_t(base + 0xa);
        case u'-':
            return char16_t(base + 0xb);
        case u'=':
            return char16_t(base + 0xc);
        case u'(':
            return char16_t(base + 0xd);
        case u')':
            return char16_t(base + 0xe);
        case u'n':
            return raised ? char16_t(0x207f) : 0;
        case u'i':
            return raised ? char16_t(0x2071) : 0;
        default:
            return 0;
    }
}

bool sameName(QStringView raw, const TagRead &tag, QStringView name)
{
    return raw.sliced(tag.nameBegin, tag.nameEnd - tag.nameBegin).compare(name, Qt::CaseInsensitive) == 0;
}

// Short <sup> or <sub> marks, one after another, from the "<" of the first
// opening tag, within its line: what stands for them and the end of the last
// closing tag. A mark that would read merged with its number ("2019" and
// "1,2") never does: it is written in raised characters where each has one,
// and otherwise as "<sup>…</sup>", for the inline reader to raise.
struct ScriptMark {
    QString text;
    qsizetype end = -1;
};

// `ranOut` tells when the text ended before the marks could be told: a
// longer text may read them otherwise.
ScriptMark scriptMark(QStringView raw, qsizetype at, qsizetype lineEnd, QStringView name, bool &ranOut)
{
    constexpr qsizetype kMaxMark = 32;  // longer is text set small, not a mark
    const bool raised = name.compare(u"sup", Qt::CaseInsensitive) == 0;
    QStringList marks;
    qsizetype pos = at;
    while (true) {
        const TagRead open = readTag(raw, pos, lineEnd);
        ranOut = ranOut || open.kind == TagRead::Unfinished;
        if (open.kind != TagRead::Opening || !sameName(raw, open, name))
            break;
        QString content;
        qsizetype j = open.end;
        qsizetype end = -1;
        while (j < lineEnd && end < 0) {
            const QChar c = raw[j];
            if (c == u'<') {
                const TagRead inner = readTag(raw, j, lineEnd);
                ranOut = ranOut || inner.kind == TagRead::Unfinished;
                if (inner.kind == TagRead::Closing && sameName(raw, inner, name)) {
                    end = inner.end;
                    break;
                }
                const QStringView innerName = raw.sliced(inner.nameBegin, inner.nameEnd - inner.nameBegin);
                if ((inner.kind != TagRead::Opening && inner.kind != TagRead::Closing) ||
                    !MarkdownView::isFormattingTag(innerName) || innerName.compare(u"sup", Qt::CaseInsensitive) == 0 ||
                    innerName.compare(u"sub", Qt::CaseInsensitive) == 0)
                    return {};
                j = inner.end;  // a link or a style inside the mark: its words are the mark
                continue;
            }
            if (QStringView(u"`\\*_~[]&|").contains(c) || content.size() >= kMaxMark)
                return {};
            content += c;
            ++j;
        }
        ranOut = ranOut || (end < 0 && j >= raw.size());
        content = content.trimmed();
        if (end < 0 || content.isEmpty())
            return {};
        marks.append(content);
        pos = end;
    }
    if (marks.isEmpty())
        return {};
    ScriptMark mark;
    mark.end = pos;
    if (marks.size() == 1) {
        for (const QChar c : marks.front()) {
            const char16_t form = scriptForm(c, raised);
            if (!form) {
                mark.text.clear();
                break;
            }
            mark.text += QChar(form);
        }
        if (!mark.text.isEmpty())
            return mark;
    }
    const QString tag = raised ? QStringLiteral("sup") : QStringLiteral("sub");
    mark.text = u'<' + tag + u'>' + marks.join(u',') + QStringLiteral("</") + tag + u'>';
    return mark;
}

}  // namespace

namespace MarkdownView {

bool isHtmlElement(QStringView name)
{
    return listed(kHtmlElements, name);
}

bool isFormattingTag(QStringView name)
{
    return listed(kFormattingTags, name);
}

}  // namespace MarkdownView

namespace markdown_detail {

bool isWhitespaceOrLineBreak(QChar c)
{
    return c.isSpace();
}

QString closingTagKey(QStringView text, qsizetype at, qsizetype *end)
{
    const qsizetype n = std::min(text.size(), at + kMaxTagLength);
    qsizetype i = at + 2;
    if (i >= n || text[at] != u'<' || text[at + 1] != u'/' || !isAsciiLetter(text[i]))
        return {};
    while (i < n && (isAsciiAlphanumeric(text[i]) || text[i] == u'-' || text[i] == u'_'))
        ++i;
    const QStringView name = text.sliced(at + 2, i - at - 2);
    const qsizetype nameEnd = i;
    while (i < n && isSpaceOrTab(text[i]))
        ++i;
    if (i >= n || text[i] != u'>')
        return {};
    if (end)
        *end = i + 1;
    if (MarkdownView::isHtmlElement(name))
        return lowered(name);
    if (nameEnd == i && isSectionName(name))
        return name.toString();
    return {};
}

void stripTags(QStringView raw, TagScanState from, QString &out, MarkdownView::TextState state, TagScanRecord *record)
{
    const bool streaming = state == MarkdownView::TextState::Streaming;
    const qsizetype n = raw.size();
    out.truncate(from.out);
    const CodeMap code(raw, from);
    const std::vector<CodeLine> &lines = code.lines();
    const std::vector<std::pair<qsizetype, qsizetype>> &spans = code.spans();
    ClosingTags closings(raw, from.raw, code);
    TagScanState s = from;
    TagScanState lastStart = from;  // the last line start to scan again from
    qsizetype i = from.raw;
    qsizetype copied = i;  // raw[copied, i) is kept and not yet in `out`
    std::size_t line = 0;
    std::size_t span = 0;
    // The next place along the line to try a resume point at; none once a
    // read ran into the end of the text and may read otherwise when it grows.
    qsizetype pointAt = from.raw + kResumeStep;
    bool settled = true;

    // Puts a space where a tag that went stood between two words.
    const auto separate = [&](QChar next) {
        if (s.separate && !s.blankSoFar && !out.isEmpty() && !out.back().isSpace() && !next.isSpace())
            out += u' ';
        s.separate = false;
    };
    const auto flush = [&](qsizetype upTo) {
        if (upTo > copied) {
            const QStringView part = raw.sliced(copied, upTo - copied);
            separate(part.front());
            for (qsizetype k = 0; s.blankSoFar && k < part.size(); ++k)
                s.blankSoFar = isWhitespaceOrLineBreak(part[k]);
            out.append(part);
        }
        copied = upTo;
    };
    const auto put = [&](const QString &text) {
        flush(i);
        separate(text.front());
        s.blankSoFar = false;
        out.append(text);
    };
    // Moves to the line holding raw[at].
    const auto reach = [&](qsizetype at) {
        while (line + 1 < lines.size() && lines[line + 1].start <= at)
            ++line;
    };
    // Leaves out raw[i, to): a tag, or a section with its tags.
    const auto drop = [&](qsizetype to, bool apart) {
        flush(i);
        i = copied = to;
        s.separate = s.separate || apart;
    };

    while (true) {
        // raw[i] starts lines[line].
        s.code = lines[line].state;
        s.withinLine = lines[line].withinLine;
        s.after = lines[line].after;
        s.single = lines[line].single;
        if (lines[line].restart) {
            flush(i);
            lastStart = s;
            lastStart.raw = i;
            lastStart.out = out.size();
            if (record)
                record->lineStarts.append(lastStart);
        }
        if (i >= n)
            break;
        qsizetype lineEnd = lines[line].end;
        if (lines[line].code)
            i = lineEnd;
        pointAt = std::max(pointAt, i + kResumeStep);
        while (i < lineEnd) {
            while (span < spans.size() && spans[span].second <= i)
                ++span;
            const qsizetype codeAt = span < spans.size() ? std::max(spans[span].first, i) : n;
            const qsizetype stop = std::min({lineEnd, codeAt, pointAt});
            while (i < stop && raw[i] != u'<' && raw[i] != u'\\')
                ++i;
            if (i >= lineEnd)
                break;
            if (i == codeAt) {  // a code span, kept as written, over lines too
                i = spans[span].second;
                if (i > lineEnd) {
                    reach(i);
                    lineEnd = lines[line].end;
                }
                continue;
            }
            if (i >= pointAt) {
                // A point within the line: everything before it is decided
                // for good when the line's kind is, no run of backticks
                // before it waits for a closing run, and no read ran out.
                const CodeLine &here = lines[line];
                const bool apart = raw[i - 1] != u'`' && raw[i - 1] != u'\\';
                if (settled && apart && here.settled && here.restart && (here.openRun < 0 || here.openRun >= i)) {
                    flush(i);
                    lastStart = s;
                    lastStart.raw = i;
                    lastStart.out = out.size();
                    lastStart.code = here.state;
                    lastStart.withinLine = true;
                    lastStart.after = here.after;
                    lastStart.single = here.single;
                    if (record)
                        record->lineStarts.append(lastStart);
                    pointAt = i + kResumeStep;
                } else {
                    pointAt = (settled && here.settled && here.restart) ? i + 1 : i + kResumeStep;
                }
                if (!settled)
                    pointAt = n + 1;
                continue;
            }
            if (raw[i] == u'\\') {
                i += (i + 1 < lineEnd && isAsciiPunctuation(raw[i + 1])) ? 2 : 1;
                continue;
            }
            const TagRead tag = readTag(raw, i, lineEnd);
            if (tag.kind == TagRead::Unfinished) {
                if (!streaming) {
                    settled = false;
                    pointAt = n + 1;
                    ++i;
                    continue;
                }
                flush(i);
                return;
            }
            if (tag.kind == TagRead::None) {
                ++i;
                continue;
            }
            const QStringView name = raw.sliced(tag.nameBegin, tag.nameEnd - tag.nameBegin);
            const bool script =
                name.compare(u"sup", Qt::CaseInsensitive) == 0 || name.compare(u"sub", Qt::CaseInsensitive) == 0;
            if (script && tag.kind == TagRead::Opening) {
                bool ranOut = false;
                const ScriptMark mark = scriptMark(raw, i, lineEnd, name, ranOut);
                if (ranOut) {
                    settled = false;
                    pointAt = n + 1;
                }
                if (mark.end >= 0) {
                    put(mark.text);
                    i = copied = mark.end;
                    continue;
                }
            }
            if (MarkdownView::isFormattingTag(name)) {
                drop(tag.end, script);  // a mark of more than a few characters keeps apart
                continue;
            }
            if (MarkdownView::isHtmlElement(name)) {
                if (listed(kVoidTags, name)) {
                    // A line break or a rule keeps the words apart; an image, a
                    // field or a link to a file has no words, and its tag shows
                    // as typed (it may name the file it would show).
                    const bool apart =
                        name.compare(u"br", Qt::CaseInsensitive) == 0 || name.compare(u"hr", Qt::CaseInsensitive) == 0;
                    if (apart || name.compare(u"wbr", Qt::CaseInsensitive) == 0)
                        drop(tag.end, apart);
                    else
                        i = tag.end;
                    continue;
                }
                if (tag.kind == TagRead::Closing || listed(kOptionalEndTags, name)) {
                    drop(tag.end, true);
                    continue;
                }
                if (const qsizetype close = closings.next(lowered(name), tag.end); close >= 0) {
                    if (record)
                        record->closedLater.append({lastStart, close});
                    drop(tag.end, true);
                    continue;
                }
                // An opening tag with no closing tag: a placeholder of a draft
                // ("<address>") rather than markup. It stays as typed.
                if (record)
                    record->unclosed.append(OpenTag{lastStart, lowered(name)});
                i = tag.end;
                continue;
            }
            if (tag.kind == TagRead::Opening && tag.plain && isSectionName(name)) {
                const QString key = name.toString();
                const qsizetype close = closings.next(key, tag.end);
                if (close >= 0) {
                    drop(close + name.size() + 3, false);
                    if (i > lineEnd) {
                        reach(i);
                        lineEnd = lines[line].end;
                    }
                    continue;
                }
                if (record)
                    record->unclosed.append(OpenTag{lastStart, key});
                flush(i);
                if (streaming && s.blankSoFar) {
                    // Before the answer's own text, where the service's notes
                    // stand: held back until its closing tag comes.
                    if (record)
                        record->hiddenForGood = true;
                    return;
                }
            }
            i = tag.end;  // a tag that stays text
        }
        if (lineEnd >= n) {
            i = n;
            break;
        }
        i = lineEnd + 1;
        ++line;
    }
    flush(n);
}

}  // namespace markdown_detail

namespace MarkdownView {

QString preprocess(QStringView raw, TextState state)
{
    QString out;
    out.reserve(raw.size());
    markdown_detail::stripTags(raw, {}, out, state, nullptr);
    qsizetype end = out.size();
    while (end > 0 && markdown_detail::isWhitespaceOrLineBreak(out[end - 1]))
        --end;
    qsizetype begin = 0;
    while (begin < end && markdown_detail::isWhitespaceOrLineBreak(out[begin]))
        ++begin;
    out.truncate(end);
    out.remove(0, begin);
    return out;
}

}  // namespace MarkdownView
