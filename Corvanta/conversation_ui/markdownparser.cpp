#include "markdownparser.h"

#include <QHash>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>
#include <string_view>

using markdown_detail::BlockTrace;
using markdown_detail::ParseState;

namespace {

constexpr QStringView kFence = u"```";

// Space, tab and the other Unicode space separators; never a line break.
bool isHorizontalSpace(QChar c)
{
    const char16_t u = c.unicode();
    if (u == u' ' || u == u'\t')
        return true;
    return u >= 0x80 && c.category() == QChar::Separator_Space;
}

QStringView trimmedHorizontally(QStringView s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isHorizontalSpace(s[begin]))
        ++begin;
    while (end > begin && isHorizontalSpace(s[end - 1]))
        --end;
    return s.sliced(begin, end - begin);
}

// Whether `pos` falls between two user-perceived characters, so that a marker
// such as "- " is not the start of "-" plus a combining mark.
bool isCharacterBoundary(QStringView s, qsizetype pos)
{
    if (pos <= 0 || pos >= s.size())
        return true;
    const char16_t before = s[pos - 1].unicode();
    const char16_t after = s[pos].unicode();
    if (before < 0x300 && after < 0x300)  // nothing below U+0300 extends a character
        return !(before == u'\r' && after == u'\n');
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s.data(), s.size());
    finder.setPosition(pos);
    return finder.isAtBoundary();
}

bool startsWithMarker(QStringView line, QStringView marker)
{
    return line.startsWith(marker) && isCharacterBoundary(line, marker.size());
}

// "\s" of a Unicode-aware regular expression engine (PCRE2 with UCP).
bool isRegexSpace(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return u == u' ' || (u >= 0x09 && u <= 0x0d);
    if (u == 0x85 || u == 0x180e)
        return true;
    switch (c.category()) {
        case QChar::Separator_Space:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return true;
        default:
            return false;
    }
}

// Length of a match of "^\d+\.\s" (Unicode decimal digits), or 0.
qsizetype numberedItemPrefix(QStringView line)
{
    const qsizetype n = line.size();
    qsizetype i = 0;
    while (i < n) {
        const char16_t u = line[i].unicode();
        if (u >= u'0' && u <= u'9') {
            ++i;
        } else if (u < 0x80) {
            break;
        } else if (QChar::isHighSurrogate(u) && i + 1 < n && line[i + 1].isLowSurrogate()) {
            if (!QChar::isDigit(QChar::surrogateToUcs4(line[i], line[i + 1])))
                break;
            i += 2;
        } else if (QChar::isDigit(char32_t(u))) {
            ++i;
        } else {
            break;
        }
    }
    if (i == 0 || i + 2 > n || line[i] != u'.' || !isRegexSpace(line[i + 1]))
        return 0;
    return i + 2;
}

// Applied to a trimmed line: "---", "***", "___" and longer, nothing else.
bool isThematicBreak(QStringView trimmed)
{
    if (trimmed.size() < 3)
        return false;
    const QChar first = trimmed.front();
    if (first != u'-' && first != u'*' && first != u'_')
        return false;
    for (const QChar c : trimmed) {
        if (c != first)
            return false;
    }
    return true;
}

struct Line {
    qsizetype begin = 0;
    qsizetype end = 0;   // excludes the line feed and a carriage return before it
    qsizetype next = 0;  // one past the line feed; size + 1 for the last line
};

Line lineAt(QStringView text, qsizetype offset)
{
    const qsizetype feed = text.indexOf(u'\n', offset);
    if (feed < 0)
        return {offset, text.size(), text.size() + 1};
    const qsizetype end = (feed > offset && text[feed - 1] == u'\r') ? feed - 1 : feed;
    return {offset, end, feed + 1};
}

QStringView lineText(QStringView text, const Line &line)
{
    return text.sliced(line.begin, line.end - line.begin);
}

// A list item's marker ("- ", "* " or a number, a full stop and a space) after
// the line's leading spaces and tabs.
struct ItemMarker {
    qsizetype column = 0;   // of the marker, with tab stops every four columns
    qsizetype content = 0;  // where the item's text starts in the line
    bool ordered = false;
};

