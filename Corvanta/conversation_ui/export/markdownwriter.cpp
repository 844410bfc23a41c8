#include "markdownwriter.h"

#include "blockformat.h"
#include "exportwalk.h"
#include "exportxml.h"
#include "markdowninline.h"
#include "markdownparser.h"

#include <optional>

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

// A fence of Markdown readers (CommonMark): three or more backticks or
// tildes after at most three spaces, and what follows them.
struct FenceRun {
    QChar mark;
    qsizetype length = 0;
    QStringView rest;
};

std::optional<FenceRun> fenceRun(QStringView line)
{
    qsizetype at = 0;
    while (at < line.size() && at < 4 && line[at] == u' ')
        ++at;
    if (at == 4 || at == line.size() || (line[at] != u'`' && line[at] != u'~'))
        return std::nullopt;
    const QChar mark = line[at];
    qsizetype end = at;
    while (end < line.size() && line[end] == mark)
        ++end;
    if (end - at < 3)
        return std::nullopt;
    return FenceRun{mark, end - at, line.sliced(end)};
}

bool isBlank(QStringView text)
{
    for (const QChar c : text) {
        if (c != u' ' && c != u'\t')
            return false;
    }
    return true;
}

// The code blocks of a message's markdown, a line at a time, as Markdown
// readers see them (fenceRun) and as this app's parser does (isFenceLine: a
// line that begins "```" opens or closes one).
class Fences {
public:
    // Reads the next line; whether readers take it as code or a fence.
    bool read(QStringView line)
    {
        if (MarkdownView::isFenceLine(line))
            m_appOpen = !m_appOpen;
        const std::optional<FenceRun> run = fenceRun(line);
        if (m_length == 0) {
            if (run && (run->mark == u'~' || !run->rest.contains(u'`'))) {
                m_mark = run->mark;
                m_length = run->length;
                m_longest = 0;
                return true;
            }
            return false;
        }
        if (run && run->mark == m_mark) {
            if (run->length >= m_length && isBlank(run->rest))
                m_length = 0;
            else
                m_longest = std::max(m_longest, run->length);
        }
        return true;
    }

    // The lines that close what is open, each after a line feed: a fence
    // longer than any inside, which this app's parser also reads as closing
    // only when it has a block open too. Empty when nothing is open.
    QString closing() const
    {
        if (m_length == 0)
            return {};
        const QString fence(std::max(m_length, m_longest + 1), m_mark);
        if (m_mark == u'~')
            return (m_appOpen ? QStringLiteral("\n```") : QString()) + u'\n' + fence;
        // Indented by a space, it closes for readers and is none to this app's parser.
        return (m_appOpen ? QStringLiteral("\n") : QStringLiteral("\n ")) + fence;
    }

private:
    QChar m_mark;             // of the open fence
    qsizetype m_length = 0;   // of the open fence, 0 when none is
    qsizetype m_longest = 0;  // of a run of its mark inside
    bool m_appOpen = false;
};

// A link reference definition ("[name]: target"): the target, when the line is one.
std::optional<QStringView> definitionTarget(QStringView line)
{
    qsizetype at = 0;
    while (at < line.size() && at < 3 && line[at] == u' ')
        ++at;
    if (at == line.size() || line[at] != u'[')
        return std::nullopt;
    const qsizetype close = line.indexOf(QStringLiteral("]:"), at + 1);
    if (close < 0)
        return std::nullopt;
    QStringView target = line.sliced(close + 2).trimmed();
    target = target.first(target.indexOf(u' ') < 0 ? target.size() : target.indexOf(u' '));
    if (target.startsWith(u'<') && target.endsWith(u'>'))
        target = target.sliced(1, target.size() - 2);
    return target;
}

// Text outside code with its links and images written as their text but for
// links to the web, as the other formats keep them; a definition of a
// reference to anything else made text.
void appendWebLinksOnly(QString &out, QStringView text)
{
    qsizetype copied = 0;
    for (const InlineLink &link : MarkdownView::inlineLinks(text)) {
        if (!link.image && links::webURL(link.target))
            continue;
        out += text.sliced(copied, link.begin - copied);
        out += markdownText(link.text, link.begin == 0 || text[link.begin - 1] == u'\n');
        copied = link.end;
    }
    out += text.sliced(copied);
}

}  // namespace

QString messageMarkdown(QStringView markdown)
{
    QString out;
    out.reserve(markdown.size() + 16);
    Fences fences;
    qsizetype text = 0;  // the start of the lines outside code not yet written
    const auto flushText = [&](qsizetype end) {
        if (end > text)
            appendWebLinksOnly(out, markdown.sliced(text, end - text));
        text = end;
    };
    for (qsizetype at = 0; at <= markdown.size();) {
        qsizetype next = markdown.indexOf(u'\n', at);
        next = next < 0 ? markdown.size() + 1 : next + 1;
        const qsizetype end = std::min(next, markdown.size());
        QStringView line = markdown.sliced(at, end - at);
        if (line.endsWith(u'\n'))
            line.chop(1);
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (fences.read(line)) {
            flushText(at);
            out += markdown.sliced(at, end - at);
            text = end;
        } else if (isBlank(line)) {
            flushText(end);
        } else if (const std::optional<QStringView> target = definitionTarget(line);
                   target && !links::webURL(target->toString())) {
            // The escape goes before the "[", after the blanks it may be indented by.
            const qsizetype bracket = at + line.indexOf(u'[');
            flushText(bracket);
            out += u'\\';
            text = bracket;
        }
        at = next;
    }
    flushText(markdown.size());
    out += fences.closing();
    return out;
}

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
    m_out += messageMarkdown(markdown);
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
