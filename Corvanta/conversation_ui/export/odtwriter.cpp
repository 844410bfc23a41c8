/*
 * Builds an OpenDocument text package as a stream: the parts of a conversation become XML in a
 * string buffer, which is deflated into the archive's content.xml as it grows. The constructor
 * opens the package and writes the styles and the heading, each add() walks one message, and
 * finish() closes the XML, adds the metadata and the manifest and returns the bytes. walkHeading
 * and walkMessage get the writer itself and call back its part methods, which append to m_out.
 * Content refers to styles by name, so the names written at the start and those used later come
 * from the same helpers or the same literals. A failed archive call clears m_ok, after which add()
 * does nothing and finish() returns an empty array.
 */
#include "odtwriter.h"

#include "exportstyle.h"
#include "exportwalk.h"
#include "exportxml.h"

#include <QCoreApplication>

namespace exportdoc {

namespace {

// Shared by the roots of content.xml and meta.xml, so the version attribute is at the end of both.
// A caller puts a space before it and the closing bracket after it.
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

// A length in CSS pixels, in points.
QString pt(qreal pixels)
{
    // CSS has 96 pixels to the inch and points are 72, hence 0.75: 16 pixels give "12pt".
    // QString::number ignores the locale, so the decimal separator stays a point, as XML lengths
    // need.
    return QString::number(pixels * 0.75) + QStringLiteral("pt");
}

// The names of the paragraph and text styles.
QString paragraphStyleName(Para kind, int level = 0)
{
    // Used both to define a style and to refer to it. A kind and level that style::kinds() does
    // not list would name a style that odtStyles() never defined.
    return QStringLiteral("P-") + style::name(kind, level);
}

// The prefix differs from that of paragraph styles, so a run and a paragraph kind of the same name
// stay apart.
QString textStyleName(run::Style style)
{
    return QStringLiteral("T-") + style::name(style);
}

// A rule's line, under its paragraph.
QString ruleBorder()
{
    return pt(style::kRuleWidth) + QStringLiteral(" solid ") + style::hex(style::kRule);
}

// A paragraph style of a look; `more` adds paragraph properties.
QString paragraphStyle(const QString &name, const style::Block &look, const QString &more = {})
{
    // The first element is left open after the margins, so that the optional attributes and `more`
    // can still join it; it is closed only where the text properties begin.
    QString out = QStringLiteral("<style:style style:name=\"") + name +
                  QStringLiteral("\" style:family=\"paragraph\"><style:paragraph-properties fo:margin-top=\"") +
                  pt(look.top) + QStringLiteral("\" fo:margin-bottom=\"") + pt(look.bottom) +
                  QStringLiteral("\" fo:margin-left=\"") + pt(look.left) + u'"';
    if (look.background)
        out += QStringLiteral(" fo:background-color=\"") + style::hex(*look.background) + u'"';
    if (look.padding > 0)
        out += QStringLiteral(" fo:padding=\"") + pt(look.padding) + u'"';
    if (look.keepWithNext)
        out += QStringLiteral(" fo:keep-with-next=\"always\"");
    // Both arg() calls bind to the one literal before them, not to the whole sum, so a percent
    // sign in `name` or `more` is not taken for a placeholder.
    out += more + QStringLiteral("/><style:text-properties style:font-name=\"") + style::familyName(look.family) +
           QStringLiteral("\" fo:font-size=\"%1pt\" fo:font-weight=\"%2\" fo:color=\"")
               .arg(look.pointSize)
               .arg(look.weight) +
           style::hex(look.colour) + QStringLiteral("\"/></style:style>");
    return out;
}

// Writes only the properties the look sets. What is left out comes from the enclosing span or
// paragraph, which is how nested spans combine, such as a weight from one and a colour from
// another.
QString textStyle(const QString &name, const style::Run &look)
{
    QString out = QStringLiteral("<style:style style:name=\"") + name +
                  QStringLiteral("\" style:family=\"text\"><style:text-properties");
    // The sign picks the side: above zero is superscript, below zero subscript, and zero writes
    // nothing. The text is set at 58% of its size.
    if (look.script)
        out += look.script > 0 ? QStringLiteral(" style:text-position=\"super 58%\"")
                               : QStringLiteral(" style:text-position=\"sub 58%\"");
    if (look.weight)
        out += QStringLiteral(" fo:font-weight=\"%1\"").arg(*look.weight);
    if (look.italic)
        out += QStringLiteral(" fo:font-style=\"italic\"");
    if (look.underline)
        out += QStringLiteral(
            " style:text-underline-style=\"solid\" style:text-underline-width=\"auto\" "
            "style:text-underline-color=\"font-color\"");
    if (look.family)
        out += QStringLiteral(" style:font-name=\"") + style::familyName(*look.family) + u'"';
    if (look.colour)
        out += QStringLiteral(" fo:color=\"") + style::hex(*look.colour) + u'"';
    if (look.background)
        out += QStringLiteral(" fo:background-color=\"") + style::hex(*look.background) + u'"';
    return out + QStringLiteral("/></style:style>");
}

QChar bulletChar(style::Bullet bullet)
{
    switch (bullet) {
        case style::Bullet::disc:
            return QChar(0x2022);
        case style::Bullet::circle:
            return QChar(0x25E6);
        case style::Bullet::square:
            return QChar(0x25AA);
    }
    // Reached only by a value outside the three enumerators; it falls back to the disc.
    return QChar(0x2022);
}

// The document's fonts and styles: exportstyle.h in ODF.
QString odtStyles()
{
    // All styles go into content.xml as automatic styles, so the package needs no separate styles
    // entry. They must come before the body, in this order: font faces, then styles.
    QString out = QStringLiteral("<office:font-face-decls>");
    for (const style::Family family : {style::Family::body, style::Family::monospace}) {
        QString name;
        appendXml(name, style::familyName(family));
        out += QStringLiteral("<style:font-face style:name=\"") + name + QStringLiteral("\" svg:font-family=\"") +
               name + QStringLiteral("\"/>");
    }
    out += QStringLiteral("</office:font-face-decls><office:automatic-styles>");
    // One style for each kind and level the walk can write, under the name that paragraph() looks
    // up.
    for (const style::Kind &kind : style::kinds())
        out += paragraphStyle(paragraphStyleName(kind.kind, kind.level), style::block(kind.kind, kind.level));
    out += paragraphStyle(QStringLiteral("P-cell"), style::cell(false));
    out += paragraphStyle(QStringLiteral("P-header-cell"), style::cell(true));
    // Body text with a line along its bottom edge, passed in as the extra paragraph property.
    out += paragraphStyle(QStringLiteral("P-rule"), style::block(Para::body),
                          QStringLiteral(" fo:border-bottom=\"") + ruleBorder() + u'"');
    for (const run::Style style : run::kAll)
        out += textStyle(textStyleName(style), style::runOf(style));
    // One list style for each sort of list, holding all its levels: a nested list needs only the
    // name, and its depth picks the level.
    for (const bool ordered : {false, true}) {
        out += QStringLiteral("<text:list-style style:name=\"%1\">")
                   .arg(ordered ? QStringLiteral("LNumber") : QStringLiteral("LBullet"));
        // ODF counts levels from 1 and style::bullet from 0, hence the level - 1. Each level is
        // pushed in by the widths of those outside it: at level 3 the label starts at two indents
        // and has one indent of width, so the text starts at three.
        for (int level = 1; level <= 10; ++level) {
            out += ordered ? QStringLiteral(
                                 "<text:list-level-style-number text:level=\"%1\" style:num-format=\"1\" "
                                 "style:num-suffix=\".\">")
                                 .arg(level)
                           : QStringLiteral("<text:list-level-style-bullet text:level=\"%1\" text:bullet-char=\"%2\">")
                                 .arg(level)
                                 .arg(bulletChar(style::bullet(level - 1)));
            out += QStringLiteral("<style:list-level-properties text:space-before=\"") +
                   pt(style::kListIndent * (level - 1)) + QStringLiteral("\" text:min-label-width=\"") +
                   pt(style::kListIndent) + QStringLiteral("\"/>");
            out += ordered ? QStringLiteral("</text:list-level-style-number>")
                           : QStringLiteral("</text:list-level-style-bullet>");
        }
        out += QStringLiteral("</text:list-style>");
    }
    // A table keeps the same distance from its neighbours as a body paragraph.
    const style::Block body = style::block(Para::body);
    out += QStringLiteral(
               "<style:style style:name=\"Table\" style:family=\"table\"><style:table-properties "
               "style:rel-width=\"100%\" table:align=\"margins\" fo:margin-top=\"") +
           pt(body.top) + QStringLiteral("\" fo:margin-bottom=\"") + pt(body.bottom) +
           QStringLiteral(
               "\"/></style:style><style:style style:name=\"Cell\" style:family=\"table-cell\">"
               "<style:table-cell-properties fo:border=\"") +
           pt(style::kTableBorder) + QStringLiteral(" solid ") + style::hex(style::kTableBorderColour) +
           QStringLiteral("\" fo:padding=\"") + pt(style::kCellPadding) +
           QStringLiteral("\"/></style:style></office:automatic-styles>");
    return out;
}

}  // namespace

OdtWriter::OdtWriter(const Heading &heading, const QLocale &locale, quint64 zipLimit)
    : m_archive(zipLimit), m_locale(locale), m_title(documentTitle(heading.title))
{
    // ODF wants the mimetype entry first in the package and uncompressed, so that the file type
    // can be read at a fixed place. content.xml is then left open for flush() to write into until
    // finish() ends it.
    m_ok = m_archive.addStored("mimetype", "application/vnd.oasis.opendocument.text") && m_archive.begin("content.xml");
    m_out = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content ") +
            QLatin1String(kOdfNamespaces) + u'>' + odtStyles() + QStringLiteral("<office:body><office:text>");
    walkHeading(*this, heading, m_locale);
    flush();
}

bool OdtWriter::add(const ChatMessage &message)
{
    // After a failure the message is not even walked; the false result tells the caller to stop.
    if (!m_ok)
        return false;
    walkMessage(*this, message, m_locale);
    flush();
    return m_ok;
}

QByteArray OdtWriter::finish()
{
    // Closes what the constructor opened. It has to go through flush() before the entry is ended,
    // since later writes would no longer belong to content.xml.
    m_out += QStringLiteral("</office:text></office:body></office:document-content>\n");
    flush();
    m_ok = m_ok && m_archive.end();
    // m_ok stays false here, so error() has a message to give.
    if (!m_ok)
        return {};
    QString meta = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-meta ") +
                   QLatin1String(kOdfNamespaces) +
                   QStringLiteral("><office:meta><meta:generator>Corvanta</meta:generator><dc:title>");
    // The title is the user's text, so it is escaped before it goes between the tags.
    appendXml(meta, m_title);
    meta += QStringLiteral("</dc:title></office:meta></office:document-meta>\n");
    // Lists the package itself and its two XML entries with their types. An entry added to the
    // archive needs a line here too.
    const QByteArray manifest = QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
        "manifest:version=\"1.2\">"
        "<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" "
        "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
        "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
        "<manifest:file-entry manifest:full-path=\"meta.xml\" manifest:media-type=\"text/xml\"/>"
        "</manifest:manifest>\n");
    m_ok = m_archive.addDeflated("meta.xml", meta.toUtf8()) && m_archive.addDeflated("META-INF/manifest.xml", manifest);
    QByteArray package = m_ok ? m_archive.finish() : QByteArray();
    // An empty package counts as a failure, so error() and the returned bytes agree.
    m_ok = !package.isEmpty();
    return package;
}