std::optional<ItemMarker> itemMarker(QStringView line)
{
    qsizetype i = 0;
    qsizetype column = 0;
    for (; i < line.size(); ++i) {
        if (line[i] == u' ')
            ++column;
        else if (line[i] == u'\t')
            column += 4 - column % 4;
        else
            break;
    }
    const QStringView rest = line.sliced(i);
    if (const qsizetype match = numberedItemPrefix(rest))
        return ItemMarker{column, i + match, true};
    if (startsWithMarker(rest, u"- ") || startsWithMarker(rest, u"* "))
        return ItemMarker{column, i + 2, false};
    return std::nullopt;
}

// An indented item opens or continues a list only under an open one.
bool isIndentedItem(QStringView line, const ParseState &state)
{
    if (state.openLevels == 0 || line.isEmpty() || (line.front() != u' ' && line.front() != u'\t'))
        return false;
    return itemMarker(line).has_value();
}

// The level of a list item whose marker stands at `column`, with the levels
// deeper than it closed: it nests under the deepest open item whose marker
// lies at least two columns to its left, and is a sibling of the item after
// that one; with no such item, it belongs to the outer list.
qsizetype placeListItem(ParseState &state, qsizetype column)
{
    qsizetype under = state.openLevels - 1;
    while (under >= 0 && column < state.levels[under].column + 2)
        --under;
    const qsizetype depth = std::min(under + 1, markdown_detail::kMaxListDepth - 1);
    if (depth >= state.openLevels)
        state.levels[depth] = {};
    state.levels[depth].column = column;
    state.openLevels = depth + 1;
    return depth;
}

void resetCounters(ParseState &state)
{
    for (qsizetype i = 0; i < state.openLevels; ++i)
        state.levels[i].counter = 0;
}

bool endsParagraph(QStringView line, const ParseState &state)
{
    const QStringView trimmed = trimmedHorizontally(line);
    return trimmed.isEmpty() || startsWithMarker(line, u"#") || startsWithMarker(line, kFence) ||
           startsWithMarker(line, u"- ") || startsWithMarker(line, u"* ") || startsWithMarker(line, u"> ") ||
           startsWithMarker(line, u"|") || numberedItemPrefix(line) > 0 || isThematicBreak(trimmed) ||
           isIndentedItem(line, state);
}

// Every closing tag ("</name>") of raw[from…], by name, in text order, with a
// cursor that the forward scan of the opening tags moves on: one pass over the
// text finds the closing tag of every opening tag, however many names stay
// unclosed.
class ClosingTags {
public:
    ClosingTags(QStringView raw, qsizetype from)
    {
        const qsizetype n = raw.size();
        for (qsizetype at = raw.indexOf(u"</", from); at >= 0; at = raw.indexOf(u"</", at + 2)) {
            qsizetype end = at + 2;
            if (end >= n || !markdown_detail::isTagNameStart(raw[end]))
                continue;
            while (end < n && markdown_detail::isTagNameChar(raw[end]))
                ++end;
            if (end < n && raw[end] == u'>')
                m_byName[raw.sliced(at + 2, end - at - 2)].offsets.append(at);
        }
    }

    // The first "</name>" at or after `from`, or -1. Calls for one name must
    // come with `from` never decreasing.
    qsizetype next(QStringView name, qsizetype from)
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
    QHash<QStringView, Offsets> m_byName;
};

}  // namespace

