#pragma once

#include "markdownblock.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <functional>
#include <optional>

// The markdown dialect of the service's answers: a small, line-oriented
// grammar (one pass, first matching rule wins). The only nesting is that of
// list items: an indented item under an open list nests by its indentation.
// Every function is pure and may run on any thread.
namespace MarkdownView {

// Whether a text is whole or still streaming in: while it streams, a section
// whose closing tag has not come yet, and a tag still being written at the
// end, are held back.
enum class TextState { Complete, Streaming };
inline TextState textState(bool streaming)
{
    return streaming ? TextState::Streaming : TextState::Complete;
}

// The text a reader sees, before its blocks are read: tags are read outside
// code (fenced blocks, and code spans that close on their line, are left
// exactly as written) and
//  - a formatting tag of HTML's inline elements (<b>, <u>, <sup>, <span
//    class="x">, </em> …, any case, with or without attributes) goes and its
//    words stay;
//  - a tagged section "<name>…</name>" of any other lower-case name, without
//    attributes, goes whole, over several lines too, up to the first closing
//    tag of its name (the service's own notes, such as <thinking>);
//  - while the text streams, a section still open at the start of a line, or
//    on the last line, hides what follows it, and so does a tag still being
//    written at the very end; once complete, an unclosed tag stays as text;
//  - other tags (upper-case or with attributes, stray closing tags) stay.
// Then whitespace and line breaks are trimmed at both ends.
QString preprocess(QStringView raw, TextState state = TextState::Complete);

// Whether `name` is an inline element of HTML whose words belong to the text
// (b, i, u, em, strong, sup, sub, s, del, ins, mark, small, span …), in any case.
bool isFormattingTag(QStringView name);

// The blocks of a preprocessed text, in document order. Never fails.
QList<MarkdownBlock> parseBlocks(QStringView text);

// The same blocks one at a time, in order, to `block`, but for a table's body
// rows: its block comes with its header and no rows, and each row follows it
// to `row` with the cells the row has (at most the header's number; the rest
// are empty). A walk over a long text holds one block or one row at a time.
void forEachBlock(QStringView text, const std::function<void(MarkdownBlock &&)> &block,
                  const std::function<void(QStringList &&)> &row);

// 1 to 6 for "# " … "###### ", otherwise none.
std::optional<qint64> headingLevel(QStringView line);

// Whether the line opens or closes a fenced code block: it begins with "```"
// (the fence may be longer, a label may follow).
bool isFenceLine(QStringView line);

// Whether the line is a table separator row such as "| --- | :-: |".
bool isTableSeparator(QStringView line);

// The cells of one table line, trimmed, empty ones included. With `columns`,
// exactly that many, as a body row has its header's number: cells past them
// are dropped, missing ones are empty.
QStringList tableCells(QStringView line, qsizetype columns = -1);

// A table has at most this many columns: a header row with more cells starts
// no table, and its lines stay text (every body row has the header's width, so
// a wider header would make the table grow with its width times its rows).
inline constexpr qsizetype kMaxTableColumns = 64;

}  // namespace MarkdownView

// Building blocks shared with MarkdownStreamParser, which re-runs only the
// tail of a growing text.
namespace markdown_detail {

// Items nested deeper than this many levels stay at the deepest level.
inline constexpr qsizetype kMaxListDepth = 8;

// One open level of a list: the column of its last item's marker and its
// numbering counter.
struct ListLevel {
    qsizetype column = 0;
    qint64 counter = 0;
};

// Where the block grammar stands between two blocks.
struct ParseState {
    qsizetype offset = 0;  // start of the next line to read
    std::array<ListLevel, kMaxListDepth> levels{};
    qsizetype openLevels = 0;  // levels[0, openLevels) are open; none before the first item
};

// What one emitted block depended on: the state after it, and the end of the
// last line any rule looked at (one past its line feed; text size + 1 when that
// line ran to the end of the text, so that it is never taken as final).
struct BlockTrace {
    ParseState after;
    qsizetype dependsUntil = 0;
};

// The last block of a parse when the text ended while the grammar was still
// reading it (a paragraph, a table's rows, fenced code): where its last line
// starts, so that a longer text goes on reading it from there rather than
// from its first line. None (lastLine < 0) when the last block is closed, or
// when what it is still hangs on its last line (a table's separator).
struct OpenBlock {
    qsizetype lastLine = -1;  // where the last line read into the block starts
    qsizetype kept = 0;       // the block without that line: its content's size, or a table's rows
    bool firstLine = false;   // that line is the block's first (a paragraph's)
};

// Runs the block grammar over `text` from `state`, appending blocks (numbered
// on from out.size()) and, when asked, one trace per block and what the last
// block left open.
void parseFrom(QStringView text, ParseState state, QList<MarkdownBlock> &out, QList<BlockTrace> *traces,
               OpenBlock *open = nullptr);

// Goes on reading `block`, the open block of an earlier parse (`open`), in a
// longer `text` that keeps the earlier one's first `shared` characters, from
// `state`, the state at the block's start; then parses on as parseFrom does.
// Returns false, having done nothing, when the block must be read again from
// its start (its last line was not among the characters kept).
bool continueFrom(QStringView text, ParseState state, const OpenBlock &open, MarkdownBlock &&block, qsizetype shared,
                  QList<MarkdownBlock> &out, QList<BlockTrace> *traces, OpenBlock *openAfter);

// Where the tag scan stands: at a line start, or at a section's opening tag.
// Resuming from a saved state gives the same output as scanning on.
struct TagScanState {
    qsizetype raw = 0;        // the next raw character to read
    qsizetype out = 0;        // the size of the output there
    bool inFence = false;     // inside a fenced code block
    bool blankSoFar = true;   // the output holds only whitespace: the trimmed text starts later
    bool afterBreak = false;  // the output's last character is a line feed
    // One past the last raw character a decision before here looked at (one
    // past the text's end when a decision ran out of text): a longer text
    // decides everything before here alike when its old part reaches this far.
    // A section still open is not counted: TagScanRecord::unclosed tells it.
    qsizetype lookedTo = 0;
};

// A section's opening tag with no closing tag in the text scanned so far, and
// the scan's state at its "<".
struct OpenTag {
    TagScanState at;
    QString name;
};

// What a scan met that a longer text may decide otherwise.
struct TagScanRecord {
    // Where a longer text's scan may resume, in order: each raw line start
    // reached outside a section, and points along a long line, so that a line
    // streamed in pieces is not read again from its start at each piece.
    QList<TagScanState> resumePoints;
    QList<OpenTag> unclosed;  // sections still open, kept as text or hiding the rest
    // The first run of backticks on the text's last line with no closing run
    // after it there: a backtick more on that line may close it.
    std::optional<TagScanState> openRun;
    bool hiddenForGood = false;  // streaming: the rest is held back by a section opened at a
                                 // line start, and only its closing tag can show more
};

// Copies raw[from.raw…] into `out` (truncated to from.out first) by the rule of
// MarkdownView::preprocess, without its trimming. Records what it met when
// `record` is given.
void stripTags(QStringView raw, TagScanState from, QString &out, MarkdownView::TextState state, TagScanRecord *record);

// Whether a character is a lower-case tag name's first or following character.
inline bool isTagNameStart(QChar c)
{
    return c >= u'a' && c <= u'z';
}
inline bool isTagNameChar(QChar c)
{
    return isTagNameStart(c) || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-';
}

bool isWhitespaceOrLineBreak(QChar c);  // what the preprocessing trims

}  // namespace markdown_detail