QString OdtWriter::error() const
{
    // Tested before m_ok, since passing the size limit also makes writing fail, and the reader
    // should get the cause and the way out, not the general message.
    if (m_archive.tooLarge())
        return QCoreApplication::translate(
            "ConversationDocument",
            "The conversation is too long for an OpenDocument file, which holds at most 4 GB. Export it as a PDF, "
            "a web page or Markdown.");
    return m_ok ? QString() : QCoreApplication::translate("ConversationDocument", "The document could not be made.");
}

// What each part adds is deflated as it comes, so the text of the whole
// conversation, or of a long table, is never held.
void OdtWriter::flush()
{
    if (m_ok && !m_out.isEmpty())
        m_ok = m_archive.write(m_out.toUtf8());
    // Cleared even when nothing was written: after a failure the rest of a message is still
    // walked, and its text would otherwise pile up.
    m_out.clear();
}

void OdtWriter::flushWhenLong()
{
    // Called after a whole paragraph, table header or row, so the buffer can pass kFlushAt by one
    // such part but a long message does not gather in memory.
    if (m_out.size() >= kFlushAt)
        flush();
}

void OdtWriter::paragraph(Para kind, int level, const Spans &spans)
{
    // Headings get their own element with an outline level, which is what lets a reader build a
    // navigator or table of contents; the look comes from the style alone.
    if (kind == Para::heading) {
        m_out += QStringLiteral("<text:h text:style-name=\"") + paragraphStyleName(kind, level) +
                 QStringLiteral("\" text:outline-level=\"%1\">").arg(level);
        // Reset for each heading or paragraph, or a leading space would be judged by how the
        // previous one ended.
        m_lineStart = true;
        appendSpans(spans);
        m_out += QStringLiteral("</text:h>");
    } else {
        writeParagraph(paragraphStyleName(kind, level), spans);
    }
    flushWhenLong();
}

