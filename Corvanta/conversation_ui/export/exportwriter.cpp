#include "exportwriter.h"

#include "blockformat.h"
#include "markdowninline.h"
#include "markdownparser.h"
#include "markdownrichtext.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <variant>

namespace exportdoc {

FileWriter::~FileWriter() = default;

namespace {

// A run of text with its styles: InlineRun's (code, strong, emphasis) and
// these two, and the web address it links to.
constexpr quint8 kSecondary = 0x10;  // the grey of times and notes
constexpr quint8 kLabel = 0x20;      // the semi-bold of a small label

struct Span {
    QString text;
    quint8 styles = 0;
    QString href;  // encoded, a web address only
};
using Spans = QList<Span>;

enum class Para {
    title,      // the conversation's title
    secondary,  // the matter and the time of export
    speaker,    // "You · 14/03/2025 10:00"
    body,
    heading,  // an answer's heading, of a level
    code,     // a code block: its text as it is
    quote,
    item,  // the text of a list item
};

Spans inlineSpans(QStringView markdown, quint8 base = 0)
{
    Spans spans;
    for (const InlineRun &run : MarkdownView::inlineRuns(markdown)) {
        Span span{
            run.text, quint8(base | (run.styles & (InlineRun::Code | InlineRun::Strong | InlineRun::Emphasis))), {}};
        if (!run.link.isEmpty()) {
            if (const std::optional<QUrl> url = links::webURL(run.link))
                span.href = QString::fromUtf8(url->toEncoded());
        }
        spans.append(std::move(span));
    }
    return spans;
}

QString headingTitle(const Heading &heading)
{
    const QString title = heading.title.trimmed();
    return title.isEmpty() ? QCoreApplication::translate("ConversationDocument", "Conversation") : title;
}

// Whether XML can hold the character: not the C0 controls but tab and line ends.
bool xmlChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x20 && u != 0xFFFE && u != 0xFFFF) || u == u'\t' || u == u'\n' || u == u'\r';
}

