#include "markdownparser.h"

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

}  // namespace

namespace markdown_detail {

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
    // `state` is the state after the block before this one; blank lines
    // between the two restart the numbering, as reading them did.
    if (state.offset < open.lastLine && trimmedHorizontally(lineText(text, lineAt(text, state.offset))).isEmpty())
        resetCounters(state);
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
