/*
 * Turns the calls of a document walk into HTML markup, appended to m_out. m_looks is the one
 * switch between two outputs: null gives a page whose elements carry classes for styleSheet() to
 * match, set gives a fragment whose elements carry the style attributes that Looks has prepared.
 * Both take their CSS from the same declaration functions, so a look changed there changes in
 * both. element() names tags and classes for the style sheet and for the markup alike, which keeps
 * selectors and elements in step. Nothing here records which tags are open, so the calls must come
 * nested as the tags are: a list, its items, their content, then the closing calls in reverse.
 */
#include "htmlwriter.h"

#include "exportstyle.h"
#include "exportwalk.h"
#include "exportxml.h"

#include <QStringList>

#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>

namespace exportdoc {

namespace {

// Text for HTML's content or an attribute: line breaks as <br/> when asked.
void appendHtml(QString &out, QStringView text, bool breaks = true)
{
    // Callers pass false where a tag cannot stand, as in <title> and an href value, and for the
    // page's <pre>.
    appendXml(out, text, breaks ? QStringView(u"<br/>") : QStringView());
}

// An element and its class, as a style sheet selects it ("p.speaker").
struct Element {
    // Both names are written into markup and selectors unescaped, so they must be plain
    // identifiers.
    QString tag;
    QString className;
    QString selector() const { return className.isEmpty() ? tag : tag + u'.' + className; }
};

// The element a kind of paragraph is written as: its own (a heading, a list
// item, a quote, code), or a paragraph or heading with its kind's name as
// its class (the title, the matter, a speaker line).
Element element(Para kind, int level)
{
    // A kind listed here has no class, so its rule in the page hangs on the bare tag. The rule for
    // "p" therefore also reaches paragraphs with a class, whose own rule wins by being more
    // specific; a property that only the "p" rule sets would show in them too.
    static const std::pair<Para, const char *> own[] = {
        {Para::body, "p"}, {Para::code, "pre"}, {Para::quote, "blockquote"}, {Para::item, "li"}};
    // The level goes into the tag as given (2 makes "h2"), so it has to be 1 to 6 to name an HTML
    // heading.
    if (kind == Para::heading)
        return {QStringLiteral("h%1").arg(level), {}};
    for (const auto &[named, tag] : own) {
        if (named == kind)
            return {QLatin1String(tag), {}};
    }
    // The class keeps the title's rule apart from the one for a level 1 heading, which is an h1 as
    // well.
    return {kind == Para::title ? QStringLiteral("h1") : QStringLiteral("p"), style::name(kind)};
}

// The element a run's style is written as: its own, or a span of its name.
Element element(run::Style style)
{
    static const std::pair<run::Style, const char *> own[] = {{run::code, "code"},   {run::strong, "strong"},
                                                              {run::emphasis, "em"}, {run::link, "a"},
                                                              {run::raised, "sup"},  {run::lowered, "sub"}};
    for (const auto &[named, tag] : own) {
        if (named == style)
            return {QLatin1String(tag), {}};
    }
    // A style without a tag of its own, such as run::label, can be told apart in the page by this
    // class alone.
    return {QStringLiteral("span"), style::name(style)};
}

QString fontFamily(style::Family family)
{
    // The second part closes the quote and adds the generic family a reader falls back on when it
    // lacks the named font.
    return u'\'' + style::familyName(family) +
           (family == style::Family::monospace ? QStringLiteral("', monospace") : QStringLiteral("', sans-serif"));
}

QString px(qreal value)
{
    // QString::number() writes a decimal point whatever the locale, as CSS needs: 4.5 gives
    // "4.5px".
    return value == 0 ? QStringLiteral("0") : QString::number(value) + QStringLiteral("px");
}

// The declarations of a look, as a style sheet's rule and an element's style
// attribute hold them: "font-family: 'Inter', sans-serif; font-size: …;".
QString blockDeclarations(const style::Block &look)
{
    // The margin runs top, right, bottom, left, with the right one fixed at 0: a top of 6, a
    // bottom of 4 and a left of 0 give "margin: 6px 0 4px 0;". The text ends in a semicolon, so
    // each optional part below, and whatever a caller appends, starts with a space.
    QString declarations =
        QStringLiteral("font-family: ") + fontFamily(look.family) +
        QStringLiteral("; font-size: %1pt; font-weight: %2; color: ").arg(look.pointSize).arg(look.weight) +
        style::hex(look.colour) + QStringLiteral("; margin: ") + px(look.top) + u' ' + u'0' + u' ' + px(look.bottom) +
        u' ' + px(look.left) + u';';
    if (look.background)
        declarations += QStringLiteral(" background: ") + style::hex(*look.background) + u';';
    if (look.padding > 0)
        declarations += QStringLiteral(" padding: ") + px(look.padding) + u';';
    // Asks a printing reader not to break the page between this paragraph and the next.
    if (look.keepWithNext)
        declarations += QStringLiteral(" break-after: avoid;");
    return declarations;
}

QString runDeclarations(const style::Run &look)
{
    // A field left unset writes nothing, so the run inherits it from the text around it. With none
    // set the result is an empty string, which styleSheet() checks for.
    QStringList declarations;
    if (look.weight)
        declarations.append(QStringLiteral("font-weight: %1;").arg(*look.weight));
    if (look.italic)
        declarations.append(QStringLiteral("font-style: italic;"));
    if (look.underline)
        declarations.append(QStringLiteral("text-decoration: underline;"));
    if (look.family)
        declarations.append(QStringLiteral("font-family: ") + fontFamily(*look.family) + u';');
    if (look.colour)
        declarations.append(QStringLiteral("color: ") + style::hex(*look.colour) + u';');
    if (look.background)
        declarations.append(QStringLiteral("background: ") + style::hex(*look.background) + u';');
    return declarations.join(u' ');
}

QString bodyDeclarations()
{
    const style::Block body = style::block(Para::body);
    // The base that other elements inherit from: in the page, table cells declare no font, size or
    // colour of their own and take these.
    return QStringLiteral("font-family: ") + fontFamily(body.family) +
           QStringLiteral("; font-size: %1pt; color: ").arg(body.pointSize) + style::hex(style::kText) + u';';
}

// A code block's lines as they are, wrapped where too long.
constexpr QLatin1String kPre("white-space: pre-wrap;");

QString listDeclarations()
{
    // The indent is padding, and a nested list lies inside its parent's item, so each level steps
    // in by another kListIndent.
    return QStringLiteral("margin: 0; padding-left: ") + px(style::kListIndent) + u';';
}

QString listStyleType(style::Bullet bullet)
{
    // Indexed by the enumerator's value, so the order here must follow style::Bullet, whose values
    // have to be 0 to 2. Looks::bullets relies on the same values.
    static const char *const types[] = {"disc", "circle", "square"};
    return QLatin1String(types[int(bullet)]);
}

QString bulletDeclaration(style::Bullet bullet)
{
    return QStringLiteral("list-style-type: ") + listStyleType(bullet) + u';';
}

QString tableDeclarations()
{
    const style::Block body = style::block(Para::body);
    // A table keeps the same space above and below as a body paragraph. Collapsing makes
    // neighbouring cells share one border line where they would draw two.
    return QStringLiteral("border-collapse: collapse; width: 100%; margin: ") + px(body.top) + QStringLiteral(" 0 ") +
           px(body.bottom) + QStringLiteral(" 0;");
}

QString cellDeclarations(bool header)
{
    const QString border = px(style::kTableBorder) + QStringLiteral(" solid ") + style::hex(style::kTableBorderColour);
    // Alignment and weight are spelled out for both kinds of cell because browsers centre a th and
    // make it bold by default.
    return QStringLiteral("border: ") + border + QStringLiteral("; padding: ") + px(style::kCellPadding) +
           QStringLiteral("; text-align: left; vertical-align: top; font-weight: %1;").arg(style::cell(header).weight);
}

QString ruleDeclarations()
{
    const style::Block body = style::block(Para::body);
    // "border: 0" has to come before "border-top": the shorthand resets all four sides and would
    // wipe the line if it came second.
    return QStringLiteral("border: 0; border-top: ") + px(style::kRuleWidth) + QStringLiteral(" solid ") +
           style::hex(style::kRule) + QStringLiteral("; margin: ") + px(body.top) + QStringLiteral(" 0 ") +
           px(body.bottom) + QStringLiteral(" 0;");
}

// The style sheet: exportstyle.h in CSS.
QString styleSheet()
{
    QString css = QStringLiteral("body { ") + bodyDeclarations() + QStringLiteral(" }\n");
    for (const style::Kind &kind : style::kinds())
        css += element(kind.kind, kind.level).selector() + QStringLiteral(" { ") +
               blockDeclarations(style::block(kind.kind, kind.level)) + QStringLiteral(" }\n");
    // Adds to the rule the loop above wrote for "pre". In the page only code blocks keep their
    // spaces; the fragment gives the same declaration to its other paragraphs too, headings and
    // the title aside.
    css += QStringLiteral("pre { ") + kPre + QStringLiteral(" }\n");
    for (const run::Style style : run::kAll) {
        const QString declarations = runDeclarations(style::runOf(style));
        // A style without declarations still gets a rule, an empty "{ }".
        css += element(style).selector() + QStringLiteral(" {") +
               (declarations.isEmpty() ? QString() : u' ' + declarations) + QStringLiteral(" }\n");
    }
    css += QStringLiteral("ul, ol { ") + listDeclarations() + QStringLiteral(" }\n");
    // Grows to "ul ul" and "ul ul ul". An inner list matches the shorter selectors as well, but
    // the longest is the most specific and wins. A list nested deeper than three still matches the
    // third and keeps its bullet.
    QString nested = QStringLiteral("ul");
    for (int depth = 0; depth < 3; ++depth) {
        css += nested + QStringLiteral(" { ") + bulletDeclaration(style::bullet(depth)) + QStringLiteral(" }\n");
        nested += QStringLiteral(" ul");
    }
    css += QStringLiteral("table { ") + tableDeclarations() + QStringLiteral(" }\n");
    for (const bool header : {true, false})
        css += (header ? QStringLiteral("th { ") : QStringLiteral("td { ")) + cellDeclarations(header) +
               QStringLiteral(" }\n");
    css += QStringLiteral("hr { ") + ruleDeclarations() + QStringLiteral(" }\n");
    return css;
}

// An element's style attribute: ` style="…"`.
QString styleAttribute(const QString &declarations)
{
    // The leading space lets the result go straight after a tag name: "<p" and then this.
    QString attribute = QStringLiteral(" style=\"");
    appendXml(attribute, declarations);
    return attribute + u'"';
}

// Whether a numbered list's items are numbered in their text in the
// fragment: Qt's reader numbers every list from 1.
bool numberedInText(const OpenList &list)
{
    // Used for the fragment only. A list from 3 is opened with the numberedInText look, and
    // openItem() then writes the numbers; both must ask this same question, or an item would show
    // two numbers or none.
    return list.ordered && list.start != 1;
}

}  // namespace

// Everything is worked out in the constructor and only read afterwards, so styling an element
// costs one append. Each string begins with a space and belongs right after the tag name.
struct HtmlWriter::Looks {
    QString body;
    // Indexed by the kind's value, so Para::item must stay the largest of the enumerators; a new
    // kind placed after it would fall outside the array.
    QString paragraphs[int(Para::item) + 1];  // by kind (a heading's are by level)
    QString headings[6];
    // In the order of run::kAll, which runLook() searches to find the index.
    QString runs[std::size(run::kAll)];
    QString numbered;        // a numbered list's
    QString numberedInText;  // one drawn without numbers, each item's in its text
    QString bullets[3];      // a bulleted list's, by style::Bullet
    // Holds plain HTML attributes as well as a style attribute, all for the one tag.
    QString table;
    QString header;  // a header cell's
    QString cell;
    QString rule;