void OdtWriter::openList(OpenLists lists)
{
    // The innermost list decides the style, so `lists` must not be empty. A bulleted list inside a
    // numbered one switches to LBullet and keeps its depth.
    m_out += QStringLiteral("<text:list text:style-name=\"%1\">")
                 .arg(lists.back().ordered ? QStringLiteral("LNumber") : QStringLiteral("LBullet"));
}

// A numbered list that starts past 1 says so at its first item.
void OdtWriter::openItem(OpenLists lists)
{
    const OpenList &list = lists.back();
    // `items` already counts the item being opened, so 1 means the first. A list starting at 4
    // gives its first item the value 4, and the later ones count on from it without an attribute.
    if (list.ordered && list.items == 1 && list.start > 1)
        m_out += QStringLiteral("<text:list-item text:start-value=\"%1\">").arg(list.start);
    else
        m_out += QStringLiteral("<text:list-item>");
}

void OdtWriter::openTable(const QList<Spans> &header)
{
    // The running number keeps table names unique in the document. The header sets the column
    // count, and its row sits in the header group, which is repeated on each page the table runs
    // over.
    m_out += QStringLiteral(
                 "<table:table table:name=\"Table%1\" table:style-name=\"Table\">"
                 "<table:table-column table:number-columns-repeated=\"%2\"/><table:table-header-rows>"
                 "<table:table-row>")
                 .arg(++m_tables)
                 .arg(header.size());
    for (const Spans &spans : header) {
        m_out += QStringLiteral("<table:table-cell table:style-name=\"Cell\" office:value-type=\"string\">");
        writeParagraph(QStringLiteral("P-header-cell"), spans);
        m_out += QStringLiteral("</table:table-cell>");
    }
    m_out += QStringLiteral("</table:table-row></table:table-header-rows>");
    flushWhenLong();
}

