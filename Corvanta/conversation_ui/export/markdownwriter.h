#pragma once

// The Markdown export: the parts of a conversation (exportwalk.h) as
// Markdown, each message's text as written (messageMarkdown), so nothing of
// an answer is rewritten but links to anything but the web, HTML (written as
// the text it is on screen), what it leaves open, and a message whose links
// could meet another's (link references, words in brackets). Every other text (the
// title, the matter, names, notes) is escaped so that it reads as text, on
// one line.
//
//     MarkdownWriter writer(heading, locale);
//     for (const ChatMessage &message : messages)
//         writer.add(message);
//     const QByteArray bytes = writer.finish();

#include "conversationdocument.h"
#include "exportparts.h"
#include "textfilewriter.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringView>

namespace exportdoc {

class MarkdownWriter : public TextFileWriter<MarkdownWriter> {
public:
    // The conversation's heading first.
    MarkdownWriter(const Heading &heading, const QLocale &locale);
    // Nothing closes a Markdown file.
    void end() {}

    // The parts (exportwalk.h's TextWriter): its lists are bulleted, of one level.
    void paragraph(Para kind, int level, const Spans &spans);
    void openList(OpenLists) {}
    void closeList(OpenLists lists);
    void openItem(OpenLists lists);
    void closeItem(OpenLists) {}
    void rule();
    void markdown(QStringView markdown);

private:
    void appendSpans(const Spans &spans);
};

// A message's markdown as the Markdown file and the Markdown copy write it:
// its links and images as their text but for links to the web (what the other
// formats keep), their reference definitions too; its HTML as the text the
// screen shows; code as it is. It ends with itself, as CommonMark's reference
// reader (cmark) reads it back with a paragraph after it: a fence it leaves
// open (a stream stopped in one) is closed inside the quotes and list items it
// is in, and a message that would still run on into what follows is written
// as one code block of its characters. A Markdown file's link reference
// definitions serve all of it, so a message with one, or with words in
// brackets, is written again from how cmark reads it alone (with GitHub's
// extensions: its struck text and tables stay so): its links inline, no
// definition, its brackets escaped; each message's links read in the file
// as in it alone. Its cost follows its length: a message that cmark would
// take the square of its length to read (emphasis and links by the
// thousand in one paragraph, containers nested past 64 levels) is written
// as one code block of its characters.
// `Html::asTyped` keeps its HTML as written: a user's message copied as typed.
enum class Html { asText, asTyped };
QString messageMarkdown(QStringView markdown, Html html = Html::asText);

// Text as Markdown reads it back: the characters that would be markup
// escaped, line breaks as spaces. `lineStart`: the text begins a line, where
// "-", "+" and "1." would start a list.
QString markdownText(QStringView text, bool lineStart = false);

}  // namespace exportdoc
