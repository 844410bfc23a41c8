#pragma once

// Where the layout of a QTextDocument laid out on pages (a page size set)
// puts its pages: what the table's pager cuts at and the pages are drawn by.

#include <QtGlobal>

class QTextDocument;

namespace exportdoc {

// The layout puts every line, cell and page at whole units of 1/64 pixel
// (Qt's fixed point, QFixed), rounding down.
inline constexpr qreal kLayoutUnit = 1.0 / 64;

// A position read back from the layout (a sum of lines, margins and rounded
// page heights) may be off from a page's edge by a few units.
// So a line that starts less than this above a page's top is on that page,
// an edge that ends less than this above a page's end runs past it, and a
// page drawn leaves this much out at each edge: less than a line, more than
// the rounding.
inline constexpr qreal kPageEdge = 4 * kLayoutUnit;

// How far apart the layout puts the pages of a document laid out on pages
// `pageHeight` high: whole units, rounded down.
qreal pageStride(qreal pageHeight);

// Where the layout puts page `index`'s top.
qreal pageTop(qreal pageHeight, int index);

// The page a line of such a document starts on (kPageEdge: a line moved to a
// page starts right at its top), or the page past which an edge at `y`
// runs, so an edge at a page's very end is on the next.
int pageOf(qreal y, qreal pageHeight);

// What the layout of `document` makes of a length set in a format (a line
// height, a margin, a table's fixed column width, a cell's padding): it
// scales it by its device's dots per inch against the screen's, which is 96
// but where the screen says otherwise.
qreal layoutScale(const QTextDocument &document);

}  // namespace exportdoc
