/*
 * Passes each call on to the one format writer held in a variant, which make() picks and nothing
 * here replaces later. writeFile() runs the whole sequence: make, add for each message in order,
 * then finish once.
 */
#include "exportwriter.h"

namespace exportdoc {

std::unique_ptr<FileWriter> FileWriter::make(Format format, const Heading &heading, const QLocale &locale)
{
    switch (format) {
        case Format::html:
            // The constructor is private, so std::make_unique could not call it; the in_place_type
            // tag selects which writer the variant builds.
            return std::unique_ptr<FileWriter>(new FileWriter(std::in_place_type<HtmlWriter>, heading, locale));
        case Format::odt:
            return std::unique_ptr<FileWriter>(new FileWriter(std::in_place_type<OdtWriter>, heading, locale));
        case Format::markdown:
            return std::unique_ptr<FileWriter>(new FileWriter(std::in_place_type<MarkdownWriter>, heading, locale));
        case Format::pdf:
            // Leaves the switch for the null return, so a caller must test the pointer before
            // using it.
            break;
    }
    return nullptr;
}

bool FileWriter::add(const ChatMessage &message)
{
    return std::visit([&](auto &writer) { return writer.add(message); }, m_writer);
}

QByteArray FileWriter::finish()
{
    return std::visit([](auto &writer) { return writer.finish(); }, m_writer);
}

QString FileWriter::error() const
{
    return std::visit([](const auto &writer) { return writer.error(); }, m_writer);
}

QByteArray writeFile(Format format, const Heading &heading, std::span<const ChatMessage> messages,
                     const QLocale &locale)
{
    const std::unique_ptr<FileWriter> writer = FileWriter::make(format, heading, locale);
    if (!writer)
        return {};
    for (const ChatMessage &message : messages) {
        // Stops at the first message that fails. The writer and its error() go with this call, so
        // a caller who needs the reason uses FileWriter directly.
        if (!writer->add(message))
            return {};
    }
    return writer->finish();
}

}  // namespace exportdoc