    Looks()
    {
        body = styleAttribute(bodyDeclarations());
        // A kind that style::kinds() does not list keeps an empty string here, and its elements go
        // out without a style. A heading's level must be 1 to 6, as it is used as an index
        // unclamped.
        for (const style::Kind &kind : style::kinds()) {
            QString declarations = blockDeclarations(style::block(kind.kind, kind.level));
            // A paragraph keeps its spaces as written (a user's text as
            // typed); a heading folds them.
            if (kind.kind != Para::heading && kind.kind != Para::title)
                declarations += u' ' + kPre;
            (kind.kind == Para::heading ? headings[kind.level - 1] : paragraphs[int(kind.kind)]) =
                styleAttribute(declarations);
        }
        for (std::size_t i = 0; i < std::size(run::kAll); ++i)
            runs[i] = styleAttribute(runDeclarations(style::runOf(run::kAll[i])));
        numbered = styleAttribute(listDeclarations() + QStringLiteral(" list-style-type: decimal;"));
        numberedInText = styleAttribute(listDeclarations() + QStringLiteral(" list-style-type: none;"));
        for (const style::Bullet bullet : {style::Bullet::disc, style::Bullet::circle, style::Bullet::square})
            bullets[int(bullet)] = styleAttribute(listDeclarations() + u' ' + bulletDeclaration(bullet));
        // Qt's reader takes a table's width, border and padding from its
        // attributes alone.
        table = QStringLiteral(" border=\"%1\" cellspacing=\"0\" cellpadding=\"%2\" width=\"100%\"")
                    .arg(style::kTableBorder)
                    .arg(style::kCellPadding) +
                styleAttribute(tableDeclarations() + QStringLiteral(" border-color: ") +
                               style::hex(style::kTableBorderColour) + u';');
        header = styleAttribute(cellDeclarations(true));
        cell = styleAttribute(cellDeclarations(false));
        rule = styleAttribute(ruleDeclarations());
    }

