#pragma once

// The parts of an export (exportwalk.h) written into a QTextDocument at a
// cursor, with the looks of exportstyle.h as text formats: the document that
// is painted into the PDF and onto the printer, and the clipboard's rich text.
// A row's missing cells are one merged cell, and a long table is written in
// pieces of a few dozen rows, so the document's cost follows the text.
//
//     QTextCursor cursor(&document);
//     RichWriter writer(cursor);
//     exportdoc::walkMessage(writer, message, locale);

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
    // Between the steps of a long message (a piece of a table, a run of
    // paragraphs) the writer calls `step`, if given: the document may take
    // in what is written so far (end its change and lay it out); false stops
    // the writing, and all that follows is left out.
    using Step = std::function<bool()>;

    // Writes at `cursor`, which must be at the end of its document.
    explicit RichWriter(QTextCursor &cursor, Step step = {});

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

    // A step said to stop: nothing more is written.
    bool stopped() const { return m_stopped; }

private:
    void item(const Spans &spans);
    void writePiece(bool last);
    QTextTable *insertPiece(bool headed, bool newPage);
    void cutAtPage();
    QList<QTextLength> pieceWidths() const;
    void wrote(qsizetype characters);
    void endStep();

    QTextCursor &m_cursor;
    Step m_step;
    bool m_stopped = false;
    qsizetype m_written = 0;  // characters since the last step
    // The text list of each open list, by its depth: none before its first
    // item, or once it is numbered in text.
    QList<QTextList *> m_textLists;
    OpenList m_item;              // the open item's list
    QList<Spans> m_header;        // the open table's
    QList<QList<Spans>> m_rows;   // its rows not yet written
    int m_pieces = 0;             // its pieces written
    QList<QTextLength> m_widths;  // its columns', when it is in pieces
    // On pages, its last piece written, till it is laid out and cut at
    // the page it runs over.
    struct Placed {
        QTextTable *table = nullptr;
        QList<QList<Spans>> rows;  // its rows, but the header
        bool headed = false;       // it has the header row first
        bool newPage = false;      // it begins a page, under the header
    };
    Placed m_placed;
    // Whether the next piece goes under the header row: the rows a page
    // left of the piece before, on the next page, or at the end of the
    // piece before that runs into it.
    enum class HeadNext { no, here, onNewPage };
    HeadNext m_headNext = HeadNext::no;
};

// Less than a line, more than the layout's rounding: what a page's edges
// leave out when it is drawn.
inline constexpr qreal kPageEdge = 1.0 / 16;

// How far apart the layout puts the pages of a document laid out on pages
// `pageHeight` high: whole 1/64 pixels.
qreal pageStride(qreal pageHeight);

// The page a line of such a document starts on; a line moved to a page
// starts right at its top.
int pageOf(qreal top, qreal pageHeight);

// Marks a paragraph that is kept on the page of the next one (a speaker line
// or a heading): the pages keep it there (conversationdocument.h).
inline constexpr int kKeepWithNextProperty = QTextFormat::UserProperty + 1;

}  // namespace exportdoc