namespace {

// The inline elements of HTML, sorted: their tags go and their words stay.
constexpr std::array<std::u16string_view, 30> kFormattingTags = {
    u"a",     u"abbr", u"b",      u"bdi",    u"bdo", u"big", u"cite", u"code", u"data", u"del",
    u"dfn",   u"em",   u"font",   u"i",      u"ins", u"kbd", u"mark", u"q",    u"s",    u"samp",
    u"small", u"span", u"strike", u"strong", u"sub", u"sup", u"time", u"tt",   u"u",    u"var",
};
static_assert(std::is_sorted(kFormattingTags.begin(), kFormattingTags.end()));

// A tag longer than this is no tag: its characters stay text. It bounds the
// work each "<" can cost.
constexpr qsizetype kMaxTagLength = 1024;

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
    const auto isSpace = [](QChar c) { return c == u' ' || c == u'\t'; };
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
        while (i < limit && isSpace(raw[i]))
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
        while (j < limit && isSpace(raw[j]))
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
        while (j < limit && isSpace(raw[j]))
            ++j;
        if (j >= limit)
            return ranOut;
        if (raw[j] != u'=')
            continue;
        ++j;
        while (j < limit && isSpace(raw[j]))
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
            while (j < limit && !isSpace(raw[j]) && !QStringView(u"\"'=<>`").contains(raw[j]))
                ++j;
            if (j == valueStart)
                return {};
        }
        i = j;
    }
}

// HTML's elements that never close ("<br>", "<hr>", "<img>" …), sorted: never
// a section.
constexpr std::array<std::u16string_view, 13> kVoidTags = {
    u"area", u"base", u"br", u"col", u"embed", u"hr", u"img", u"input", u"link", u"meta", u"source", u"track", u"wbr",
};
static_assert(std::is_sorted(kVoidTags.begin(), kVoidTags.end()));

// A section's name: a lower-case letter, then lower-case letters, digits, "_"
// or "-"; no element of HTML that never closes.
bool isSectionName(QStringView name)
{
    if (name.isEmpty() || !markdown_detail::isTagNameStart(name.front()))
        return false;
    if (std::binary_search(kVoidTags.begin(), kVoidTags.end(), std::u16string_view(name.utf16(), name.size())))
        return false;
    for (const QChar c : name) {
        if (!markdown_detail::isTagNameChar(c))
            return false;
    }
    return true;
}

// The runs of backticks of one line, for code spans: where the next run of a
// given length starts. Once the rest of the line has been looked at, the last
// run of each length tells at once that no closing run can come.
class BacktickRuns {
public:
    void reset()
    {
        m_last.clear();
        m_scannedFrom = -1;
    }

    // The next run of exactly `length` backticks in raw[from, lineEnd), or -1.
    qsizetype next(QStringView raw, qsizetype from, qsizetype lineEnd, qsizetype length)
    {
        if (m_scannedFrom >= 0 && from >= m_scannedFrom) {
            const auto last = m_last.constFind(length);
            if (last == m_last.cend() || *last < from)
                return -1;
        }
        for (qsizetype k = from; k < lineEnd;) {
            if (raw[k] != u'`') {
                ++k;
                continue;
            }
            qsizetype m = k;
            while (m < lineEnd && raw[m] == u'`')
                ++m;
            if (m_scannedFrom < 0)
                m_last.insert(m - k, k);
            if (m - k == length)
                return k;
            k = m;
        }
        if (m_scannedFrom < 0)
            m_scannedFrom = from;
        return -1;
    }

private:
    QHash<qsizetype, qsizetype> m_last;  // run length -> start of the last such run seen
    qsizetype m_scannedFrom = -1;        // the line was looked at from here to its end
};

// The superscript or subscript form of a character, or 0: digits, "+", "-",
// "=", parentheses, and "n" and "i" raised. Enough for a footnote mark or an
// exponent, which read wrongly when they merge with the text before them
// ("2019<sup>1</sup>" is not "20191").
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

// A short <sup> or <sub> of characters that have a raised or lowered form,
// from the end of its opening tag at `from` to its closing tag on the line:
// the characters in that form and the end of the closing tag.
struct ScriptRun {
    QString text;
    qsizetype end = -1;
};

// A script run holds at most so many characters.
constexpr qsizetype kMaxScript = 16;

bool isScriptName(QStringView name)
{
    return name.compare(u"sup", Qt::CaseInsensitive) == 0 || name.compare(u"sub", Qt::CaseInsensitive) == 0;
}

