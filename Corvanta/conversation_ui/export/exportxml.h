#pragma once

// Text written into the HTML and the ODT: escaped for XML's content and
// attributes, without the characters XML cannot hold.

#include <QString>
#include <QStringView>

namespace exportdoc {

// The text the HTML and ODT writers hold before they encode it onto the
// file (or deflate it): about a table row or a paragraph more, so a long
// table or message is never held whole as text.
inline constexpr qsizetype kFlushAt = 16384;

// Whether the character ends a line: a line feed, or a line or paragraph separator.
bool isLineBreak(QChar c);

// Appends `text` escaped. `lineBreaks` stands in for each line break when
// given (the HTML's "<br/>"); a line or paragraph separator is otherwise a
// plain line feed.
void appendXml(QString &out, QStringView text, QStringView lineBreaks = {});

}  // namespace exportdoc
