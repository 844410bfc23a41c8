#pragma once

// The HTML export: a web page of the conversation, written a message at a
// time (exportwalk.h), with the looks of exportstyle.h as its style sheet.
// Every text is escaped; the title is text in <title> and in the heading.
//
//     HtmlWriter writer(heading, locale);
//     for (const ChatMessage &message : messages)
//         writer.add(message);
//     const QByteArray bytes = writer.finish();
//
// The same writer makes the formatted Copy's HTML: one message's text alone
// (fragment()), read by whatever it is pasted into (a word processor, a mail
// client, Qt's own reader). It brings no style sheet along, so each element
// carries its look in its own style attribute; and as Qt's reader numbers
// every list from 1, a numbered list that starts at another number is drawn
// without numbers, each item's number written in its text. Its cost follows
// the message's text: a table row costs the cells it has (its missing ones
// one cell that spans them), however wide the header.

#include "conversationdocument.h"
#include "exportparts.h"
#include "textfilewriter.h"

#include <QList>
#include <QLocale>
#include <QString>

#include <memory>

namespace exportdoc {

class HtmlWriter : public TextFileWriter<HtmlWriter> {
public:
    // The page's head and the conversation's heading.
    HtmlWriter(const Heading &heading, const QLocale &locale);

    // One message's text alone (walkText: no speaker line, nothing above or
    // below it) as an HTML document of its own, for the clipboard.
    static QString fragment(const ChatMessage &message);

    // The page's end (or the fragment's).
    void end();

    // The parts (exportwalk.h's AnswerWriter).
    void paragraph(Para kind, int level, const Spans &spans);
    void openList(OpenLists lists);
    void closeList(OpenLists lists);
    void openItem(OpenLists lists);
    void closeItem(OpenLists);
    void openTable(const QList<Spans> &header);
    void tableRow(const QList<Spans> &cells, qsizetype missing);
    void closeTable();
    void rule();

private:
    // The fragment's looks: each kind of element's style attribute.
    struct Looks;

    explicit HtmlWriter(std::shared_ptr<const Looks> looks);

    void appendSpans(const Spans &spans);
    // Ends an element of the page with a line break; the fragment has none
    // between its elements, which a list item's text would keep as its own.
    void lineEnd();

    std::shared_ptr<const Looks> m_looks;  // the fragment's; none for the page
};

}  // namespace exportdoc
