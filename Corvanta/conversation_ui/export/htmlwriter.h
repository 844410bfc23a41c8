#pragma once

// The HTML export: a web page of the conversation, written a message at a
// time (exportwalk.h), with the looks of exportstyle.h as its style sheet.
// Every text is escaped; the title is text in <title> and in the heading.
//
//     HtmlWriter writer(heading, locale);
//     for (const ChatMessage &message : messages)
//         writer.add(message);
//     const QByteArray bytes = writer.finish();

#include "conversationdocument.h"
#include "exportparts.h"

#include <QByteArray>
#include <QList>
#include <QLocale>
#include <QString>

namespace exportdoc {

class HtmlWriter {
public:
    // The page's head and the conversation's heading.
    HtmlWriter(const Heading &heading, const QLocale &locale);

    // Appends one message (always true: a text file has no limit of its own).
    bool add(const ChatMessage &message);
    // The whole page. Call it once, last.
    QByteArray finish();
    QString error() const { return {}; }

    // The parts (exportwalk.h's AnswerWriter).
    void paragraph(Para kind, int level, const Spans &spans);
    void openList(bool ordered, qint64 start);
    void closeList();
    void openItem() { m_out += QStringLiteral("<li>"); }
    void closeItem() { m_out += QStringLiteral("</li>\n"); }
    void openTable(const QList<Spans> &header);
    void tableRow(const QList<Spans> &cells);
    void closeTable() { m_out += QStringLiteral("</table>\n"); }
    void rule() { m_out += QStringLiteral("<hr/>\n"); }

private:
    void appendSpans(const Spans &spans);
    void flush();

    QLocale m_locale;
    QString m_out;            // the text not yet encoded
    QByteArray m_bytes;       // the page so far
    QList<bool> m_ordered;    // the open lists, outermost first: numbered or not
    qsizetype m_columns = 0;  // the open table's
};

}  // namespace exportdoc