bool lineBreak(QChar c)
{
    return c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// The walk both files share: a message's parts in the document's order, the
// lists nested as the markdown nests them. A subclass writes each part.
class Walker : public FileWriter {
public:
    explicit Walker(const QLocale &locale) : m_locale(locale) {}

    void add(const ChatMessage &message) final
    {
        Spans line{{speaker(message), InlineRun::Strong, {}}};
        const QString time = timeText(message.createdAt, m_locale);
        if (!time.isEmpty())
            line.append({QStringLiteral(" \u00B7 ") + time, kSecondary, {}});
        paragraph(Para::speaker, 0, line);
        addBody(message);
        addLinkedItems(QCoreApplication::translate("ConversationDocument", "Generated documents"),
                       linkedDocuments(message));
        if (const std::optional<VerificationLines> lines = verificationLines(message)) {
            paragraph(Para::body, 0,
                      {{QCoreApplication::translate("ConversationDocument", "Verification: "), kLabel, {}},
                       {lines->title, 0, {}}});
            if (!lines->passes.isEmpty()) {
                openList(false, 0);
                for (const QString &pass : lines->passes)
                    listItem({{pass, 0, {}}});
                closeList();
            }
        }
        addLinkedItems(QCoreApplication::translate("ConversationDocument", "Shared files"), linkedFiles(message));
        endMessage();
    }

protected:
    void addHeading(const Heading &heading)
    {
        paragraph(Para::title, 1, {{headingTitle(heading), 0, {}}});
        if (heading.matter && !heading.matter->trimmed().isEmpty())
            paragraph(
                Para::secondary, 0,
                {{QCoreApplication::translate("ConversationDocument", "Matter: ") + heading.matter->trimmed(), 0, {}}});
        paragraph(
            Para::secondary, 0,
            {{QCoreApplication::translate("ConversationDocument", "Exported ") + timeText(heading.exportedAt, m_locale),
              0,
              {}}});
        rule();
    }

    virtual void paragraph(Para kind, int level, const Spans &spans) = 0;
    // A list holds items; an item may hold a list after its text.
    virtual void openList(bool ordered, qint64 start) = 0;
    virtual void closeList() = 0;
    virtual void openItem() = 0;
    virtual void closeItem() = 0;
    // The header row first; each row as many cells as it.
    virtual void table(const QList<QList<Spans>> &rows) = 0;
    virtual void rule() = 0;
    // After each message.
    virtual void endMessage() {}

private:
    void listItem(const Spans &spans)
    {
        openItem();
        paragraph(Para::item, 0, spans);
        closeItem();
    }

    void addLinkedItems(const QString &label, const QList<LinkedItem> &items)
    {
        if (items.isEmpty())
            return;
        paragraph(Para::body, 0, {{label, kLabel, {}}});
        openList(false, 0);
        for (const LinkedItem &item : items) {
            Spans spans{{item.name, 0, item.link ? QString::fromUtf8(item.link->toEncoded()) : QString()}};
            if (!item.note.isEmpty())
                spans.append({QStringLiteral(" (") + item.note + u')', kSecondary, {}});
            listItem(spans);
        }
        closeList();
    }

    void addBody(const ChatMessage &message)
    {
        const QString markdown = visibleMarkdown(message);
        if (markdown.isEmpty())
            return;
        if (message.role == MessageRole::user) {
            for (const QString &text : markdown.split(QStringLiteral("\n\n")))
                paragraph(Para::body, 0, {{text, 0, {}}});
            return;
        }
        for (const MarkdownBlock &block : MarkdownView::parseBlocks(markdown)) {
            if (const auto *item = std::get_if<MarkdownBlock::ListItem>(&block.kind)) {
                addListItem(*item, block.content);
                continue;
            }
            closeLists(0);
            std::visit(
                [&](const auto &kind) {
                    using Kind = std::decay_t<decltype(kind)>;
                    if constexpr (std::is_same_v<Kind, MarkdownBlock::Heading>) {
                        paragraph(Para::heading, int(std::clamp<qint64>(kind.level, 1, 6)), inlineSpans(block.content));
                    } else if constexpr (std::is_same_v<Kind, MarkdownBlock::Code>) {
                        paragraph(Para::code, 0, {{block.content, InlineRun::Code, {}}});
                    } else if constexpr (std::is_same_v<Kind, MarkdownBlock::Table>) {
                        addTable(kind);
                    } else if constexpr (std::is_same_v<Kind, MarkdownBlock::Quote>) {
                        paragraph(Para::quote, 0, inlineSpans(block.content));
                    } else if constexpr (std::is_same_v<Kind, MarkdownBlock::ThematicBreak>) {
                        rule();
                    } else {
                        paragraph(Para::body, 0, inlineSpans(block.content));
                    }
                },
                block.kind);
        }
        closeLists(0);
    }

    // An item joins the open list of its depth while the items there run on
    // with the same kind and numbering, else starts a new list there; a
    // deeper one opens in the item above it. It closes the lists nested
    // deeper than it.
    void addListItem(const MarkdownBlock::ListItem &item, QStringView content)
    {
        const qsizetype depth = std::min<qsizetype>(std::max<qint64>(item.depth, 0), m_lists.size());
        closeLists(depth + 1);
        if (m_lists.size() == depth + 1) {
            OpenList &open = m_lists.last();
            if (open.ordered == item.ordered && (!item.ordered || item.index == open.last + 1)) {
                closeItem();
            } else {
                closeLists(depth);
            }
        }
        if (m_lists.size() == depth) {
            openList(item.ordered, item.ordered ? item.index : 0);
            m_lists.append({item.ordered, 0});
        }
        m_lists.last().last = item.index;
        openItem();
        paragraph(Para::item, 0, inlineSpans(content));
    }

    // Closes the open lists (and their open items) down to `count`.
    void closeLists(qsizetype count)
    {
        while (m_lists.size() > count) {
            closeItem();
            closeList();
            m_lists.removeLast();
        }
    }

    // The header row's columns, as on screen: a longer row's extra cells are
    // left out, a shorter row's missing ones empty.
    void addTable(const MarkdownBlock::Table &source)
    {
        const qsizetype columns = source.headers.size();
        if (columns == 0)
            return;
        QList<QList<Spans>> rows;
        rows.reserve(source.rows.size() + 1);
        QList<Spans> header;
        for (const QString &cell : source.headers)
            header.append(inlineSpans(cell, InlineRun::Strong));
        rows.append(header);
        for (const QStringList &row : source.rows) {
            QList<Spans> cells;
            for (qsizetype c = 0; c < columns; ++c)
                cells.append(c < row.size() ? inlineSpans(row.at(c)) : Spans{});
            rows.append(cells);
        }
        table(rows);
    }

    struct OpenList {
        bool ordered = false;
        qint64 last = 0;  // the number of its last item
    };
    QList<OpenList> m_lists;
    QLocale m_locale;
};

// --- HTML ------------------------------------------------------------------------

// Text for XML's content or an attribute, escaped, without the characters XML
// cannot hold. `lineBreaks` stands in for each line break when given (the
// HTML's "<br/>"); a line or paragraph separator is otherwise a plain one.
void appendXml(QString &out, QStringView text, QStringView lineBreaks = {})
{
    for (QChar c : text) {
        if (c == u'&')
            out += QStringLiteral("&amp;");
        else if (c == u'<')
            out += QStringLiteral("&lt;");
        else if (c == u'>')
            out += QStringLiteral("&gt;");
        else if (c == u'"')
            out += QStringLiteral("&quot;");
        else if (!lineBreaks.isEmpty() && lineBreak(c))
            out += lineBreaks;
        else if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            out += u'\n';
        else if (xmlChar(c))
            out += c;
    }
}

// Text for HTML's content or an attribute: line breaks as <br/> when asked.
void appendHtml(QString &out, QStringView text, bool breaks = true)
{
    appendXml(out, text, breaks ? QStringView(u"<br/>") : QStringView());
}

const char kHtmlStyle[] =
    "body { font-family: 'Inter', sans-serif; font-size: 10.5pt; color: #000; }\n"
    "p, li, blockquote, pre { margin: 4px 0; }\n"
    "h1 { font-size: 20pt; margin: 0 0 8px; }\n"
    "h2 { font-size: 15pt; } h3 { font-size: 13pt; } h4 { font-size: 11.5pt; } h5, h6 { font-size: 10.5pt; }\n"
    ".speaker { margin-top: 16px; font-weight: bold; }\n"
    ".secondary { color: #6b7280; font-weight: normal; }\n"
    ".label { font-weight: 600; }\n"
    "a { color: #1d4ed8; }\n"
    "code, pre { font-family: monospace; background: #f1f3f5; }\n"
    "pre { font-size: 9pt; padding: 2px 6px; white-space: pre-wrap; }\n"
    "blockquote { margin-left: 18px; color: #6b7280; }\n"
    "table { border-collapse: collapse; width: 100%; margin: 4px 0; }\n"
    "th, td { border: 1px solid #d1d5db; padding: 4px; text-align: left; vertical-align: top; }\n"
    "hr { border: 0; border-top: 1px solid #d1d5db; }\n";

class HtmlWriter final : public Walker {
public:
    HtmlWriter(const Heading &heading, const QLocale &locale) : Walker(locale)
    {
        m_out += QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\"/>\n<title>");
        appendHtml(m_out, heading.title.trimmed().isEmpty() ? headingTitle(heading) : heading.title, false);
        m_out += QStringLiteral("</title>\n<meta name=\"generator\" content=\"Corvanta\"/>\n<style>\n") +
                 QLatin1String(kHtmlStyle) + QStringLiteral("</style>\n</head>\n<body>\n");
        addHeading(heading);
    }

    QByteArray finish() override
    {
        m_out += QStringLiteral("</body>\n</html>\n");
        endMessage();
        return m_bytes;
    }

protected:
    void paragraph(Para kind, int level, const Spans &spans) override
    {
        switch (kind) {
            case Para::title:
                m_out += QStringLiteral("<h1>");
                appendSpans(spans);
                m_out += QStringLiteral("</h1>\n");
                return;
            case Para::heading: {
                const QString tag = QStringLiteral("h%1").arg(level);
                m_out += u'<' + tag + u'>';
                appendSpans(spans);
                m_out += QStringLiteral("</") + tag + QStringLiteral(">\n");
                return;
            }
            case Para::code:
                m_out += QStringLiteral("<pre>");
                for (const Span &span : spans)
                    appendHtml(m_out, span.text, false);
                m_out += QStringLiteral("</pre>\n");
                return;
            case Para::quote:
                m_out += QStringLiteral("<blockquote>");
                appendSpans(spans);
                m_out += QStringLiteral("</blockquote>\n");
                return;
            case Para::item:
                appendSpans(spans);
                return;
            case Para::speaker:
                m_out += QStringLiteral("<p class=\"speaker\">");
                break;
            case Para::secondary:
                m_out += QStringLiteral("<p class=\"secondary\">");
                break;
            case Para::body:
                m_out += QStringLiteral("<p>");
                break;
        }
        appendSpans(spans);
        m_out += QStringLiteral("</p>\n");
    }

    void openList(bool ordered, qint64 start) override
    {
        if (!ordered)
            m_out += QStringLiteral("<ul>");
        else if (start > 1)
            m_out += QStringLiteral("<ol start=\"%1\">").arg(start);
        else
            m_out += QStringLiteral("<ol>");
        m_ordered.append(ordered);
    }
    void closeList() override { m_out += m_ordered.takeLast() ? QStringLiteral("</ol>\n") : QStringLiteral("</ul>\n"); }
    void openItem() override { m_out += QStringLiteral("<li>"); }
    void closeItem() override { m_out += QStringLiteral("</li>\n"); }

    void table(const QList<QList<Spans>> &rows) override
    {
        m_out += QStringLiteral("<table>\n");
        for (qsizetype r = 0; r < rows.size(); ++r) {
            const QString cell = r == 0 ? QStringLiteral("th") : QStringLiteral("td");
            m_out += QStringLiteral("<tr>");
            for (const Spans &spans : rows.at(r)) {
                m_out += u'<' + cell + u'>';
                appendSpans(spans);
                m_out += QStringLiteral("</") + cell + u'>';
            }
            m_out += QStringLiteral("</tr>\n");
        }
        m_out += QStringLiteral("</table>\n");
    }

    void rule() override { m_out += QStringLiteral("<hr/>\n"); }

    void endMessage() override
    {
        m_bytes += m_out.toUtf8();
        m_out.clear();
    }

private:
    void appendSpans(const Spans &spans)
    {
        for (const Span &span : spans) {
            QString close;
            const auto wrap = [&](const QString &open, const QString &end) {
                m_out += open;
                close.prepend(end);
            };
            if (!span.href.isEmpty()) {
                m_out += QStringLiteral("<a href=\"");
                appendHtml(m_out, span.href, false);
                m_out += QStringLiteral("\">");
                close = QStringLiteral("</a>");
            }
            if (span.styles & kSecondary)
                wrap(QStringLiteral("<span class=\"secondary\">"), QStringLiteral("</span>"));
            if (span.styles & kLabel)
                wrap(QStringLiteral("<span class=\"label\">"), QStringLiteral("</span>"));
            if (span.styles & InlineRun::Strong)
                wrap(QStringLiteral("<strong>"), QStringLiteral("</strong>"));
            if (span.styles & InlineRun::Emphasis)
                wrap(QStringLiteral("<em>"), QStringLiteral("</em>"));
            if (span.styles & InlineRun::Code)
                wrap(QStringLiteral("<code>"), QStringLiteral("</code>"));
            appendHtml(m_out, span.text);
            m_out += close;
        }
    }

    QString m_out;          // the message being written
    QByteArray m_bytes;     // the file so far
    QList<bool> m_ordered;  // the open lists, outermost first
};

