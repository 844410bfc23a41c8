#pragma once

// The file of an export in a format written a message at a time (HTML, ODT,
// Markdown): the writer of the format (htmlwriter.h, odtwriter.h,
// markdownwriter.h), chosen at run time. No document of the whole
// conversation is made: Qt's own writers walk such a document at a cost that
// grows faster than the conversation, and each is one call that cannot be
// stopped; here each message is its own small step, so an export can stop
// between any two and its cost follows its length.
//
//     auto writer = exportdoc::FileWriter::make(exportdoc::Format::odt, heading);
//     for (const ChatMessage &message : messages)
//         if (!writer->add(message))
//             break;  // writer->error() says why
//     const QByteArray bytes = writer->finish();

#include "conversationdocument.h"
#include "htmlwriter.h"
#include "markdownwriter.h"
#include "odtwriter.h"

#include <QByteArray>
#include <QLocale>
#include <QString>

#include <memory>
#include <span>
#include <utility>
#include <variant>

namespace exportdoc {

class FileWriter {
public:
    // A writer for Format::html, Format::odt or Format::markdown, the heading
    // already in it; none for the PDF, which is painted from the rich document.
    static std::unique_ptr<FileWriter> make(Format format, const Heading &heading, const QLocale &locale = QLocale());

    // Appends one message; false once the file cannot be made (error() says why).
    bool add(const ChatMessage &message);
    // The whole file; empty when it could not be made. Call it once, last.
    QByteArray finish();
    // Why the file could not be made (add() returned false, finish() nothing),
    // as a sentence; empty while it can be.
    QString error() const;

private:
    template <class Writer>
    FileWriter(std::in_place_type_t<Writer> type, const Heading &heading, const QLocale &locale)
        : m_writer(type, heading, locale)
    {
    }

    std::variant<HtmlWriter, OdtWriter, MarkdownWriter> m_writer;
};

// The file of all the messages at once (empty for the PDF, or when it could not
// be made).
QByteArray writeFile(Format format, const Heading &heading, std::span<const ChatMessage> messages,
                     const QLocale &locale = QLocale());

}  // namespace exportdoc