ScriptRun scriptRun(QStringView raw, qsizetype from, qsizetype lineEnd, QStringView name)
{
    if (!isScriptName(name))
        return {};
    const bool raised = name.compare(u"sup", Qt::CaseInsensitive) == 0;
    ScriptRun run;
    qsizetype i = from;
    for (; i < lineEnd && raw[i] != u'<' && i - from <= kMaxScript; ++i) {
        const char16_t form = scriptForm(raw[i], raised);
        if (!form)
            return {};
        run.text += QChar(form);
    }
    if (run.text.isEmpty() || i >= lineEnd || raw[i] != u'<')
        return {};
    const TagRead closing = readTag(raw, i, lineEnd);
    if (closing.kind != TagRead::Closing ||
        raw.sliced(closing.nameBegin, closing.nameEnd - closing.nameBegin).compare(name, Qt::CaseInsensitive) != 0)
        return {};
    run.end = closing.end;
    return run;
}

}  // namespace

namespace MarkdownView {

bool isFormattingTag(QStringView name)
{
    if (name.size() > 6)
        return false;
    char16_t lower[6];
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t u = name[i].unicode();
        lower[i] = (u >= u'A' && u <= u'Z') ? char16_t(u + 32) : u;
    }
    const std::u16string_view key(lower, std::size_t(name.size()));
    return std::binary_search(kFormattingTags.begin(), kFormattingTags.end(), key);
}

}  // namespace MarkdownView

