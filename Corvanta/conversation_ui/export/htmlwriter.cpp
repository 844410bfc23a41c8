#include "htmlwriter.h"

#include "exportstyle.h"
#include "exportwalk.h"
#include "exportxml.h"

namespace exportdoc {

namespace {

// Text for HTML's content or an attribute: line breaks as <br/> when asked.
void appendHtml(QString &out, QStringView text, bool breaks = true)
{
    appendXml(out, text, breaks ? QStringView(u"<br/>") : QStringView());
}

// An element and its class, as a style sheet selects it ("p.speaker").
struct Element {
    QString tag;
    QString className;
    QString selector() const { return className.isEmpty() ? tag : tag + u'.' + className; }
};

// The element a kind of paragraph is written as: its own (a heading, a list
// item, a quote, code), or a paragraph or heading with its kind's name as
// its class (the title, the matter, a speaker line).
Element element(Para kind, int level)
{
    static const std::pair<Para, const char *> own[] = {
        {Para::body, "p"}, {Para::code, "pre"}, {Para::quote, "blockquote"}, {Para::item, "li"}};
    if (kind == Para::heading)
        return {QStringLiteral("h%1").arg(level), {}};
    for (const auto &[named, tag] : own) {
        if (named == kind)
            return {QLatin1String(tag), {}};
    }
    return {kind == Para::title ? QStringLiteral("h1") : QStringLiteral("p"), style::name(kind)};
}

// The element a run's style is written as: its own, or a span of its name.
Element element(run::Style style)
{
    static const std::pair<run::Style, const char *> own[] = {
        {run::code, "code"}, {run::strong, "strong"}, {run::emphasis, "em"}, {run::link, "a"}};
    for (const auto &[named, tag] : own) {
        if (named == style)
            return {QLatin1String(tag), {}};
    }
    return {QStringLiteral("span"), style::name(style)};
}

QString fontFamily(style::Family family)
{
    return u'\'' + style::familyName(family) +
           (family == style::Family::monospace ? QStringLiteral("', monospace") : QStringLiteral("', sans-serif"));
}

QString px(qreal value)
{
    return value == 0 ? QStringLiteral("0") : QString::number(value) + QStringLiteral("px");
}

QString blockRule(const QString &selector, const style::Block &look)
{
    QString rule = selector + QStringLiteral(" { font-family: ") + fontFamily(look.family) +
                   QStringLiteral("; font-size: %1pt; font-weight: %2; color: ").arg(look.pointSize).arg(look.weight) +
                   style::hex(look.colour) + QStringLiteral("; margin: ") + px(look.top) + u' ' + u'0' + u' ' +
                   px(look.bottom) + u' ' + px(look.left) + u';';
    if (look.background)
        rule += QStringLiteral(" background: ") + style::hex(*look.background) + u';';
    if (look.padding > 0)
        rule += QStringLiteral(" padding: ") + px(look.padding) + u';';
    if (look.keepWithNext)
        rule += QStringLiteral(" break-after: avoid;");
    return rule + QStringLiteral(" }\n");
}

QString runRule(const QString &selector, const style::Run &look)
{
    QString rule = selector + QStringLiteral(" {");
    if (look.weight)
        rule += QStringLiteral(" font-weight: %1;").arg(*look.weight);
    if (look.italic)
        rule += QStringLiteral(" font-style: italic;");
    if (look.underline)
        rule += QStringLiteral(" text-decoration: underline;");
    if (look.family)
        rule += QStringLiteral(" font-family: ") + fontFamily(*look.family) + u';';
    if (look.colour)
        rule += QStringLiteral(" color: ") + style::hex(*look.colour) + u';';
    if (look.background)
        rule += QStringLiteral(" background: ") + style::hex(*look.background) + u';';
    return rule + QStringLiteral(" }\n");
}

QString listStyleType(style::Bullet bullet)
{
    static const char *const types[] = {"disc", "circle", "square"};
    return QLatin1String(types[int(bullet)]);
}

// The style sheet: exportstyle.h in CSS.
QString styleSheet()
{
    const style::Block body = style::block(Para::body);
    QString css = QStringLiteral("body { font-family: ") + fontFamily(body.family) +
                  QStringLiteral("; font-size: %1pt; color: ").arg(body.pointSize) + style::hex(style::kText) +
                  QStringLiteral("; }\n");
    for (const style::Kind &kind : style::kinds())
        css += blockRule(element(kind.kind, kind.level).selector(), style::block(kind.kind, kind.level));
    css += QStringLiteral("pre { white-space: pre-wrap; }\n");
    for (const run::Style style : run::kAll)
        css += runRule(element(style).selector(), style::runOf(style));
    css += QStringLiteral("ul, ol { margin: 0; padding-left: ") + px(style::kListIndent) + QStringLiteral("; }\n");
    QString nested = QStringLiteral("ul");
    for (int depth = 0; depth < 3; ++depth) {
        css += nested + QStringLiteral(" { list-style-type: ") + listStyleType(style::bullet(depth)) +
               QStringLiteral("; }\n");
        nested += QStringLiteral(" ul");
    }
    const QString border = px(style::kTableBorder) + QStringLiteral(" solid ") + style::hex(style::kTableBorderColour);
    css += QStringLiteral("table { border-collapse: collapse; width: 100%; margin: ") + px(body.top) +
           QStringLiteral(" 0 ") + px(body.bottom) + QStringLiteral(" 0; }\n");
    for (const bool header : {true, false}) {
        const style::Block cell = style::cell(header);
        css += (header ? QStringLiteral("th") : QStringLiteral("td")) + QStringLiteral(" { border: ") + border +
               QStringLiteral("; padding: ") + px(style::kCellPadding) +
               QStringLiteral("; text-align: left; vertical-align: top; font-weight: %1; }\n").arg(cell.weight);
    }
    css += QStringLiteral("hr { border: 0; border-top: ") + px(style::kRuleWidth) + QStringLiteral(" solid ") +
           style::hex(style::kRule) + QStringLiteral("; margin: ") + px(body.top) + QStringLiteral(" 0 ") +
           px(body.bottom) + QStringLiteral(" 0; }\n");
    return css;
}

}  // namespace

HtmlWriter::HtmlWriter(const Heading &heading, const QLocale &locale) : TextFileWriter(locale)
{
    m_out += QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\"/>\n<title>");
    appendHtml(m_out, documentTitle(heading.title), false);
    m_out += QStringLiteral("</title>\n<meta name=\"generator\" content=\"Corvanta\"/>\n<style>\n") + styleSheet() +
             QStringLiteral("</style>\n</head>\n<body>\n");
    walkHeading(*this, heading, m_locale);
    encode();
}

