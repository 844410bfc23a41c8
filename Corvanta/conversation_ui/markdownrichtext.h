#pragma once

// The rich-text output of inline markdown: the fonts of blocks and runs, and the
// styled text a Qt Quick Text or TextEdit shows.

#include "markdownblock.h"
#include "markdowninline.h"

#include <QColor>
#include <QString>
#include <QStringView>

// How one run is set, given the block's size in pixels and its font weight
// (QFont::Weight values: 400 regular … 900 black).
struct InlineFont {
    int pixelSize = 13;
    int weight = 400;
    bool italic = false;
    bool monospace = false;
    bool codeBackground = false;  // drawn on the selection background colour
    bool link = false;            // accent colour, single underline
    qint8 script = 0;             // 1 raised above the line, -1 lowered below it, smaller
    bool operator==(const InlineFont &) const = default;
};

struct InlineColors {
    QColor link;
    QColor codeBackground;
};

// The base font of a block's text, and the space around its lines.
struct BlockFont {
    int pixelSize = 13;
    int weight = 400;
    int lineSpacing = 0;  // extra pixels between lines
    int spaceAbove = 0;   // extra pixels above the block
    bool operator==(const BlockFont &) const = default;
};

namespace MarkdownView {

// Headings 17/15 bold and 14/13 semibold with room above the first two;
// paragraphs and list items 13 regular with 3 between lines; quotes and table
// cells 13 regular.
BlockFont blockFont(const MarkdownBlock &block);

// The weight of strong emphasis inside text of the given weight.
int strongWeight(int weight);

// The font of one run inside a block of the given size and weight.
InlineFont runFont(const InlineRun &run, int pixelSize, int weight);

// The family used for code, in spans and in code blocks.
QString monospaceFamily();

// Rich text for a Qt Quick Text or TextEdit whose own font is the block's
// font: every character of the input is escaped, only our own tags are
// emitted, and whitespace is kept. A link is a link only when it is a web
// address (http or https); any other keeps just its text. `lineSpacing` adds
// pixels between lines.
QString inlineText(QStringView text, int pixelSize, int weight, const InlineColors &colors, int lineSpacing = 0);

// Escapes &, <, > and " for rich text.
QString escapeRichText(QStringView text);

}  // namespace MarkdownView
