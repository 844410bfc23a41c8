#pragma once

// A table on pages (a PDF, a printout): each page that holds rows of it
// starts with its header, a row is on one page (but one taller than a page),
// and no page is left blank.
//
// A table is written in pieces of at most kRowsPerPiece rows, each a table
// of its own, so that its cost follows its rows (Qt lays out a table whole
// each time a row joins it). Once the document has laid a piece out (a step
// of the writing, richwriter.h), the pager cuts it where its page ends: the
// rows that do not end on that page go, with the next rows of its table, in
// a piece at the top of the next page, under a one-row table of the header.
// A cut moves all that follows, so the pager cuts pieces in the order they
// were written, and stops at the first it writes: the rest are cut after the
// next step.
//
//     TablePager::Waiting waiting;
//     waiting = pager.write(cursor, table, std::move(waiting));
//     ... a step (the document laid out) ...
//     waiting = pager.cut(std::move(waiting));  // until it is empty

#include "exportparts.h"

#include <QList>
#include <QTextLength>

#include <memory>

class QTextCursor;
class QTextDocument;
class QTextTable;

namespace exportdoc {

class TablePager {
public:
    using Row = QList<Spans>;

    // A table as it goes on pages: its header cells, its rows, and its
    // columns' widths (fixed, in whole pixels of the page). A table too wide
    // for the page is several of these, a group of its columns each.
    struct Table {
        QList<Spans> header;
        QList<Row> rows;
        QList<QTextLength> widths;
    };

    // How a piece of a table begins.
    enum class Start {
        table,        // the table's first: the header is its first row
        follows,      // right under the piece before, on its page
        newPage,      // at the top of the next page, under a table of the header
        underHeader,  // under a table of the header, right under the piece before
    };

    // A piece written and not yet cut at its page, with what is left of its
    // table to write after it.
    struct Piece {
        QTextTable *table = nullptr;
        QTextTable *header = nullptr;  // the table of the header above it, if one was written for it
        Start start = Start::table;
        int page = 0;     // the page the piece before it ends on (but for Start::table)
        QList<Row> rows;  // its rows, but the header
        QList<Row> rest;  // the table's rows after it
        // The table's header and widths (shared by its pieces).
        std::shared_ptr<const Table> columns;
    };

    // The pieces written and not yet cut, in the document's order: what the
    // writer keeps between steps.
    using Waiting = QList<Piece>;

    explicit TablePager(QTextDocument &document);

    // Writes the table's first piece at `at` (left on the line after it) and
    // adds it to `waiting`, the rest of its rows with it.
    Waiting write(QTextCursor &at, Table table, Waiting waiting) const;

    // Cuts the pieces of `waiting`, laid out since they were written, at
    // their pages in order. What a piece leaves of its table goes in a piece
    // right after it; that piece and those after it have moved, so they are
    // left to the next step: the result is the pieces still to cut. A piece
    // that a page break took a page too far is moved back first
    // (pageBreakTooFar), and left to the next step with those after it.
    Waiting cut(Waiting waiting) const;

    // Whether a table of `waiting` has rows not yet written in any piece
    // (a piece's `rest`): the writer cuts again, and writes nothing else,
    // until none has, so that a table is whole before what follows it.
    static bool rowsToWrite(const Waiting &waiting);

private:
    struct Cut;
    Cut cutAtPage(const Piece &piece) const;
    bool pageBreakTooFar(const Piece &piece) const;
    Piece writePiece(QTextCursor &at, const std::shared_ptr<const Table> &table, QList<Row> rows, QList<Row> rest,
                     Start start, int page) const;

    QTextDocument &m_document;
};

// A piece of a table on pages has at most this many rows.
inline constexpr qsizetype kRowsPerPiece = 48;

}  // namespace exportdoc
