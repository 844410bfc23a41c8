#pragma once

// The export's looks (exportstyle.h) as the rich document's text formats, and
// the paragraphs and tables written with them: what the rich writer
// (richwriter.h) and the table's pager (tablepager.h) both write.

#include "exportparts.h"
#include "exportstyle.h"

#include <QList>
#include <QStringView>
#include <QTextFormat>

class QTextBlock;
class QTextCursor;
class QTextDocument;
class QTextTable;

namespace exportdoc {

// Marks a paragraph that is kept on the page of the next one (a speaker line
// or a heading): the pages keep it there (conversationdocument.h).
inline constexpr int kKeepWithNextProperty = QTextFormat::UserProperty + 1;

// Starts the next page with `kept`, a paragraph kept with the next one, and
// with the paragraphs kept with it above it (a speaker line above a
// heading): a page break before the first of them, and all after it laid out
// again (Qt's own update of a changed block only shifts what follows,
// leaving it broken into pages where it was). False, and nothing changed,
// where nothing stands above them on their page (they begin the document,
// or a page already), where a page break would leave a page blank.
bool startPageWithKept(QTextDocument &document, QTextBlock kept);

// Marks the first paragraph of a document that goes on from where another
// ends on its pages (conversationdocument.h's PageChain): an empty line as
// high as what the other fills of its last page. Nothing is written in it.
inline constexpr int kGoesOnProperty = QTextFormat::UserProperty + 2;

// The formats of a kind of paragraph's text and of the paragraph.
QTextCharFormat charFormat(const style::Block &look);
QTextBlockFormat blockFormat(const style::Block &look);
// The format of a run: its paragraph's, changed by each of its styles.
QTextCharFormat spanFormat(const QTextCharFormat &base, const Span &span);
// A run's text as it goes in a paragraph: its line breaks stay line breaks,
// not new paragraphs.
QString inBlock(QStringView text);
// Inserts the runs at the cursor.
void insertSpans(QTextCursor &cursor, const Spans &spans, const QTextCharFormat &base);

// Starts a new paragraph at the end, or takes the document's first one while
// it is empty (but the line a document going on from another starts with).
void startBlock(QTextCursor &cursor, const QTextBlockFormat &block, const QTextCharFormat &chars);

// Marks the paragraph at the cursor as a line of no height (and no text), so
// that what follows it is right under what is before it. A QTextDocument
// has no empty paragraph of no height: its text is set this small (points),
// which its line height of 0 then hides.
inline constexpr qreal kHiddenLinePointSize = 0.5;
void setHiddenLine(QTextCursor &cursor, const QTextBlockFormat &format, const QTextCharFormat &chars);

// What stands between a table and what is before it.
enum class TableLead {
    paragraph,  // a paragraph of the body's look
    flush,      // a hidden line: the table is right under what is before
    newPage,    // a hidden line at the top of the next page
};

// A table's cells: its header row, if any, then its rows, at their widths
// (of one unit: the pager's are fixed, in the layout's pixels; none: as Qt
// makes them). Without the header, a
// table has the columns its rows fill and one for the rest, as wide as the
// columns it stands for, so that a row of one cell under a wide header costs
// one cell and the rest, not the header's width. A row's missing cells are
// one cell that spans them.
struct TableCells {
    const QList<Spans> *header = nullptr;
    const QList<QList<Spans>> *rows = nullptr;
    QList<QTextLength> widths;
};

// Inserts the table at `at` in one change (cell by cell, Qt would take in
// each cell's text as a change of its own), and leaves `at` on the line after
// it.
QTextTable *insertTable(QTextCursor &at, const TableCells &cells, TableLead lead);

}  // namespace exportdoc
