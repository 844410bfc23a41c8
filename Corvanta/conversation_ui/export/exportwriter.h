#pragma once

// The HTML and ODT exports, written a message at a time straight from the
// messages' markdown, the way the Markdown export is: no QTextDocument of the
// whole conversation is made. Qt's writers walk such a document at a cost
// that grows faster than the conversation (a 10,000-message document is tens
// of megabytes of blocks and formats), and each is one call that cannot be
// stopped; here each message is its own small step, so an export can stop
// between any two and its cost follows its length.
//
// What goes in is what the rich document holds (conversationdocument.h): the
// heading, each message's speaker line, its rendered answer (headings, lists,
// tables, quotes, code, links to web addresses only), its documents, files
// and verification. Every text is escaped; the title is text in the HTML's
// <title> and heading and in the ODT's metadata.
//
//     auto writer = exportdoc::FileWriter::make(exportdoc::Format::odt, heading);
//     for (const ChatMessage &message : messages)
//         writer->add(message);
//     const QByteArray bytes = writer->finish();

#include "conversationdocument.h"

#include <QByteArray>
#include <QLocale>

#include <memory>
#include <span>

namespace exportdoc {

class FileWriter {
public:
    virtual ~FileWriter();
    // A writer for Format::html or Format::odt, the heading already in it; none
    // for another format.
    static std::unique_ptr<FileWriter> make(Format format, const Heading &heading, const QLocale &locale = QLocale());

    // Appends one message.
    virtual void add(const ChatMessage &message) = 0;
    // The whole file; empty when it could not be made. Call it once, last.
    virtual QByteArray finish() = 0;
};

// The file of all the messages at once (HTML or ODT; empty for another format).
QByteArray writeFile(Format format, const Heading &heading, std::span<const ChatMessage> messages,
                     const QLocale &locale = QLocale());

}  // namespace exportdoc
