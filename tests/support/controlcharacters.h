#pragma once

#include <QList>
#include <QString>

#include <utility>

namespace testing {

// Control and format characters, each with a name for a data row: what a
// whole-text check must refuse at either end of a name, and what no name the
// app writes or offers may hold. "$" in a pattern matches before a final line
// feed, so the line breaks come first.
inline QList<std::pair<const char *, QString>> controlCharacters()
{
    return {
        {"line feed", QStringLiteral("\n")},
        {"carriage return", QStringLiteral("\r")},
        {"CR LF", QStringLiteral("\r\n")},
        {"tab", QStringLiteral("\t")},
        {"vertical tab", QStringLiteral("\v")},
        {"form feed", QStringLiteral("\f")},
        {"escape", QStringLiteral("\x1b")},
        {"delete", QStringLiteral("\x7f")},
        {"next line", QStringLiteral("\u0085")},
        {"line separator", QStringLiteral("\u2028")},
        {"paragraph separator", QStringLiteral("\u2029")},
        {"right-to-left override", QStringLiteral("\u202E")},
    };
}

}  // namespace testing
