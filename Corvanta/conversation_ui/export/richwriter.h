#pragma once

// The parts of an export (exportwalk.h) written into a QTextDocument at a
// cursor, with the looks of exportstyle.h as text formats: the document that
// is painted into the PDF and onto the printer.
// A row's missing cells are one merged cell.
//
// Tables are written as the writer's Paging says:
//   - Paging::none (a document not laid out on pages): a table is one table,
//     its columns as wide as its cells make them.
//   - Paging::pages (a PDF, a printout; the document laid out on pages by
//     setPages()): a table is written in pieces of at most 48 rows, each a
//     table of its own, so that its cost follows its rows. Its columns are at
//     least as wide as their longest word where the page's width allows; a
//     table whose words do not fit side by side on the page is written as
//     groups of columns, one table after another, each with the first column
//     again. Each piece is laid out (the step does it) and cut where its page
//     ends: the rows that do not end on that page go to the next page under
//     a one-row table of the header (a table of one piece after the next
//     step, which comes soon after it). So every page of a table starts with
//     its header, a row is on one page (but one taller than a page), and no
//     page is left blank.
//
//     QTextCursor cursor(&document);
//     RichWriter writer(cursor);  // or (cursor, RichWriter::Paging::pages, step)
//     exportdoc::walkMessage(writer, message, locale);
//     writer.finish();

#include "exportparts.h"

#include <QList>
#include <QTextFormat>

#include <functional>

class QTextCursor;
class QTextList;
class QTextTable;

namespace exportdoc {

class RichWriter {
public:
    enum class Paging { none, pages };

    // Between the steps of a long message (a piece of a table, a run of
    // paragraphs) the writer calls `step`, if given: the document takes in
    // what is written so far (ends its change, which lays it out on its
    // pages); false stops the writing, and all that follows is left out.
    // With Paging::pages a step must be given: a piece of a table is cut at
    // its page once it is laid out.
    using Step = std::function<bool()>;

    // Writes at `cursor`, which must be at the end of its document.
    explicit RichWriter(QTextCursor &cursor, Paging paging = Paging::none, Step step = {});

    // The parts (exportwalk.h's AnswerWriter).
    void paragraph(Para kind, int level, const Spans &spans);
    void openList(OpenLists lists);
    void closeList(OpenLists lists);
    void openItem(OpenLists lists);
    void closeItem(OpenLists) {}
    void openTable(const QList<Spans> &header);
    void tableRow(const QList<Spans> &cells, qsizetype missing);
    void closeTable();
    void rule();

    // On pages, cuts the tables of one piece written since the last step at
    // their pages (a step, if there are any): call it once all is written.
    void finish();

    // A step said to stop: nothing more is written.
    bool stopped() const { return m_stopped; }

private:
    using Row = QList<Spans>;
    // Some of the open table's columns (all, or one group of them), as
    // written on pages: which, and their widths (percentages of the page's).
    struct Columns {
        QList<qsizetype> indexes;
        QList<Spans> header;  // their header cells
        QList<QTextLength> widths;
    };
    // How a piece of a table begins.
    enum class Start {
        table,        // the table's (or a group's) first: the header is its first row
        follows,      // right under the piece before, on its page
        newPage,      // at the top of the next page, under a table of the header
        underHeader,  // under a table of the header, right after the piece before
    };
    // A piece written, as it stands in the document.
    struct Piece {
        QTextTable *table = nullptr;
        QTextTable *header = nullptr;  // the table of the header above it, if one was written for it
        bool headerRow = false;        // its first row is the header
    };
    // The rows a page cut leaves, and how the piece they go in begins.
    struct Left {
        QList<Row> rows;
        Start next = Start::follows;
        qreal height = 0;  // theirs in the piece, with its header row's, as laid out there
    };

    void item(const Spans &spans);
    void writeOnPages(const Columns &columns);
    void writeRows(QTextCursor &at, const Columns &columns, QList<Row> rows, Start start, int page);
    bool placeWritten();
    Piece insertPieces(QTextCursor &at, const Columns &columns, const QList<Row> &rows, Start start);
    Left cutAtPage(const Piece &piece, const QList<Row> &rows, Start start, int &page);
    QTextTable *insertPiece(QTextCursor &at, const QList<Spans> *header, const QList<Row> &rows,
                            const QList<QTextLength> &widths, Start start);
    QList<Columns> columnGroups();
    void wrote(qsizetype characters);
    void endStep();

    QTextCursor &m_cursor;
    Paging m_paging;
    Step m_step;
    bool m_stopped = false;
    qsizetype m_written = 0;  // characters since the last step
    // The text list of each open list, by its depth: none before its first
    // item, or once it is numbered in text.
    QList<QTextList *> m_textLists;
    OpenList m_item;  // the open item's list
    // The open table, written whole when it closes.
    QList<Spans> m_header;
    QList<Row> m_rows;
    // On pages, the tables of one piece written since the last step, cut at
    // their pages after the next (placeWritten).
    struct Unplaced {
        Piece piece;
        QList<Row> rows;
        Columns columns;
    };
    QList<Unplaced> m_unplaced;
};

// The layout puts every line, cell and page at whole 1/64 pixels (Qt's
// fixed point), and a position read back from it (a sum of lines, margins
// and rounded page heights) may be off from a page's edge by a few of those.
// So a line that starts less than this above a page's top is on that page,
// an edge that ends less than this above a page's end runs past it, and a
// page drawn leaves this much out at each edge: less than a line, more than
// the rounding.
inline constexpr qreal kPageEdge = 1.0 / 16;

// How far apart the layout puts the pages of a document laid out on pages
// `pageHeight` high: whole 1/64 pixels.
qreal pageStride(qreal pageHeight);

// The page a line of such a document starts on (kPageEdge: a line moved to a
// page starts right at its top), or the page past which an edge at `y`
// runs, so an edge at a page's very end is on the next.
int pageOf(qreal y, qreal pageHeight);

// Marks a paragraph that is kept on the page of the next one (a speaker line
// or a heading): the pages keep it there (conversationdocument.h).
inline constexpr int kKeepWithNextProperty = QTextFormat::UserProperty + 1;

// Marks the first paragraph of a document that goes on from where another
// ends on its pages (conversationdocument.h's PageChain): an empty line as
// high as what the other fills of its last page. Nothing is written in it.
inline constexpr int kGoesOnProperty = QTextFormat::UserProperty + 2;

}  // namespace exportdoc
