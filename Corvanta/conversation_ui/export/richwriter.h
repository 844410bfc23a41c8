#pragma once

// The parts of an export (exportwalk.h) written into a QTextDocument at a
// cursor, with the looks of exportstyle.h as text formats: the document that
// is painted into the PDF and onto the printer.
// A row's missing cells are one merged cell.
//
// Tables are written as the writer is made:
//   - not on pages (a document not laid out on pages): a table is one table,
//     its columns as wide as its cells make them;
//   - on pages (a PDF, a printout; the document laid out on pages by
//     setPages()): its columns are at least as wide as their longest word
//     where the page's width allows; a table whose words do not fit side by
//     side on the page is written as groups of columns, one table after
//     another, each with the first column again. Each goes to the table's
//     pager (tablepager.h), which cuts it at its pages after the steps.
//
//     QTextCursor cursor(&document);
//     RichWriter writer(cursor);  // or RichWriter(cursor, RichWriter::onPages, step)
//     exportdoc::walkMessage(writer, message, locale);
//     writer.finish();

#include "exportparts.h"
#include "tablepager.h"

#include <QList>

#include <functional>
#include <optional>

class QTextCursor;
class QTextList;
class QTextTable;

namespace exportdoc {

class RichWriter {
public:
    // Between the steps of a long message (a piece of a table, a run of
    // paragraphs) the writer calls `step`, if given: the document takes in
    // what is written so far (ends its change, which lays it out on its
    // pages); false stops the writing, and all that follows is left out.
    // On pages, the tables written are cut at their pages after each step;
    // with no step, the document must take in each change as it is made (no
    // edit block open).
    using Step = std::function<bool()>;

    enum OnPages { onPages };

    // Writes at `cursor`, which must be at the end of its document.
    explicit RichWriter(QTextCursor &cursor, Step step = {});
    RichWriter(QTextCursor &cursor, OnPages, Step step);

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

    // On pages, takes steps until every table written is cut at its pages:
    // call it once all is written.
    void finish();

    // A step said to stop: nothing more is written.
    bool stopped() const { return m_stopped; }

    // On pages, the first position of the document that a cut since the
    // last call may have moved (all after it moves with it: a piece cut or
    // moved to the next page, with the headings and speaker lines kept above
    // it), or -1 when none did; cleared by the call. What was kept with the
    // next paragraph there was kept where it stood before the cut, and is
    // looked at again.
    int takeMovedFrom();

private:
    void item(const Spans &spans);
    void wrote(qsizetype characters);
    void endStep();

    QTextCursor &m_cursor;
    Step m_step;
    bool m_stopped = false;
    qsizetype m_written = 0;  // characters since the last step
    // The text list of each open list, by its depth: none before its first
    // item, or once it is numbered in text.
    QList<QTextList *> m_textLists;
    OpenList m_item;  // the open item's list
    // The open table, written whole when it closes.
    QList<Spans> m_header;
    QList<QList<Spans>> m_rows;
    // On pages: the pager, and the pieces of tables it has still to cut.
    std::optional<TablePager> m_pager;
    TablePager::Waiting m_waiting;
    int m_movedFrom = -1;  // takeMovedFrom()
    qreal m_scale = 1;     // the document's layoutScale()
};

}  // namespace exportdoc
