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
#include "textfilewriter.h"

#include <QList>
#include <QLocale>
#include <QString>

namespace exportdoc {

class HtmlWriter : public TextFileWriter<HtmlWriter> {
public:
    // The page's head and the conversation's heading.
    HtmlWriter(const Heading &heading, const QLocale &locale);
    // The page's end.
    void end() { m_out += QStringLiteral("</body>\n</html>\n"); }

    // The parts (exportwalk.h's AnswerWriter).
    void paragraph(Para kind, int level, const Spans &spans);
    void openList(OpenLists lists);
    void closeList(OpenLists lists)
    {
        m_out += lists.back().ordered ? QStringLiteral("</ol>\n") : QStringLiteral("</ul>\n");
    }
    void openItem(OpenLists) { m_out += QStringLiteral("<li>"); }
    void closeItem(OpenLists) { m_out += QStringLiteral("</li>\n"); }
    void openTable(const QList<Spans> &header);
    void tableRow(const QList<Spans> &cells, qsizetype missing);
    void closeTable() { m_out += QStringLiteral("</table>\n"); }
    void rule() { m_out += QStringLiteral("<hr/>\n"); }

private:
    void appendSpans(const Spans &spans);
};

}  // namespace exportdoc