void OdtWriter::tableRow(const QList<Spans> &cells, qsizetype missing)
{
    m_out += QStringLiteral("<table:table-row>");
    for (const Spans &spans : cells) {
        m_out += QStringLiteral("<table:table-cell table:style-name=\"Cell\" office:value-type=\"string\">");
        writeParagraph(QStringLiteral("P-cell"), spans);
        m_out += QStringLiteral("</table:table-cell>");
    }
    // Fills a short row up to the table's width so that its borders are complete. In a table of
    // five columns, a row of two cells has `missing` 3 and gets one empty cell element repeated
    // three times; a full row gets none.
    if (missing == 1)
        m_out += QStringLiteral("<table:table-cell table:style-name=\"Cell\"/>");
    else if (missing > 1)
        m_out += QStringLiteral("<table:table-cell table:style-name=\"Cell\" table:number-columns-repeated=\"%1\"/>")
                     .arg(missing);
    m_out += QStringLiteral("</table:table-row>");
    flushWhenLong();
}

void OdtWriter::writeParagraph(const QString &style, const Spans &spans)
{
    m_out += QStringLiteral("<text:p text:style-name=\"") + style + QStringLiteral("\">");
    m_lineStart = true;
    appendSpans(spans);
    m_out += QStringLiteral("</text:p>");
}

void OdtWriter::appendSpans(const Spans &spans)
{
    for (const Span &span : spans) {
        QString close;
        // Opens one element for each style the span has, in the order of run::kAll. Closing tags
        // are put in front of `close`, so they come out in reverse and the elements nest properly.
        for (const run::Style style : run::kAll) {
            if (!(span.styles & style))
                continue;
            // The link element goes outside the link's own text span. Its closing tag is prepended
            // first, so it ends up after that of the span.
            if (style == run::link) {
                m_out += QStringLiteral("<text:a xlink:type=\"simple\" xlink:href=\"");
                appendXml(m_out, span.href);
                m_out += QStringLiteral("\">");
                close.prepend(QStringLiteral("</text:a>"));
            }
            m_out += QStringLiteral("<text:span text:style-name=\"") + textStyleName(style) + QStringLiteral("\">");
            close.prepend(QStringLiteral("</text:span>"));
        }
        appendText(span.text);
        m_out += close;
    }
}

// ODF collapses runs of spaces: a second space on, and any at the start of a
// line, is written as <text:s/>; tabs and line breaks as elements.
void OdtWriter::appendText(QStringView text)
{
    // Spaces are only counted until another character or the end shows how long the run is. "a  b"
    // gives one plain space and one element of count 1; the same two spaces at the start of a line
    // give one element of count 2.
    qsizetype spaces = 0;
    const auto flushSpaces = [&] {
        if (spaces == 0)
            return;
        // A plain space is kept only inside a line, where a reader does not drop it.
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
        if (isLineBreak(c)) {
            m_out += QStringLiteral("<text:line-break/>");
            // Spaces after a break are at the start of a line again, so they all have to be
            // written as elements.
            m_lineStart = true;
        } else if (c == u'\t') {
            m_out += QStringLiteral("<text:tab/>");
            m_lineStart = false;
        } else if (c != u'\r') {
            appendXml(m_out, text.sliced(i, 1));
            m_lineStart = false;
        }
    }
    // Writes the spaces the text ends with, which no later character has flushed.
    flushSpaces();
}

}  // namespace exportdoc