    const QString &paragraph(Para kind, int level) const
    {
        // A heading level out of range takes the nearest look: 0 reads headings[0] and 9 reads
        // headings[5]. Other kinds ignore the level, so openItem() can pass 0.
        return kind == Para::heading ? headings[std::clamp(level, 1, 6) - 1] : paragraphs[int(kind)];
    }
    const QString &runLook(run::Style style) const
    {
        // The style must be one single member of run::kAll; for any other value the search ends at
        // the array's size and the index is out of bounds. appendSpans() passes members of kAll
        // only.
        return runs[std::find(std::begin(run::kAll), std::end(run::kAll), style) - std::begin(run::kAll)];
    }
};

HtmlWriter::HtmlWriter(const Heading &heading, const QLocale &locale) : TextFileWriter(locale)
{
    m_out += QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\"/>\n<title>");
    appendHtml(m_out, documentTitle(heading.title), false);
    // The style sheet goes in unescaped because HTML does not decode entities inside <style>.
    m_out += QStringLiteral("</title>\n<meta name=\"generator\" content=\"Corvanta\"/>\n<style>\n") + styleSheet() +
             QStringLiteral("</style>\n</head>\n<body>\n");
    // The walk calls back into this object while it is being constructed. Its members are set by
    // now, with m_looks null, so the heading comes out in the page's form.
    walkHeading(*this, heading, m_locale);
    encode();
}

