/*
 * Escapes text for XML by appending to the caller's string one UTF-16 unit at a time, dropping the
 * units xmlChar() refuses.
 */
#include "exportxml.h"

namespace exportdoc {

namespace {

// Whether XML can hold the character: not the C0 controls but tab and line ends.
bool xmlChar(QChar c)
{
    const char16_t u = c.unicode();
    // Surrogates pass, so a character outside the basic plane keeps both its halves.
    return (u >= 0x20 && u != 0xFFFE && u != 0xFFFF) || u == u'\t' || u == u'\n' || u == u'\r';
}

}  // namespace

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

void appendXml(QString &out, QStringView text, QStringView lineBreaks)
{
    for (QChar c : text) {
        // The order of the tests matters: a given lineBreaks must be tried before the separators'
        // plain line feed. It is appended unescaped, being markup itself: with "<br/>", "a\nb"
        // becomes "a<br/>b".
        if (c == u'&')
            out += QStringLiteral("&amp;");
        else if (c == u'<')
            out += QStringLiteral("&lt;");
        else if (c == u'>')
            out += QStringLiteral("&gt;");
        else if (c == u'"')
            out += QStringLiteral("&quot;");
        else if (!lineBreaks.isEmpty() && isLineBreak(c))
            out += lineBreaks;
        else if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            out += u'\n';
        else if (xmlChar(c))
            out += c;
    }
}

}  // namespace exportdoc
