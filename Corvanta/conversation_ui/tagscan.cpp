#include "tagscan.h"

#include "markdownparser.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <string_view>

namespace {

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

ScriptRun scriptRun(QStringView raw, qsizetype from, qsizetype lineEnd, QStringView name)
{
    constexpr qsizetype kMaxScript = 16;
    const bool raised = name.compare(u"sup", Qt::CaseInsensitive) == 0;
    if (!raised && name.compare(u"sub", Qt::CaseInsensitive) != 0)
        return {};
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
        const bool fence = MarkdownView::isFenceLine(raw.sliced(start, lineEnd - start));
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
            if (record)
                record->lineStarts.append(here());
            if (i == n)
                break;
            if (takeCodeLine())
                continue;
        }
        while (i < lineEnd) {
            while (i < lineEnd && raw[i] != u'<' && raw[i] != u'`' && raw[i] != u'\\')
                ++i;
            if (i >= lineEnd)
                break;
            if (raw[i] == u'\\') {
                i += (i + 1 < lineEnd && isAsciiPunctuation(raw[i + 1])) ? 2 : 1;
                continue;
            }
            if (raw[i] == u'`') {
                qsizetype after = i;
                while (after < lineEnd && raw[after] == u'`')
                    ++after;
                const qsizetype close = runs.next(raw, after, lineEnd, after - i);
                i = close >= 0 ? close + (after - i) : after;
                continue;
            }
            const TagRead tag = readTag(raw, i, lineEnd);
            if (tag.kind == TagRead::Unfinished) {
                if (!streaming) {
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
            qsizetype resume = -1;
            if (MarkdownView::isFormattingTag(name)) {
                resume = tag.end;
                if (tag.kind == TagRead::Opening) {
                    if (const ScriptRun script = scriptRun(raw, tag.end, lineEnd, name); script.end >= 0) {
                        flush(i);
                        out.append(script.text);
                        s.blankSoFar = s.afterBreak = false;
                        i = copied = script.end;
                        continue;
                    }
                }
            } else if (tag.kind == TagRead::Opening && tag.plain && isSectionName(name)) {
                const qsizetype close = closings.next(name, tag.end);
                if (close >= 0) {
                    resume = close + name.size() + 3;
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
