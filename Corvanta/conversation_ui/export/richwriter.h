#pragma once

// The parts of an export (exportwalk.h) written into a QTextDocument at a
// cursor, with the looks of exportstyle.h as text formats: the document that
// is painted into the PDF and onto the printer, and the clipboard's rich text.
//
//     QTextCursor cursor(&document);
//     RichWriter writer(cursor);
//     exportdoc::walkMessage(writer, message, locale);

#include "exportparts.h"

#include <QList>
#include <QTextFormat>

class QTextCursor;
class QTextList;

namespace exportdoc {

class RichWriter {
public:
    // Writes at `cursor`, which must be at the end of its document.
    explicit RichWriter(QTextCursor &cursor);

    // The parts (exportwalk.h's AnswerWriter).
    void paragraph(Para kind, int level, const Spans &spans);
    void openList(bool ordered, qint64 start);
    void closeList();
    void openItem() {}
    void closeItem() {}
    void openTable(const QList<Spans> &header);
    void tableRow(const QList<Spans> &cells);
    void closeTable();
    void rule();

private:
    void item(const Spans &spans);

    struct OpenList {
        bool ordered = false;
        qint64 start = 0;
        qint64 items = 0;
        QTextList *list = nullptr;  // none before the first item, or once numbered in text
    };
    QTextCursor &m_cursor;
    QList<OpenList> m_lists;
    QList<QList<Spans>> m_table;  // the header row, then the body rows
};

// Marks a paragraph that is kept on the page of the next one (a speaker line
// or a heading): the pages keep it there (conversationdocument.h).
inline constexpr int kKeepWithNextProperty = QTextFormat::UserProperty + 1;

}  // namespace exportdoc
