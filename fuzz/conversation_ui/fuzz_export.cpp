// libFuzzer target for the export's writers (HTML, ODT, Markdown, PDF):
//   build-fuzz/fuzz/conversation_ui/fuzz_export fuzz/conversation_ui/corpus-export fuzz/conversation_ui/corpus
// Each input, read as UTF-8, is a conversation's title (its first 120
// characters, line breaks and all) and matter (its first line), the user's
// question and the answer (the whole input, as the service sends it), and the
// names and links of the answer's document and shared file. Every
// input gives:
// - an HTML file that is well-formed XML;
// - an ODT whose zip reads back whole (every local header agreeing with the
//   central directory, every entry inflating to its size and CRC), its
//   content.xml and meta.xml well-formed;
// - a Markdown file whose heading reads back as the title's text, with no
//   markup of its own, and whose messages each end with themselves, read
//   back by cmark, CommonMark's reference reader: the answer's speaker line
//   and the labels and lists after its text are blocks of the document's
//   own, and no HTML, image or link but to the web is read;
// - for each message, a formatted Copy's HTML that is well-formed XML;
// - a PDF of the answer's pages (the rich document, its tables cut at their
//   pages), painted whole: the writing ends, whatever the input's tables and
//   rows, and the file is a PDF of a page or more.

#include "blockformat.h"
#include "conversationdocument.h"
#include "exportwriter.h"
#include "htmlwriter.h"
#include "markdowninline.h"
#include "markdownparser.h"
#include "zipreader.h"

#include <cmark-gfm.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QXmlStreamReader>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

namespace {

void fail(const char *what, const QString &detail = {})
{
    std::fprintf(stderr, "export fuzz check failed: %s %s\n", what, qPrintable(detail));
    std::abort();
}

void checkXml(const QByteArray &xml, const char *what)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError())
        fail(what, reader.errorString());
}

// The text without its white space, which Markdown may fold.
QString unspaced(QStringView text)
{
    QString out;
    for (QChar c : text) {
        if (!c.isSpace())
            out += c;
    }
    return out;
}

void checkMarkdownHeading(const QByteArray &file, const QString &title)
{
    const QString text = QString::fromUtf8(file);
    const qsizetype end = text.indexOf(u'\n');
    if (end < 0 || end + 1 >= text.size() || text[end + 1] != u'\n')
        fail("the Markdown title is not one line");
    const QList<MarkdownBlock> blocks = MarkdownView::parseBlocks(QStringView(text).first(end));
    // A title that begins with a combining mark joins the "# " before it.
    if (blocks.size() != 1 || !std::holds_alternative<MarkdownBlock::Heading>(blocks[0].kind))
        return;
    QString read;
    for (const InlineRun &run : MarkdownView::inlineRuns(blocks[0].content)) {
        if (run.styles != 0 || !run.link.isEmpty())
            fail("the Markdown title has markup", text.first(end));
        read += run.text;
    }
    // A NUL is written as the replacement character, as a reader shows it.
    QString expected = exportdoc::documentTitle(title);
    expected.replace(QChar(u'\0'), QChar::ReplacementCharacter);
    if (unspaced(read) != unspaced(expected))
        fail("the Markdown title reads back otherwise", read);
}

