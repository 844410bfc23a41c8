#pragma once

// Text helpers of the chat engine: new ids and length limits that count
// user-perceived characters (grapheme clusters), not bytes or UTF-16 units.

#include <QString>

// A new random UUID in its canonical 36-character upper-case form.
QString newUuidText();

// The number of user-perceived characters in text.
qsizetype characterCount(const QString &text);

// The last `limit` user-perceived characters of text (all of it when shorter).
QString lastCharacters(const QString &text, qsizetype limit);
