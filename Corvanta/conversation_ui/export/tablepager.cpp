#include "tablepager.h"

#include "pagegeometry.h"
#include "richtext.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>

namespace exportdoc {

namespace {

// Where the text of a row of a table ends: the foot of its lowest cell's last
// paragraph.
qreal textBottom(QAbstractTextDocumentLayout *layout, QTextTable *table, int row)
{
    qreal bottom = 0;
    for (int c = 0; c < table->columns();) {
        const QTextTableCell cell = table->cellAt(row, c);
        bottom = std::max(bottom, layout->blockBoundingRect(cell.lastCursorPosition().block()).bottom());
        c += std::max(1, cell.columnSpan());
    }
    return bottom;
}

// Where the last line of a row of a table starts.
qreal lastLineTop(QAbstractTextDocumentLayout *layout, QTextTable *table, int row)
{
    qreal top = 0;
    for (int c = 0; c < table->columns();) {
        const QTextTableCell cell = table->cellAt(row, c);
        const QTextBlock last = cell.lastCursorPosition().block();
        const QTextLayout *lines = last.layout();
        qreal lineTop = layout->blockBoundingRect(last).top();
        if (lines && lines->lineCount() > 0)
            lineTop += lines->lineAt(lines->lineCount() - 1).y();
        top = std::max(top, lineTop);
        c += std::max(1, cell.columnSpan());
    }
    return top;
}

}  // namespace

// What a cut leaves: the rows that go to the next piece, how it begins, and
// the page the cut piece ends on.
struct TablePager::Cut {
    QList<Row> left;
    Start next = Start::follows;
    int page = 0;
    // Nothing cut: the paragraphs kept with the table (a heading, a speaker
    // line) were moved to the next page, and the piece with them, to be laid
    // out again and cut then.
    bool moved = false;
};

TablePager::TablePager(QTextDocument &document) : m_document(document) {}

bool TablePager::rowsToWrite(const Waiting &waiting)
{
    return std::any_of(waiting.begin(), waiting.end(), [](const Piece &piece) { return !piece.rest.isEmpty(); });
}

TablePager::Waiting TablePager::write(QTextCursor &at, Table table, Waiting waiting) const
{
    QList<Row> rows = std::move(table.rows);
    table.rows.clear();
    const auto columns = std::make_shared<const Table>(std::move(table));
    const qsizetype first = std::min(kRowsPerPiece, rows.size());
    waiting.append(writePiece(at, columns, rows.first(first), rows.sliced(first), Start::table, 0));
    return waiting;
}

TablePager::Waiting TablePager::cut(Waiting waiting) const
{
    for (qsizetype i = 0; i < waiting.size(); ++i) {
        const Piece &piece = waiting.at(i);
        if (pageBreakTooFar(piece))
            return waiting.sliced(i);
        // The line after it, where what it leaves goes (kept before the cut,
        // which may take the piece out).
        QTextCursor after(&m_document);
        after.setPosition(piece.table->lastPosition() + 1);
        Cut cut = cutAtPage(piece);
        if (cut.moved)
            return waiting.sliced(i);
        if (cut.left.isEmpty() && piece.rest.isEmpty())
            continue;
        QList<Row> rows = std::move(cut.left);
        const qsizetype more = std::min(kRowsPerPiece - rows.size(), piece.rest.size());
        rows.append(piece.rest.first(more));
        Waiting later = waiting.sliced(i + 1);
        later.prepend(writePiece(after, piece.columns, std::move(rows), piece.rest.sliced(more), cut.next, cut.page));
        return later;
    }
    return {};
}

// A piece that starts the page after the one its table's piece before ends
// on has a page break before it, which may take it a page further (leaving
// that page blank): where the layout takes the line after the piece before
// (of no height, as the page break's) to run over its page's end, the page
// break starts the page after next. There the page break goes, and the
// piece, right under the piece before, goes to the next page with its first
// row: the piece is laid out again before it is cut. Whether it was so.
bool TablePager::pageBreakTooFar(const Piece &piece) const
{
    if (piece.start != Start::newPage)
        return false;
    const qreal top = m_document.documentLayout()->frameBoundingRect(piece.header).top();
    if (pageOf(top, m_document.pageSize().height()) <= piece.page + 1)
        return false;
    QTextCursor line(&m_document);
    line.setPosition(piece.header->firstPosition() - 1);
    QTextBlockFormat format = line.blockFormat();
    if (!(format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore))
        return false;
    format.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
    line.setBlockFormat(format);
    return true;
}

// A piece of rows written at `at`, beginning as `start` says: under a table of
// the header when it begins a page's part of the table, with the header as
// its first row when it begins the table.
TablePager::Piece TablePager::writePiece(QTextCursor &at, const std::shared_ptr<const Table> &table, QList<Row> rows,
                                         QList<Row> rest, Start start, int page) const
{
    Piece piece{.start = start, .page = page, .rows = std::move(rows), .rest = std::move(rest), .columns = table};
    const QList<Row> none;
    TableLead lead = start == Start::table     ? TableLead::paragraph
                     : start == Start::newPage ? TableLead::newPage
                                               : TableLead::flush;
    if (start == Start::newPage || start == Start::underHeader) {
        piece.header = insertTable(at, {&table->header, &none, table->widths}, lead);
        lead = TableLead::flush;
    }
    piece.table = insertTable(at, {start == Start::table ? &table->header : nullptr, &piece.rows, table->widths}, lead);
    return piece;
}

// A piece laid out keeps the rows that end on its page: the page of the piece
// before when it follows it, else the one it starts on. The rest go to the
// next piece, at the top of the next page under the header (or all of them,
// and the piece with them, when not one fits there). A row ends on a page when
// its foot (its text's, then its padding and border) is above the page's end,
// so the piece ends on its page and the next page break starts the next one:
// where a piece ran over the end of the page, a page break would start the
// page after next. A piece that starts a page keeps its first row, which is
// taller than a page.
TablePager::Cut TablePager::cutAtPage(const Piece &piece) const
{
    QAbstractTextDocumentLayout *layout = m_document.documentLayout();
    const qreal pageHeight = m_document.pageSize().height();
    QTextTable *table = piece.table;
    const int headerRows = piece.start == Start::table ? 1 : 0;
    const int count = table->rows();
    const qreal top = layout->frameBoundingRect(piece.header ? piece.header : table).top();
    const int page = piece.start == Start::follows ? piece.page : pageOf(top, pageHeight);
    Cut whole;  // the piece is whole on its page
    whole.page = page;
    if (count <= headerRows)
        return whole;
    // How far below its text a row ends (its padding and border), as the
    // last row does, and one border more: the layout takes a table to end a
    // border's width below the foot of the frame it gives (a table given to
    // end 0.7 px above a page's end had what follows put two pages on).
    const qreal below =
        layout->frameBoundingRect(table).bottom() - textBottom(layout, table, count - 1) + style::kTableBorder;
    const bool startsPage = top - pageStride(pageHeight) * page <= below + kPageEdge;
    int kept = 0;
    while (kept < count && pageOf(textBottom(layout, table, kept) + below, pageHeight) == page)
        ++kept;
    if (kept == count)
        return whole;
    if (kept <= headerRows) {
        if (!startsPage) {
            // The table's first piece goes to the next page whole: a heading
            // or a speaker line above it (past the paragraph it is led by)
            // goes with it, rather than end this page.
            if (piece.start == Start::table) {
                const QTextBlock lead = m_document.findBlock(table->firstPosition() - 1);
                const QTextBlock above = lead.previous();
                if (above.isValid() && above.blockFormat().boolProperty(kKeepWithNextProperty) &&
                    startPageWithKept(m_document, above))
                    return {.left = {}, .next = Start::follows, .page = page, .moved = true};
            }
            table->removeRows(0, count);
            if (piece.header)
                piece.header->removeRows(0, 1);
            return {.left = piece.rows, .next = Start::newPage, .page = page};
        }
        kept = headerRows + 1;
    }
    // Where the piece ends once cut, and the page its last text is on: a row
    // taller than a page may end just over a page's end, and a page break
    // after it would leave that page blank, so the next piece follows it.
    const qreal end = textBottom(layout, table, kept - 1) + below;
    const int lastPage = pageOf(lastLineTop(layout, table, kept - 1), pageHeight);
    const int endPage = pageOf(end, pageHeight);
    table->removeRows(kept, count - kept);
    return {.left = piece.rows.sliced(kept - headerRows),
            .next = endPage == lastPage ? Start::newPage : Start::underHeader,
            .page = endPage};
}

}  // namespace exportdoc