// The words of a block cmark read: its text's and its code's.
QString words(cmark_node *block)
{
    QString text;
    cmark_iter *iter = cmark_iter_new(block);
    for (cmark_event_type event; (event = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
        if (event == CMARK_EVENT_ENTER)
            text += QString::fromUtf8(cmark_node_get_literal(cmark_iter_get_node(iter)));
    }
    cmark_iter_free(iter);
    return text;
}

// The Markdown file of a question and an answer with a document and a shared
// file, read back by cmark: the answer's speaker line is a paragraph of the
// document's own, and its text ends before the labels and lists after it,
// the last four blocks of the document; no HTML, image or link but to the
// web anywhere.
void checkMarkdownMessages(const QByteArray &file)
{
    cmark_node *document = cmark_parse_document(file.constData(), size_t(file.size()), CMARK_OPT_DEFAULT);
    QList<cmark_node *> own;
    for (cmark_node *block = cmark_node_first_child(document); block; block = cmark_node_next(block))
        own.append(block);
    const auto paragraph = [&](qsizetype at, QStringView start) {
        return at >= 0 && at < own.size() && cmark_node_get_type(own[at]) == CMARK_NODE_PARAGRAPH &&
               words(own[at]).startsWith(start);
    };
    const auto list = [&](qsizetype at) { return at >= 0 && cmark_node_get_type(own[at]) == CMARK_NODE_LIST; };
    const qsizetype end = own.size();
    bool ends = paragraph(end - 4, u"Generated documents") && list(end - 3) && paragraph(end - 2, u"Shared files") &&
                list(end - 1);
    bool spoken = false;
    for (qsizetype at = 0; at < end - 4; ++at)
        spoken = spoken || paragraph(at, u"Corvanta \u00B7");
    QString found;
    cmark_iter *iter = cmark_iter_new(document);
    for (cmark_event_type event; found.isEmpty() && (event = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
        cmark_node *node = cmark_iter_get_node(iter);
        const cmark_node_type type = cmark_node_get_type(node);
        if (event != CMARK_EVENT_ENTER)
            continue;
        // A raised or lowered mark is the one HTML the file writes: its four
        // tags, which Markdown readers pass through as the mark.
        const QString literal = QString::fromUtf8(cmark_node_get_literal(node));
        const bool mark = type == CMARK_NODE_HTML_INLINE &&
                          (literal == u"<sup>" || literal == u"</sup>" || literal == u"<sub>" || literal == u"</sub>");
        if ((type == CMARK_NODE_HTML_BLOCK || type == CMARK_NODE_HTML_INLINE) && !mark)
            found = QStringLiteral("HTML ") + literal;
        else if (type == CMARK_NODE_IMAGE ||
                 (type == CMARK_NODE_LINK && !links::webURL(QString::fromUtf8(cmark_node_get_url(node)))))
            found = QStringLiteral("a link to ") + QString::fromUtf8(cmark_node_get_url(node));
    }
    cmark_iter_free(iter);
    cmark_node_free(document);
    if (!ends || !spoken)
        fail("a Markdown message runs on into what follows it:", QString::fromUtf8(file));
    if (!found.isEmpty())
        fail("the Markdown file reads back with", found);
}

// The conversation's pages as a PDF, painted whole. The rich document
// measures its text, so a QGuiApplication (offscreen) is made once.
void checkPdf(const exportdoc::Heading &heading, std::span<const ChatMessage> messages)
{
    static int argc = 1;
    static char name[] = "fuzz_export";
    static char *argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(argc, argv);  // kept to the end of the run
    }
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);  // the writer writes to an open device only
    QPdfWriter device(&pdf);
    exportdoc::PageChain chain(heading, device);
    if (!chain.append(messages))
        fail("the PDF's messages were not written");
    if (!chain.paint(device, {}))
        fail("the PDF's pages were not painted");
    if (!pdf.data().startsWith("%PDF-") || !pdf.data().contains("/Type /Page"))
        fail("the PDF has no page");
}

}  // namespace

// The PDF's fonts come through fontconfig, whose caches (the font set and its
// patterns, made once as the QGuiApplication's font database starts) are
// never freed: held by fontconfig alone, not by our code, to the end of the
// run, where the leak check would report them.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString firstLine = text.section(u'\n', 0, 0);
    const QString lastLine = text.section(u'\n', -1);
    const QDateTime at(QDate(2025, 3, 14), QTime(15, 41));
    // The title's first 120 characters, cut between whole characters: a cut
    // inside an emoji would leave half of it, which no title holds.
    QString title = text.left(120);
    if (!title.isEmpty() && title.back().isHighSurrogate())
        title.chop(1);
    const exportdoc::Heading heading{.title = title, .matter = firstLine, .exportedAt = at};
    ChatMessage answer{.id = "a", .role = MessageRole::assistant, .content = text, .createdAt = at.addSecs(60)};
    answer.artifacts = {ArtifactRef{.id = "d", .title = firstLine, .kind = lastLine, .url = lastLine}};
    answer.sharedFiles = {SharedFile{.id = 1, .filename = lastLine, .url = firstLine, .fileSizeBytes = 2048}};
    const QList<ChatMessage> messages{
        ChatMessage{.id = "q", .role = MessageRole::user, .content = text, .createdAt = at}, answer};
    const std::span<const ChatMessage> all(messages.constData(), messages.size());

    checkXml(exportdoc::writeFile(exportdoc::Format::html, heading, all), "the HTML is not well-formed:");

    const QByteArray odt = exportdoc::writeFile(exportdoc::Format::odt, heading, all);
    const zipreader::Archive zip = zipreader::read(odt);
    if (!zip.error.isEmpty())
        fail("the ODT's zip does not read back:", zip.error);
    if (zip.entries.value(0).name != "mimetype" || zip.file("mimetype") != "application/vnd.oasis.opendocument.text")
        fail("the ODT's mimetype is not its first entry");
    checkXml(zip.file("content.xml"), "the ODT's content.xml is not well-formed:");
    checkXml(zip.file("meta.xml"), "the ODT's meta.xml is not well-formed:");
    checkXml(zip.file("META-INF/manifest.xml"), "the ODT's manifest is not well-formed:");

    const QByteArray markdown = exportdoc::writeFile(exportdoc::Format::markdown, heading, all);
    checkMarkdownHeading(markdown, title);
    checkMarkdownMessages(markdown);

    for (const ChatMessage &message : messages)
        checkXml(exportdoc::HtmlWriter::fragment(message).toUtf8(), "the formatted Copy's HTML is not well-formed:");

    // The answer alone: the question's paragraphs hold nothing the answer's
    // text does not, and each page costs the most of all the checks.
    checkPdf(heading, std::span<const ChatMessage>(&messages.back(), 1));
    return 0;
}
