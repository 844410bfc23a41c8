#pragma once

#include "markdownblock.h"

#include <QList>

// Which blocks of a new parse continue which blocks of the one before, so
// that a block that stays keeps its row, its view and its measured height when
// a final text puts blocks above it, takes some away or changes some.
namespace blockmatch {

// Alike in kind and text: the block stays as it was (its place in the parse
// may differ).
bool sameBlock(const MarkdownBlock &a, const MarkdownBlock &b);

// More insertions and removals than this between two lists of blocks, and
// they are matched by place instead (a final text that rewrites most of an
// answer). The walk keeps a row of 2 · min(n + m, bound) + 3 places for each
// edit it takes, so the bound sets what a match can cost. Measured on this
// machine (best of 7, under load), an answer of 2,000 blocks with 200 edits
// matches in 1.2 ms, well within a frame; without the bound the same
// answer took 130 ms at 200 edits and 370 ms at 1,000. A final text with more
// than 200 blocks inserted or removed is a rewrite, whose rows by place are
// as good as any.
inline constexpr qsizetype kMostEdits = 200;

// For each block of `now`, the block of `old` it continues, or -1 for a new
// block. The blocks before `first` are the same ones in both. Then: the blocks
// alike in kind and text, as many as there are in order; between two of
// those, blocks of the same kind in order (a block that grew or changed);
// past kMostEdits at either step, blocks by place.
QList<qsizetype> matchBlocks(const QList<MarkdownBlock> &old, const QList<MarkdownBlock> &now, qsizetype first = 0);

}  // namespace blockmatch