namespace markdown_detail {

bool isWhitespaceOrLineBreak(QChar c)
{
    return c.isSpace();
}

// A long line has a point to resume from every so many characters.
constexpr qsizetype kResumeSpacing = 256;

void stripTags(QStringView raw, TagScanState from, QString &out, MarkdownView::TextState state, TagScanRecord *record)
{
    const bool streaming = state == MarkdownView::TextState::Streaming;
    const qsizetype n = raw.size();
    out.truncate(from.out);
    ClosingTags closings(raw, from.raw);
    BacktickRuns runs;
    TagScanState s = from;
    qsizetype i = from.raw;
    qsizetype copied = i;  // raw[copied, i) is kept and not yet in `out`

    const auto flush = [&](qsizetype upTo) {
        if (upTo > copied) {
            const QStringView part = raw.sliced(copied, upTo - copied);
            for (qsizetype k = 0; s.blankSoFar && k < part.size(); ++k)
                s.blankSoFar = isWhitespaceOrLineBreak(part[k]);
            s.afterBreak = part.back() == u'\n';
            out.append(part);
        }
        copied = upTo;
    };
    const auto here = [&] {
        flush(i);
        TagScanState at = s;
        at.raw = i;
        at.out = out.size();
        return at;
    };
    const auto lineEndFrom = [&](qsizetype at) {
        const qsizetype feed = raw.indexOf(u'\n', at);
        return feed < 0 ? n : feed;
    };
    // A decision looked at raw characters up to (not including) `end`.
    const auto lookedAt = [&](qsizetype end) { s.lookedTo = std::max(s.lookedTo, end); };
    qsizetype nextPoint = i;
    const auto resumeHere = [&] {
        if (record)
            record->resumePoints.append(here());
        nextPoint = i + kResumeSpacing;
    };

    qsizetype lineEnd = lineEndFrom(i);
    bool lineBegins = i == 0 || raw[i - 1] == u'\n';
    // A line of the output begins at raw[i]: a fence there opens or closes a
    // code block, whose lines are copied as they are. Returns whether the rest
    // of the raw line was taken so.
    const auto takeCodeLine = [&] {
        flush(i);
        if (!s.blankSoFar && !s.afterBreak)
            return false;
        qsizetype start = i;  // the trimming takes what stands before the text's first line
        while (s.blankSoFar && start < lineEnd && isWhitespaceOrLineBreak(raw[start]))
            ++start;
        const bool fence = startsWithMarker(raw.sliced(start, lineEnd - start), kFence);
        // The fence's marker, and the character after it for its boundary.
        lookedAt(std::min(lineEnd + 1, start + kFence.size() + 8));
        if (!fence && !s.inFence)
            return false;
        if (fence)
            s.inFence = !s.inFence;
        i = lineEnd < n ? lineEnd + 1 : n;
        lineBegins = lineEnd < n;
        return true;
    };

    while (i <= n) {
        if (lineBegins) {
            lineBegins = false;
            lineEnd = lineEndFrom(i);
            runs.reset();
            resumeHere();
            if (i == n)
                break;
            if (takeCodeLine())
                continue;
        }
        while (i < lineEnd) {
            const qsizetype plainEnd = record ? std::min(lineEnd, nextPoint) : lineEnd;
            while (i < plainEnd && raw[i] != u'<' && raw[i] != u'`' && raw[i] != u'\\')
                ++i;
            if (i >= lineEnd)
                break;
            if (record && i >= nextPoint) {
                resumeHere();
                if (raw[i] != u'<' && raw[i] != u'`' && raw[i] != u'\\')
                    continue;
            }
            if (raw[i] == u'\\') {
                lookedAt(i + 2);
                i += (i + 1 < lineEnd && isAsciiPunctuation(raw[i + 1])) ? 2 : 1;
                continue;
            }
            if (raw[i] == u'`') {
                qsizetype after = i;
                while (after < lineEnd && raw[after] == u'`')
                    ++after;
                const qsizetype close = runs.next(raw, after, lineEnd, after - i);
                if (close >= 0)
                    lookedAt(close + (after - i) + 1);  // the character after the closing run too
                else if (lineEnd < n)
                    lookedAt(lineEnd + 1);
                else if (record && !record->openRun)
                    record->openRun = here();
                i = close >= 0 ? close + (after - i) : after;
                continue;
            }
            const TagRead tag = readTag(raw, i, lineEnd);
            if (tag.kind == TagRead::Unfinished) {
                if (!streaming) {
                    lookedAt(n + 1);
                    ++i;
                    continue;
                }
                flush(i);
                return;
            }
            if (tag.kind == TagRead::None) {
                // "<" before a space, a digit or a sign is no tag at its next
                // character; otherwise the tag was read up to its length.
                const bool lessThan = i + 1 < lineEnd && raw[i + 1] != u'/' && !isAsciiLetter(raw[i + 1]);
                lookedAt(lessThan ? i + 2 : std::min(lineEnd, i + kMaxTagLength) + 1);
                ++i;
                continue;
            }
            lookedAt(tag.end);
            const QStringView name = raw.sliced(tag.nameBegin, tag.nameEnd - tag.nameBegin);
            qsizetype resume = -1;
            if (MarkdownView::isFormattingTag(name)) {
                resume = tag.end;
                if (tag.kind == TagRead::Opening) {
                    if (const ScriptRun script = scriptRun(raw, tag.end, lineEnd, name); script.end >= 0) {
                        lookedAt(script.end);
                        flush(i);
                        out.append(script.text);
                        s.blankSoFar = s.afterBreak = false;
                        i = copied = script.end;
                        continue;
                    }
                    // Its characters, then its closing tag, may be on their way.
                    if (isScriptName(name))
                        lookedAt(std::min(lineEnd, tag.end + kMaxScript + 1 + kMaxTagLength) + 1);
                }
            } else if (tag.kind == TagRead::Opening && tag.plain && isSectionName(name)) {
                const qsizetype close = closings.next(name, tag.end);
                if (close >= 0) {
                    resume = close + name.size() + 3;
                    lookedAt(resume);
                } else {
                    const OpenTag open{here(), name.toString()};
                    if (record)
                        record->unclosed.append(open);
                    if (streaming && (open.at.blankSoFar || open.at.afterBreak || lineEnd == n)) {
                        if (record)
                            record->hiddenForGood = open.at.blankSoFar || open.at.afterBreak;
                        return;
                    }
                }
            }
            if (resume < 0) {
                i = tag.end;  // a tag that stays text
                continue;
            }
            flush(i);
            i = copied = resume;
            if (i > lineEnd) {
                lineEnd = lineEndFrom(i);
                runs.reset();
            }
            if (takeCodeLine())
                break;
        }
        if (i >= lineEnd && !lineBegins) {
            if (lineEnd >= n)
                break;
            i = lineEnd + 1;
            lineBegins = true;
        }
    }
    flush(n);
}

namespace {

// The cells of one table line, trimmed, empty ones included, at most
// `columns` of them.
QStringList rowCells(QStringView line, qsizetype columns)
{
    QStringView rest = trimmedHorizontally(line);
    if (startsWithMarker(rest, u"|"))
        rest = rest.sliced(1);
    if (rest.endsWith(u'|') && isCharacterBoundary(rest, rest.size() - 1))
        rest.chop(1);
    QStringList cells;
    qsizetype start = 0;
    for (qsizetype i = 0; i < rest.size() && cells.size() != columns; ++i) {
        if (rest[i] == u'|' && isCharacterBoundary(rest, i) && isCharacterBoundary(rest, i + 1)) {
            cells.append(trimmedHorizontally(rest.sliced(start, i - start)).toString());
            start = i + 1;
        }
    }
    if (cells.size() != columns)
        cells.append(trimmedHorizontally(rest.sliced(start)).toString());
    return cells;
}

}  // namespace

// Whether more characters at the end of `line`, a paragraph's line still
// being written, leave the grammar's reading of it as it is: past its leading
// spaces, among its first characters, one that starts no marker, rule, row or
// fence and is no digit, with a few characters after it for the checks that
// look a character on.
bool settledLine(QStringView line)
{
    constexpr qsizetype kLookOn = 4;
    constexpr qsizetype kFirst = 32;
    if (line.isEmpty() || line.front() == u'|')
        return false;
    const qsizetype limit = std::min(line.size() - kLookOn, kFirst);
    for (qsizetype j = 0; j < limit; ++j) {
        const QChar c = line[j];
        if (c.isSpace() || c.isDigit() || c.isSurrogate() || c.isMark() || c.category() == QChar::Separator_Space ||
            QStringView(u"#>-*_.`|+=~:").contains(c))
            continue;
        return true;
    }
    return false;
}

// Where to go on reading an open block (continueFrom).
struct Resume {
    MarkdownBlock block;  // what it holds so far, without what is read from `at` on
    qsizetype at = 0;     // a line's start, or a place within the line `open.lastLine`
    OpenBlock open;       // the block's last line, read from `at` on
};

// The block grammar over `text` from `state`: each block to `take`, with the
// state after it and the end of what it depended on, numbered on from
// `first`. With `row`, a table's block comes before its body rows, which go
// to `row` one at a time with the cells each has. With `resume`, it first
// goes on reading that block. What the last block leaves open goes to `open`.
template <class Take>
void parseWith(QStringView text, ParseState state, Take &&take, const std::function<void(QStringList &&)> *row,
               qint64 first, Resume *resume = nullptr, OpenBlock *open = nullptr)
{
    const qsizetype size = text.size();
    qsizetype &offset = state.offset;
    qint64 position = first;
    // Called once `state` holds the state after the block. A block is open
    // when its reading ran out of text (not when its last line ended it).
    const auto emitBlock = [&](MarkdownBlock::Kind kind, QString content, qsizetype dependsUntil, OpenBlock left = {}) {
        if (open)
            *open = left;
        take(MarkdownBlock{position++, std::move(kind), std::move(content)}, state, dependsUntil);
    };
    const auto readCode = [&](MarkdownBlock::Code code, QString body, bool firstLine, qsizetype at) {
        OpenBlock left;
        qsizetype dependsUntil = size + 1;
        while (at <= size) {
            const Line bodyLine = lineAt(text, at);
            const QStringView b = lineText(text, bodyLine);
            at = bodyLine.next;
            if (startsWithMarker(b, kFence)) {
                dependsUntil = bodyLine.next;
                left = {};
                break;
            }
            left = {bodyLine.begin, body.size(), firstLine};
            if (!firstLine)
                body += u'\n';
            body += b;
            firstLine = false;
        }
        offset = at;
        emitBlock(std::move(code), std::move(body), dependsUntil, left);
    };
    const auto readRows = [&](MarkdownBlock::Table table, qsizetype at) {
        const qsizetype columns = table.headers.size();
        OpenBlock left;
        qsizetype dependsUntil = size + 1;
        while (at <= size) {
            const Line line = lineAt(text, at);
            const QStringView r = lineText(text, line);
            if (!startsWithMarker(r, u"|")) {
                dependsUntil = line.next;
                left = {};
                break;
            }
            if (row) {
                (*row)(rowCells(r, columns));
            } else {
                left = {line.begin, table.rows.size(), false};
                table.rows.append(MarkdownView::tableCells(r, columns));
            }
            at = line.next;
        }
        offset = at;
        if (!row)
            emitBlock(std::move(table), QString(), dependsUntil, left);
    };
    // `left`: the paragraph's last line so far, which goes on at `at` unless
    // `at` starts a line.
    const auto readParagraph = [&](QString paragraph, qsizetype at, OpenBlock left) {
        qsizetype dependsUntil = size + 1;
        while (at <= size) {
            const Line next = lineAt(text, at);
            const QStringView n = lineText(text, next);
            if (endsParagraph(n, state)) {
                dependsUntil = next.next;
                left = {};
                break;
            }
            left = {next.begin, paragraph.size(), false};
            paragraph += u' ';
            paragraph += n;
            at = next.next;
        }
        offset = at;
        emitBlock(MarkdownBlock::Paragraph{}, std::move(paragraph), dependsUntil, left);
    };

    if (resume) {
        MarkdownBlock &block = resume->block;
        position = block.position;
        if (auto *code = std::get_if<MarkdownBlock::Code>(&block.kind))
            readCode(std::move(*code), std::move(block.content), resume->open.firstLine, resume->at);
        else if (auto *table = std::get_if<MarkdownBlock::Table>(&block.kind))
            readRows(std::move(*table), resume->at);
        else
            readParagraph(std::move(block.content), resume->at, resume->open);
    }

    while (offset <= size) {
        const Line line = lineAt(text, offset);
        const QStringView s = lineText(text, line);

        if (startsWithMarker(s, kFence)) {
            const QStringView label = trimmedHorizontally(s.sliced(kFence.size()));
            MarkdownBlock::Code code;
            if (!label.isEmpty())
                code.lang = label.toString();
            readCode(std::move(code), QString(), true, line.next);
            continue;
        }

        if (const auto level = MarkdownView::headingLevel(s)) {
            offset = line.next;
            state.openLevels = 0;
            emitBlock(MarkdownBlock::Heading{*level}, trimmedHorizontally(s.sliced(*level)).toString(), line.next);
            continue;
        }

        const QStringView trimmed = trimmedHorizontally(s);
        if (isThematicBreak(trimmed)) {
            offset = line.next;
            state.openLevels = 0;
            emitBlock(MarkdownBlock::ThematicBreak{}, QString(), line.next);
            continue;
        }

        if (startsWithMarker(s, u"> ")) {
            offset = line.next;
            emitBlock(MarkdownBlock::Quote{}, s.sliced(2).toString(), line.next);
            continue;
        }

        if (const std::optional<ItemMarker> marker = itemMarker(s);
            marker && (marker->column == 0 || state.openLevels > 0)) {
            offset = line.next;
            const qsizetype depth = placeListItem(state, marker->column);
            qint64 &counter = state.levels[depth].counter;
            counter = marker->ordered ? counter + 1 : 0;
            emitBlock(MarkdownBlock::ListItem{marker->ordered, counter, depth}, s.sliced(marker->content).toString(),
                      line.next);
            continue;
        }

        if (startsWithMarker(s, u"|") && line.next <= size) {
            const Line separator = lineAt(text, line.next);
            QStringList headers;
            if (MarkdownView::isTableSeparator(lineText(text, separator)))
                headers = MarkdownView::tableCells(s);
            if (!headers.isEmpty() && headers.size() <= MarkdownView::kMaxTableColumns) {
                MarkdownBlock::Table table{std::move(headers), {}};
                if (row)
                    emitBlock(table, QString(), separator.next);
                readRows(std::move(table), separator.next);
                continue;
            }
        }

        if (trimmed.isEmpty()) {
            offset = line.next;
            resetCounters(state);
            continue;
        }

        readParagraph(s.toString(), line.next, OpenBlock{line.begin, 0, true});
    }
}

void parseFrom(QStringView text, ParseState state, QList<MarkdownBlock> &out, QList<BlockTrace> *traces,
               OpenBlock *open)
{
    if (open)
        *open = {};
    parseWith(
        text, state,
        [&](MarkdownBlock &&block, const ParseState &after, qsizetype dependsUntil) {
            out.append(std::move(block));
            if (traces)
                traces->append(BlockTrace{after, dependsUntil});
        },
        nullptr, out.size(), nullptr, open);
}

bool continueFrom(QStringView text, ParseState state, const OpenBlock &open, MarkdownBlock &&block, qsizetype shared,
                  QList<MarkdownBlock> &out, QList<BlockTrace> *traces, OpenBlock *openAfter)
{
    if (open.lastLine < 0 || open.lastLine > shared || shared > text.size())
        return false;
    Resume resume{std::move(block), open.lastLine, open};
    if (auto *table = std::get_if<MarkdownBlock::Table>(&resume.block.kind)) {
        table->rows.resize(open.kept);
    } else if (std::holds_alternative<MarkdownBlock::Paragraph>(resume.block.kind)) {
        // A line still being written goes on where the kept characters end,
        // once they tell how the line is read.
        const qsizetype joiner = open.firstLine ? 0 : 1;
        QString &content = resume.block.content;
        if (settledLine(text.sliced(open.lastLine, shared - open.lastLine)) &&
            content.size() >= open.kept + joiner + (shared - open.lastLine)) {
            content.truncate(open.kept + joiner + (shared - open.lastLine));
            const qsizetype feed = text.indexOf(u'\n', shared);
            qsizetype end = feed < 0 ? text.size() : feed;
            if (feed > open.lastLine && text[feed - 1] == u'\r')
                --end;
            if (end < shared)
                content.chop(shared - end);  // a carriage return, now before its line feed
            else
                content += text.sliced(shared, end - shared);
            resume.at = feed < 0 ? text.size() + 1 : feed + 1;
        } else if (open.firstLine) {
            return false;
        } else {
            content.truncate(open.kept);
            resume.open = {};
        }
    } else if (std::holds_alternative<MarkdownBlock::Code>(resume.block.kind)) {
        resume.block.content.truncate(open.kept);
    } else {
        return false;
    }
    parseWith(
        text, state,
        [&](MarkdownBlock &&made, const ParseState &after, qsizetype dependsUntil) {
            out.append(std::move(made));
            if (traces)
                traces->append(BlockTrace{after, dependsUntil});
        },
        nullptr, out.size(), &resume, openAfter);
    return true;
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

QList<MarkdownBlock> parseBlocks(QStringView text)
{
    QList<MarkdownBlock> blocks;
    markdown_detail::parseFrom(text, {}, blocks, nullptr);
    return blocks;
}

void forEachBlock(QStringView text, const std::function<void(MarkdownBlock &&)> &block,
                  const std::function<void(QStringList &&)> &row)
{
    markdown_detail::parseWith(
        text, {}, [&](MarkdownBlock &&made, const ParseState &, qsizetype) { block(std::move(made)); }, &row, 0);
}

std::optional<qint64> headingLevel(QStringView line)
{
    qsizetype count = 0;
    while (count < line.size() && line[count] == u'#')
        ++count;
    if (count < 1 || count > 6 || count >= line.size() || line[count] != u' ' || !isCharacterBoundary(line, count + 1))
        return std::nullopt;
    return count;
}

bool isFenceLine(QStringView line)
{
    return startsWithMarker(line, kFence);
}

bool isTableSeparator(QStringView line)
{
    const QStringView trimmed = trimmedHorizontally(line);
    if (!trimmed.startsWith(u'|'))
        return false;
    for (const QChar c : trimmed) {
        if (c != u'|' && c != u'-' && c != u':' && c != u' ')
            return false;
    }
    return trimmed.contains(u"---");
}

QStringList tableCells(QStringView line, qsizetype columns)
{
    QStringList cells = markdown_detail::rowCells(line, columns);
    while (cells.size() < columns)
        cells.append(QString());
    return cells;
}

}  // namespace MarkdownView
