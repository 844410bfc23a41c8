#include "markdownwriter.h"

#include "exportwalk.h"
#include "exportxml.h"

namespace exportdoc {

namespace {

// A web link as Markdown writes it: its parentheses encoded (spaces and the
// rest already are).
QString markdownURL(QStringView href)
{
    QString text = href.toString();
    text.replace(u'(', QStringLiteral("%28")).replace(u')', QStringLiteral("%29"));
    return text;
}

// The characters that are markup wherever they stand.
bool alwaysMarkup(QChar c)
{
    switch (c.unicode()) {
        case u'\\':
        case u'`':
        case u'*':
        case u'_':
        case u'[':
        case u']':
        case u'<':
        case u'>':
        case u'#':
        case u'|':
        case u'~':
            return true;
        default:
            return false;
    }
}

bool isAsciiAlnum(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

// A code span: backticks around, more than any run of them inside.
QString codeSpan(QStringView text)
{
    qsizetype longest = 0;
    qsizetype run = 0;
    for (QChar c : text) {
        run = c == u'`' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    const QString fence(longest + 1, u'`');
    const bool pad = text.startsWith(u'`') || text.endsWith(u'`') || text.isEmpty();
    QString out = fence + (pad ? QStringLiteral(" ") : QString());
    for (QChar c : text)
        out += isLineBreak(c) || c == u'\r' ? QChar(u' ') : c;
    return out + (pad ? QStringLiteral(" ") : QString()) + fence;
}

}  // namespace

QString markdownText(QStringView text, bool lineStart)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    qsizetype digits = lineStart ? 0 : -1;  // the digits that begin the line, -1 past them
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar c = text[i];
        if (isLineBreak(c) || c == u'\r')
            c = u' ';
        const bool first = lineStart && i == 0;
        if (alwaysMarkup(c) || (first && (c == u'-' || c == u'+')) ||
            (c == u'&' && i + 1 < text.size() && (isAsciiAlnum(text[i + 1]) || text[i + 1] == u'#')) ||
            (digits > 0 && (c == u'.' || c == u')')))
            out += u'\\';
        digits = digits >= 0 && c.isDigit() && c.unicode() < 0x80 ? digits + 1 : -1;
        out += c;
    }
    return out;
}

MarkdownWriter::MarkdownWriter(const Heading &heading, const QLocale &locale) : TextFileWriter(locale)
{
    walkHeading(*this, heading, m_locale);
}

// The walk gives a Markdown file its own lines only (the heading, the speaker
// lines, the labels and the items of its lists): a message's text comes as
// written, through markdown().
void MarkdownWriter::paragraph(Para kind, int, const Spans &spans)
{
    if (kind == Para::title)
        m_out += QStringLiteral("# ");
    appendSpans(spans);
    m_out += kind == Para::item ? QStringLiteral("\n") : QStringLiteral("\n\n");
}

void MarkdownWriter::closeList(OpenLists lists)
{
    if (lists.size() == 1)
        m_out += u'\n';
}

namespace {

// An item's marker: "- ", or its number, from 1 at least, and ". ".
QString marker(const OpenList &list)
{
    return list.ordered ? QString::number(std::max<qint64>(list.start, 1) + list.items - 1) + QStringLiteral(". ")
                        : QStringLiteral("- ");
}

}  // namespace

// An item's marker goes under the text of the item it is nested in.
void MarkdownWriter::openItem(OpenLists lists)
{
    qsizetype indent = 0;
    for (const OpenList &outer : lists.first(lists.size() - 1))
        indent += marker(outer).size();
    m_out += QString(indent, u' ') + marker(lists.back());
}

void MarkdownWriter::rule()
{
    m_out += QStringLiteral("---\n\n");
}

void MarkdownWriter::markdown(QStringView markdown)
{
    m_out += markdown;
    m_out += QStringLiteral("\n\n");
}

// Each run escaped; strong text and labels in "**", emphasis in "*", code
// as a code span, a link as "[text](address)". The delimiters go inside the
// run's spaces, or they would not count.
void MarkdownWriter::appendSpans(const Spans &spans)
{
    bool lineStart = true;
    for (const Span &span : spans) {
        const QStringView text(span.text);
        qsizetype begin = 0;
        qsizetype end = text.size();
        while (begin < end && text[begin].isSpace())
            ++begin;
        while (end > begin && text[end - 1].isSpace())
            --end;
        const QStringView inner = text.sliced(begin, end - begin);
        m_out += markdownText(text.first(begin), lineStart);
        if (inner.isEmpty()) {
            lineStart = lineStart && begin == 0;
            continue;
        }
        QString written = span.styles & run::code ? codeSpan(inner) : markdownText(inner, lineStart && begin == 0);
        if (span.styles & run::emphasis)
            written = u'*' + written + u'*';
        if (span.styles & (run::strong | run::label))
            written = QStringLiteral("**") + written + QStringLiteral("**");
        if (span.styles & run::link)
            written = u'[' + written + QStringLiteral("](") + markdownURL(span.href) + u')';
        m_out += written + markdownText(text.sliced(end));
        lineStart = false;
    }
}

}  // namespace exportdoc
