#pragma once

// The ODT export: an OpenDocument text of the conversation, written a
// message at a time (exportwalk.h) and deflated as it is written, a table a
// row at a time, so its text is never held whole; the looks of
// exportstyle.h are its automatic styles. Every text is escaped; the title is
// text in the heading and in the metadata. A row's missing cells are one
// repeated cell. A package that would pass a zip's 4 GiB fails, with its
// reason.
//
//     OdtWriter writer(heading, locale);
//     for (const ChatMessage &message : messages)
//         if (!writer.add(message))
//             break;  // writer.error() says why
//     const QByteArray bytes = writer.finish();  // empty when it failed

#include "conversationdocument.h"
#include "exportparts.h"
#include "ziparchive.h"

#include <QByteArray>
#include <QList>
#include <QLocale>
#include <QString>

namespace exportdoc {

class OdtWriter {
public:
    // The package's first files and the conversation's heading. `zipLimit`
    // is below the zip's own only in tests.
    OdtWriter(const Heading &heading, const QLocale &locale, quint64 zipLimit = ZipArchive::kLimit);

    // False once the file cannot be made (error() says why).
    bool add(const ChatMessage &message);
    // The whole package; empty when it could not be made. Call it once, last.
    QByteArray finish();
    // Why the file could not be made, as a sentence; empty while it can.
    QString error() const;

    // The parts (exportwalk.h's AnswerWriter).
    void paragraph(Para kind, int level, const Spans &spans);
    void openList(OpenLists lists);
    void closeList(OpenLists) { m_out += QStringLiteral("</text:list>"); }
    void openItem(OpenLists lists);
    void closeItem(OpenLists) { m_out += QStringLiteral("</text:list-item>"); }
    void openTable(const QList<Spans> &header);
    void tableRow(const QList<Spans> &cells, qsizetype missing);
    void closeTable() { m_out += QStringLiteral("</table:table>"); }
    void rule() { m_out += QStringLiteral("<text:p text:style-name=\"P-rule\"/>"); }

private:
    void flush();
    void flushWhenLong();
    void writeParagraph(const QString &style, const Spans &spans);
    void appendSpans(const Spans &spans);
    void appendText(QStringView text);

    ZipArchive m_archive;
    QLocale m_locale;
    QString m_out;  // content not yet deflated
    QString m_title;
    bool m_ok = false;
    bool m_lineStart = true;
    int m_tables = 0;
};

}  // namespace exportdoc