void HtmlWriter::paragraph(Para kind, int level, const Spans &spans)
{
    if (kind == Para::code) {
        m_out += QStringLiteral("<pre>");
        for (const Span &span : spans)
            appendHtml(m_out, span.text, false);
        m_out += QStringLiteral("</pre>\n");
        return;
    }
    if (kind == Para::item) {
        appendSpans(spans);
        return;
    }
    const Element written = element(kind, level);
    const QString &tag = written.tag;
    m_out += u'<' + tag;
    if (!written.className.isEmpty())
        m_out += QStringLiteral(" class=\"") + written.className + u'"';
    m_out += u'>';
    appendSpans(spans);
    m_out += QStringLiteral("</") + tag + QStringLiteral(">\n");
}

void HtmlWriter::openList(OpenLists lists)
{
    const OpenList &list = lists.back();
    if (!list.ordered)
        m_out += QStringLiteral("<ul>");
    else if (list.start > 1)
        m_out += QStringLiteral("<ol start=\"%1\">").arg(list.start);
    else
        m_out += QStringLiteral("<ol>");
}

void HtmlWriter::openTable(const QList<Spans> &header)
{
    m_out += QStringLiteral("<table>\n<tr>");
    for (const Spans &spans : header) {
        m_out += QStringLiteral("<th>");
        appendSpans(spans);
        m_out += QStringLiteral("</th>");
    }
    m_out += QStringLiteral("</tr>\n");
}

void HtmlWriter::tableRow(const QList<Spans> &cells, qsizetype missing)
{
    m_out += QStringLiteral("<tr>");
    for (const Spans &spans : cells) {
        m_out += QStringLiteral("<td>");
        appendSpans(spans);
        m_out += QStringLiteral("</td>");
    }
    if (missing == 1)
        m_out += QStringLiteral("<td></td>");
    else if (missing > 1)
        m_out += QStringLiteral("<td colspan=\"%1\"></td>").arg(missing);
    m_out += QStringLiteral("</tr>\n");
    if (m_out.size() >= kFlushAt)
        encode();
}

void HtmlWriter::appendSpans(const Spans &spans)
{
    for (const Span &span : spans) {
        QString close;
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
            } else if (!written.className.isEmpty()) {
                m_out += QStringLiteral(" class=\"") + written.className + u'"';
            }
            m_out += u'>';
            close.prepend(QStringLiteral("</") + tag + u'>');
        }
        appendHtml(m_out, span.text);
        m_out += close;
    }
}

}  // namespace exportdoc