HtmlWriter::HtmlWriter(std::shared_ptr<const Looks> looks) : TextFileWriter(QLocale()), m_looks(std::move(looks))
{
    // The body tag carries the base font and colour that the page has in its "body" rule.
    m_out += QStringLiteral("<html><head><meta charset=\"utf-8\"/></head><body") + m_looks->body + u'>';
}

QString HtmlWriter::fragment(const ChatMessage &message)
{
    // The looks are built anew for each call. A shared_ptr takes its deleter here, where Looks is
    // complete, so the header can leave the type only declared.
    HtmlWriter writer(std::make_shared<const Looks>());
    walkText(writer, message);
    return QString::fromUtf8(writer.finish());
}

void HtmlWriter::end()
{
    m_out += m_looks ? QStringLiteral("</body></html>") : QStringLiteral("</body>\n</html>\n");
}

void HtmlWriter::lineEnd()
{
    if (!m_looks)
        m_out += u'\n';
}

void HtmlWriter::paragraph(Para kind, int level, const Spans &spans)
{
    // An item's text goes straight into the <li> that openItem() has opened and closeItem() will
    // close, so it gets no tag and no line end here.
    if (kind == Para::item) {
        appendSpans(spans);
        return;
    }
    const Element written = element(kind, level);
    const QString &tag = written.tag;
    m_out += u'<' + tag;
    if (m_looks)
        m_out += m_looks->paragraph(kind, level);
    else if (!written.className.isEmpty())
        m_out += QStringLiteral(" class=\"") + written.className + u'"';
    m_out += u'>';
    // Of a code block's spans only the text is written; their styles and links are not looked at.
    if (kind == Para::code) {
        // The fragment's code block is one paragraph to Qt's reader, which
        // makes each line of a <pre> a paragraph of its own.
        for (const Span &span : spans)
            appendHtml(m_out, span.text, m_looks != nullptr);
    } else {
        appendSpans(spans);
    }
    m_out += QStringLiteral("</") + tag + u'>';
    lineEnd();
}

void HtmlWriter::openList(OpenLists lists)
{
    // The list being opened must already be the last in the stack. Its depth is the stack's size
    // less one, so an outermost list has depth 0.
    const OpenList &list = lists.back();
    if (m_looks) {
        if (!list.ordered)
            m_out += QStringLiteral("<ul") + m_looks->bullets[int(style::bullet(int(lists.size()) - 1))] + u'>';
        else
            m_out +=
                QStringLiteral("<ol") + (numberedInText(list) ? m_looks->numberedInText : m_looks->numbered) + u'>';
    } else if (!list.ordered) {
        // The bullet follows from the nested "ul" selectors of the style sheet, so the tag needs
        // nothing more.
        m_out += QStringLiteral("<ul>");
    } else if (list.start > 1) {
        // The browser counts on from here: a list from 5 is written <ol start="5"> and its items
        // carry no number.
        m_out += QStringLiteral("<ol start=\"%1\">").arg(list.start);
    } else {
        m_out += QStringLiteral("<ol>");
    }
}

