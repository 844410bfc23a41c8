/*
 * Makes ids, and measures or cuts text at grapheme boundaries so that a combined character stays
 * whole.
 */
#include "textlimits.h"

#include <QTextBoundaryFinder>
#include <QUuid>

QString newUuidText()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

qsizetype characterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString lastCharacters(const QString &text, qsizetype limit)
{
    // Every character is at least one UTF-16 unit, so a short text needs no scan.
    if (text.size() <= limit)
        return text;
    if (limit <= 0)
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    qsizetype start = text.size();
    for (qsizetype n = 0; n < limit; ++n) {
        const qsizetype previous = finder.toPreviousBoundary();
        // Position 0, or -1 with no boundary left, means the text holds no more than `limit`
        // characters: two emoji (4 units) with limit 3 come back whole.
        if (previous <= 0)
            return text;
        start = previous;
    }
    return text.mid(start);
}
