#pragma once

#include "markdownblock.h"
#include "tagscan.h"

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

}  // namespace markdown_detail