// --- ODT -------------------------------------------------------------------------

// A zip archive (the ODF package) made in memory: the "mimetype" entry first
// and stored, the others deflated as their bytes come.
class ZipArchive {
public:
    ZipArchive()
    {
        const QDateTime now = QDateTime::currentDateTime();
        const QDate date = now.date();
        const QTime time = now.time();
        m_dosDate = quint16(((std::max(date.year(), 1980) - 1980) << 9) | (date.month() << 5) | date.day());
        m_dosTime = quint16((time.hour() << 11) | (time.minute() << 5) | (time.second() / 2));
    }
    ~ZipArchive()
    {
        if (m_open)
            deflateEnd(&m_stream);
    }
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    void addStored(const QByteArray &name, const QByteArray &bytes)
    {
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(bytes.constData()), uInt(bytes.size())));
        addEntry(name, 0, crc, bytes, quint32(bytes.size()));
    }

    // An entry whose bytes come in parts, deflated as they come.
    bool begin(const QByteArray &name)
    {
        m_name = name;
        m_crc = quint32(crc32(0, nullptr, 0));
        m_size = 0;
        m_deflated.clear();
        m_stream = {};
        m_open = deflateInit2(&m_stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
        return m_open;
    }
    bool write(const QByteArray &bytes) { return m_open && deflateBytes(bytes, Z_NO_FLUSH); }
    bool end()
    {
        if (!m_open || !deflateBytes({}, Z_FINISH))
            return false;
        deflateEnd(&m_stream);
        m_open = false;
        addEntry(m_name, 8, m_crc, m_deflated, m_size);
        m_deflated.clear();
        return true;
    }
    bool addDeflated(const QByteArray &name, const QByteArray &bytes) { return begin(name) && write(bytes) && end(); }

    // The archive, its central directory written.
    QByteArray finish()
    {
        QByteArray directory;
        for (const Entry &entry : std::as_const(m_entries))
            directory += header(0x02014b50, entry, true);
        QByteArray end;
        put32(end, 0x06054b50);
        put16(end, 0);
        put16(end, 0);
        put16(end, quint16(m_entries.size()));
        put16(end, quint16(m_entries.size()));
        put32(end, quint32(directory.size()));
        put32(end, quint32(m_archive.size()));
        put16(end, 0);
        return m_archive + directory + end;
    }

private:
    struct Entry {
        QByteArray name;
        quint16 method = 0;
        quint32 crc = 0;
        quint32 packed = 0;
        quint32 size = 0;
        quint32 offset = 0;
    };

    static void put16(QByteArray &out, quint16 value)
    {
        const quint16 le = qToLittleEndian(value);
        out.append(reinterpret_cast<const char *>(&le), 2);
    }
    static void put32(QByteArray &out, quint32 value)
    {
        const quint32 le = qToLittleEndian(value);
        out.append(reinterpret_cast<const char *>(&le), 4);
    }

    // A local header, or with `central` the central directory's record.
    QByteArray header(quint32 signature, const Entry &entry, bool central) const
    {
        QByteArray out;
        put32(out, signature);
        if (central)
            put16(out, 20);  // made by
        put16(out, 20);      // needed to extract
        put16(out, 0x0800);  // names in UTF-8
        put16(out, entry.method);
        put16(out, m_dosTime);
        put16(out, m_dosDate);
        put32(out, entry.crc);
        put32(out, entry.packed);
        put32(out, entry.size);
        put16(out, quint16(entry.name.size()));
        put16(out, 0);  // extra field
        if (central) {
            put16(out, 0);  // comment
            put16(out, 0);  // disk
            put16(out, 0);  // internal attributes
            put32(out, 0);  // external attributes
            put32(out, entry.offset);
        }
        return out + entry.name;
    }

    void addEntry(const QByteArray &name, quint16 method, quint32 crc, const QByteArray &data, quint32 size)
    {
        const Entry entry{name, method, crc, quint32(data.size()), size, quint32(m_archive.size())};
        m_archive += header(0x04034b50, entry, false);
        m_archive += data;
        m_entries.append(entry);
    }

    bool deflateBytes(const QByteArray &bytes, int flush)
    {
        m_crc = quint32(crc32(m_crc, reinterpret_cast<const Bytef *>(bytes.constData()), uInt(bytes.size())));
        m_size += quint32(bytes.size());
        m_stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
        m_stream.avail_in = uInt(bytes.size());
        char chunk[16384];
        int status = Z_OK;
        do {
            m_stream.next_out = reinterpret_cast<Bytef *>(chunk);
            m_stream.avail_out = sizeof chunk;
            status = deflate(&m_stream, flush);
            if (status == Z_STREAM_ERROR)
                return false;
            m_deflated.append(chunk, qsizetype(sizeof chunk - m_stream.avail_out));
        } while (m_stream.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
        return true;
    }

    QByteArray m_archive;
    QList<Entry> m_entries;
    quint16 m_dosDate = 0;
    quint16 m_dosTime = 0;
    // The entry being deflated.
    z_stream m_stream = {};
    bool m_open = false;
    QByteArray m_name;
    QByteArray m_deflated;
    quint32 m_crc = 0;
    quint32 m_size = 0;
};

const char kOdfNamespaces[] =
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
    "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
    "xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
    "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" "
    "office:version=\"1.2\"";

// The document's styles: paragraphs (P…), runs (T…), lists, the table.
QString odtStyles()
{
    const QString mono = MarkdownView::monospaceFamily();
    QString out = QStringLiteral(
        "<office:font-face-decls><style:font-face style:name=\"Inter\" svg:font-family=\"Inter\"/>"
        "<style:font-face style:name=\"Mono\" svg:font-family=\"");
    appendXml(out, mono);
    out += QStringLiteral("\"/></office:font-face-decls><office:automatic-styles>");
    // Margins in centimetres above and below; more paragraph and text properties.
    const auto paragraphStyle = [&out](const QString &name, double top, double bottom, const QString &paragraph,
                                       const QString &text) {
        out += QStringLiteral(
                   "<style:style style:name=\"%1\" style:family=\"paragraph\">"
                   "<style:paragraph-properties fo:margin-top=\"%2cm\" fo:margin-bottom=\"%3cm\" %4/>"
                   "<style:text-properties %5/></style:style>")
                   .arg(name)
                   .arg(top)
                   .arg(bottom)
                   .arg(paragraph, text);
    };
    const QString body = QStringLiteral("style:font-name=\"Inter\" fo:font-size=\"10.5pt\"");
    const QString secondary = body + QStringLiteral(" fo:color=\"#6b7280\"");
    paragraphStyle(QStringLiteral("PTitle"), 0, 0.2, {},
                   QStringLiteral("style:font-name=\"Inter\" fo:font-size=\"20pt\" fo:font-weight=\"bold\""));
    paragraphStyle(QStringLiteral("PBody"), 0.1, 0.1, {}, body);
    paragraphStyle(QStringLiteral("PSecondary"), 0.1, 0.1, {}, secondary);
    paragraphStyle(QStringLiteral("PSpeaker"), 0.42, 0.1, QStringLiteral("fo:keep-with-next=\"always\""), body);
    paragraphStyle(QStringLiteral("PQuote"), 0.1, 0.1, QStringLiteral("fo:margin-left=\"0.48cm\""), secondary);
    paragraphStyle(QStringLiteral("PCode"), 0.1, 0.1,
                   QStringLiteral("fo:margin-left=\"0.16cm\" fo:background-color=\"#f1f3f5\" fo:padding=\"0.05cm\""),
                   QStringLiteral("style:font-name=\"Mono\" fo:font-size=\"9pt\""));
    paragraphStyle(QStringLiteral("PRule"), 0.1, 0.1,
                   QStringLiteral("fo:border-bottom=\"0.5pt solid #d1d5db\" fo:padding-bottom=\"0.05cm\""), body);
    paragraphStyle(QStringLiteral("PCell"), 0, 0, {}, body);
    static constexpr double headingSizes[] = {15, 13, 11.5, 10.5, 10.5, 10.5};
    for (int level = 1; level <= 6; ++level)
        paragraphStyle(QStringLiteral("PH%1").arg(level), level <= 2 ? 0.26 : 0.16, 0.1,
                       QStringLiteral("fo:keep-with-next=\"always\""),
                       QStringLiteral("style:font-name=\"Inter\" fo:font-size=\"%1pt\" fo:font-weight=\"%2\"")
                           .arg(headingSizes[level - 1])
                           .arg(level <= 2 ? QStringLiteral("bold") : QStringLiteral("600")));
    const auto textStyle = [&out](const QString &name, const QString &text) {
        out += QStringLiteral(
                   "<style:style style:name=\"%1\" style:family=\"text\"><style:text-properties %2/>"
                   "</style:style>")
                   .arg(name, text);
    };
    textStyle(QStringLiteral("TStrong"), QStringLiteral("fo:font-weight=\"bold\""));
    textStyle(QStringLiteral("TLabel"), QStringLiteral("fo:font-weight=\"600\""));
    textStyle(QStringLiteral("TEmphasis"), QStringLiteral("fo:font-style=\"italic\""));
    textStyle(QStringLiteral("TCode"), QStringLiteral("style:font-name=\"Mono\" fo:background-color=\"#f1f3f5\""));
    textStyle(QStringLiteral("TSecondary"), QStringLiteral("fo:color=\"#6b7280\""));
    textStyle(QStringLiteral("TLink"),
              QStringLiteral("fo:color=\"#1d4ed8\" style:text-underline-style=\"solid\" "
                             "style:text-underline-width=\"auto\" style:text-underline-color=\"font-color\""));
    // Bullets and numbers at every depth.
    static constexpr char16_t bullets[] = {u'\u2022', u'\u25E6', u'\u25AA'};
    for (const bool ordered : {false, true}) {
        out += QStringLiteral("<text:list-style style:name=\"%1\">")
                   .arg(ordered ? QStringLiteral("LNumber") : QStringLiteral("LBullet"));
        for (int level = 1; level <= 10; ++level) {
            out += ordered ? QStringLiteral(
                                 "<text:list-level-style-number text:level=\"%1\" style:num-format=\"1\" "
                                 "style:num-suffix=\".\">")
                                 .arg(level)
                           : QStringLiteral("<text:list-level-style-bullet text:level=\"%1\" text:bullet-char=\"%2\">")
                                 .arg(level)
                                 .arg(QChar(bullets[(level - 1) % 3]));
            out += QStringLiteral(
                       "<style:list-level-properties text:space-before=\"%1cm\" "
                       "text:min-label-width=\"0.5cm\"/>")
                       .arg(0.5 * (level - 1));
            out += ordered ? QStringLiteral("</text:list-level-style-number>")
                           : QStringLiteral("</text:list-level-style-bullet>");
        }
        out += QStringLiteral("</text:list-style>");
    }
    out += QStringLiteral(
        "<style:style style:name=\"Table\" style:family=\"table\"><style:table-properties style:rel-width=\"100%\" "
        "table:align=\"margins\" fo:margin-top=\"0.1cm\" fo:margin-bottom=\"0.1cm\"/></style:style>"
        "<style:style style:name=\"Cell\" style:family=\"table-cell\"><style:table-cell-properties "
        "fo:border=\"0.5pt solid #d1d5db\" fo:padding=\"0.1cm\"/></style:style>"
        "</office:automatic-styles>");
    return out;
}

class OdtWriter final : public Walker {
public:
    OdtWriter(const Heading &heading, const QLocale &locale) : Walker(locale)
    {
        m_title = heading.title.trimmed().isEmpty() ? headingTitle(heading) : heading.title;
        m_archive.addStored(QByteArrayLiteral("mimetype"),
                            QByteArrayLiteral("application/vnd.oasis.opendocument.text"));
        m_ok = m_archive.begin(QByteArrayLiteral("content.xml"));
        m_out = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content ") +
                QLatin1String(kOdfNamespaces) + u'>' + odtStyles() + QStringLiteral("<office:body><office:text>");
        addHeading(heading);
        flush();
    }

    QByteArray finish() override
    {
        m_out += QStringLiteral("</office:text></office:body></office:document-content>\n");
        flush();
        if (!m_ok || !m_archive.end())
            return {};
        QString meta = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-meta ") +
                       QLatin1String(kOdfNamespaces) +
                       QStringLiteral("><office:meta><meta:generator>Corvanta</meta:generator><dc:title>");
        appendXml(meta, m_title);
        meta += QStringLiteral("</dc:title></office:meta></office:document-meta>\n");
        const QByteArray manifest = QByteArrayLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
            "manifest:version=\"1.2\">"
            "<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" "
            "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
            "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
            "<manifest:file-entry manifest:full-path=\"meta.xml\" manifest:media-type=\"text/xml\"/>"
            "</manifest:manifest>\n");
        if (!m_archive.addDeflated(QByteArrayLiteral("meta.xml"), meta.toUtf8()) ||
            !m_archive.addDeflated(QByteArrayLiteral("META-INF/manifest.xml"), manifest))
            return {};
        return m_archive.finish();
    }

protected:
    void paragraph(Para kind, int level, const Spans &spans) override
    {
        QString style;
        switch (kind) {
            case Para::title:
                style = QStringLiteral("PTitle");
                break;
            case Para::secondary:
                style = QStringLiteral("PSecondary");
                break;
            case Para::speaker:
                style = QStringLiteral("PSpeaker");
                break;
            case Para::body:
            case Para::item:
                style = QStringLiteral("PBody");
                break;
            case Para::code:
                style = QStringLiteral("PCode");
                break;
            case Para::quote:
                style = QStringLiteral("PQuote");
                break;
            case Para::heading:
                m_out += QStringLiteral("<text:h text:style-name=\"PH%1\" text:outline-level=\"%1\">").arg(level);
                m_lineStart = true;
                appendSpans(spans);
                m_out += QStringLiteral("</text:h>");
                return;
        }
        writeParagraph(style, spans);
    }

    void openList(bool ordered, qint64 start) override
    {
        m_out += QStringLiteral("<text:list text:style-name=\"%1\">")
                     .arg(ordered ? QStringLiteral("LNumber") : QStringLiteral("LBullet"));
        m_start = ordered && start > 1 ? start : 0;
    }
    void closeList() override { m_out += QStringLiteral("</text:list>"); }
    void openItem() override
    {
        if (m_start > 0)
            m_out += QStringLiteral("<text:list-item text:start-value=\"%1\">").arg(m_start);
        else
            m_out += QStringLiteral("<text:list-item>");
        m_start = 0;
    }
    void closeItem() override { m_out += QStringLiteral("</text:list-item>"); }

    void table(const QList<QList<Spans>> &rows) override
    {
        m_out += QStringLiteral(
                     "<table:table table:name=\"Table%1\" table:style-name=\"Table\">"
                     "<table:table-column table:number-columns-repeated=\"%2\"/>")
                     .arg(++m_tables)
                     .arg(rows.value(0).size());
        for (qsizetype r = 0; r < rows.size(); ++r) {
            if (r == 0)
                m_out += QStringLiteral("<table:table-header-rows>");
            m_out += QStringLiteral("<table:table-row>");
            for (const Spans &spans : rows.at(r)) {
                m_out += QStringLiteral("<table:table-cell table:style-name=\"Cell\" office:value-type=\"string\">");
                writeParagraph(QStringLiteral("PCell"), spans);
                m_out += QStringLiteral("</table:table-cell>");
            }
            m_out += QStringLiteral("</table:table-row>");
            if (r == 0)
                m_out += QStringLiteral("</table:table-header-rows>");
        }
        m_out += QStringLiteral("</table:table>");
    }

    void rule() override { m_out += QStringLiteral("<text:p text:style-name=\"PRule\"/>"); }

    // What each message adds is deflated as it comes, so the text of the
    // whole conversation is never held.
    void endMessage() override { flush(); }

private:
    void flush()
    {
        if (m_ok && !m_out.isEmpty())
            m_ok = m_archive.write(m_out.toUtf8());
        m_out.clear();
    }

    void writeParagraph(const QString &style, const Spans &spans)
    {
        m_out += QStringLiteral("<text:p text:style-name=\"") + style + QStringLiteral("\">");
        m_lineStart = true;
        appendSpans(spans);
        m_out += QStringLiteral("</text:p>");
    }

    void appendSpans(const Spans &spans)
    {
        for (const Span &span : spans) {
            QString close;
            const auto wrap = [&](const QString &style) {
                m_out += QStringLiteral("<text:span text:style-name=\"") + style + QStringLiteral("\">");
                close += QStringLiteral("</text:span>");
            };
            if (!span.href.isEmpty()) {
                m_out += QStringLiteral("<text:a xlink:type=\"simple\" xlink:href=\"");
                appendXml(m_out, span.href);
                m_out += QStringLiteral("\">");
                wrap(QStringLiteral("TLink"));
            }
            if (span.styles & kSecondary)
                wrap(QStringLiteral("TSecondary"));
            if (span.styles & kLabel)
                wrap(QStringLiteral("TLabel"));
            if (span.styles & InlineRun::Strong)
                wrap(QStringLiteral("TStrong"));
            if (span.styles & InlineRun::Emphasis)
                wrap(QStringLiteral("TEmphasis"));
            if (span.styles & InlineRun::Code)
                wrap(QStringLiteral("TCode"));
            appendText(span.text);
            m_out += close;
            if (!span.href.isEmpty())
                m_out += QStringLiteral("</text:a>");
        }
    }

    // ODF collapses runs of spaces: a second space on, and any at the start of
    // a line, is written as <text:s/>; tabs and line breaks as elements.
    void appendText(QStringView text)
    {
        qsizetype spaces = 0;
        const auto flushSpaces = [&] {
            if (spaces == 0)
                return;
            if (!m_lineStart) {
                m_out += u' ';
                --spaces;
            }
            if (spaces > 0)
                m_out += QStringLiteral("<text:s text:c=\"%1\"/>").arg(spaces);
            spaces = 0;
            m_lineStart = false;
        };
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c == u' ') {
                ++spaces;
                continue;
            }
            flushSpaces();
            if (lineBreak(c)) {
                m_out += QStringLiteral("<text:line-break/>");
                m_lineStart = true;
            } else if (c == u'\t') {
                m_out += QStringLiteral("<text:tab/>");
                m_lineStart = false;
            } else if (c != u'\r') {
                appendXml(m_out, text.mid(i, 1));
                m_lineStart = false;
            }
        }
        flushSpaces();
    }

    ZipArchive m_archive;
    QString m_out;  // content not yet deflated
    QString m_title;
    bool m_ok = false;
    bool m_lineStart = true;
    qint64 m_start = 0;  // the number the next item starts a list at, 0 for none
    int m_tables = 0;
};

}  // namespace

std::unique_ptr<FileWriter> FileWriter::make(Format format, const Heading &heading, const QLocale &locale)
{
    switch (format) {
        case Format::html:
            return std::make_unique<HtmlWriter>(heading, locale);
        case Format::odt:
            return std::make_unique<OdtWriter>(heading, locale);
        case Format::pdf:
        case Format::markdown:
            break;
    }
    return nullptr;
}

QByteArray writeFile(Format format, const Heading &heading, std::span<const ChatMessage> messages,
                     const QLocale &locale)
{
    const std::unique_ptr<FileWriter> writer = FileWriter::make(format, heading, locale);
    if (!writer)
        return {};
    for (const ChatMessage &message : messages)
        writer->add(message);
    return writer->finish();
}

}  // namespace exportdoc