void HtmlWriter::closeList(OpenLists lists)
{
    // The list must still be on the stack, as its entry decides which tag is closed.
    m_out += lists.back().ordered ? QStringLiteral("</ol>") : QStringLiteral("</ul>");
    lineEnd();
}

void HtmlWriter::openItem(OpenLists lists)
{
    if (!m_looks) {
        m_out += QStringLiteral("<li>");
        return;
    }
    m_out += QStringLiteral("<li") + m_looks->paragraph(Para::item, 0) + u'>';
    // The number is ordinary text ahead of the item's content, so it is copied along with it.
    if (numberedInText(lists.back()))
        m_out += QString::number(lists.back().number()) + QStringLiteral(". ");
}

void HtmlWriter::closeItem(OpenLists)
{
    m_out += QStringLiteral("</li>");
    lineEnd();
}

void HtmlWriter::openTable(const QList<Spans> &header)
{
    if (m_looks)
        m_out += QStringLiteral("<table") + m_looks->table + QStringLiteral("><thead><tr>");
    else
        m_out += QStringLiteral("<table>\n<tr>");
    for (const Spans &spans : header) {
        m_out += QStringLiteral("<th");
        if (m_looks)
            m_out += m_looks->header;
        m_out += u'>';
        appendSpans(spans);
        m_out += QStringLiteral("</th>");
    }
    // Only the fragment groups its rows, and it opens <tbody> even when no row follows;
    // closeTable() closes it on the same condition.
    m_out += m_looks ? QStringLiteral("</tr></thead><tbody>") : QStringLiteral("</tr>\n");
}

void HtmlWriter::tableRow(const QList<Spans> &cells, qsizetype missing)
{
    // The tag is left without its ">" so that a colspan can still be added below.
    const QString cell = m_looks ? QStringLiteral("<td") + m_looks->cell : QStringLiteral("<td");
    m_out += QStringLiteral("<tr>");
    for (const Spans &spans : cells) {
        m_out += cell + u'>';
        appendSpans(spans);
        m_out += QStringLiteral("</td>");
    }
    // One empty cell stands for all the missing ones: a row of 2 cells under 5 columns has 3
    // missing and ends with <td colspan="3"></td>. With none missing nothing is added.
    if (missing == 1)
        m_out += cell + QStringLiteral("></td>");
    else if (missing > 1)
        m_out += cell + QStringLiteral(" colspan=\"%1\"></td>").arg(missing);
    m_out += QStringLiteral("</tr>");
    lineEnd();
    // Checked after each row because a single table can be very long; at this point the row is
    // complete.
    if (m_out.size() >= kFlushAt)
        encode();
}

void HtmlWriter::closeTable()
{
    m_out += m_looks ? QStringLiteral("</tbody></table>") : QStringLiteral("</table>");
    lineEnd();
}

void HtmlWriter::rule()
{
    m_out += QStringLiteral("<hr") + (m_looks ? m_looks->rule : QString()) + QStringLiteral("/>");
    lineEnd();
}

void HtmlWriter::appendSpans(const Spans &spans)
{
    for (const Span &span : spans) {
        // Collects the closing tags. Each is put in front of the earlier ones, so the last tag
        // opened is the first closed.
        QString close;
        // Tags nest in the order of run::kAll, whatever the span. If it has strong before link, a
        // span with both becomes <strong><a …>text</a></strong>. Each span closes all its tags, so
        // neighbours of the same style are separate elements.
        for (const run::Style style : run::kAll) {
            if (!(span.styles & style))
                continue;
            const Element written = element(style);
            const QString &tag = written.tag;
            m_out += u'<' + tag;
            if (style == run::link) {
                m_out += QStringLiteral(" href=\"");
                appendHtml(m_out, span.href, false);
                m_out += u'"';
            }
            if (m_looks)
                m_out += m_looks->runLook(style);
            else if (!written.className.isEmpty())
                m_out += QStringLiteral(" class=\"") + written.className + u'"';
            m_out += u'>';
            close.prepend(QStringLiteral("</") + tag + u'>');
        }
        // Written inside all the opened tags, so a line break in the text becomes a <br/> within
        // the styled run.
        appendHtml(m_out, span.text);
        m_out += close;
    }
}

}  // namespace exportdoc
