#pragma once

#include "markdownblock.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// One run of inline markdown: text with the styles the markup gave it.
struct InlineRun {
    enum Style : quint8 {
        Code = 1,
        Strong = 2,
        Emphasis = 4,
        Strikethrough = 8,  // recognised, shown without styling of its own
    };
    QString text;
    quint8 styles = 0;
    QString link;  // the link target, empty when the run is no link

    bool has(Style style) const { return styles & style; }
    bool operator==(const InlineRun &) const = default;
};

// How one run is set, given the block's size in pixels and its font weight
// (QFont::Weight values: 400 regular … 900 black).
struct InlineFont {
    int pixelSize = 13;
    int weight = 400;
    bool italic = false;
    bool monospace = false;
    bool codeBackground = false;  // drawn on the selection background colour
    bool link = false;            // accent colour, single underline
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

// CommonMark inline syntax (code spans, emphasis, strong emphasis,
// strikethrough, links, images, autolinks, escapes, entity references) with all
// whitespace kept. Adjacent runs with the same styles are merged. Rejects text
// that is not valid UTF-16 (an unpaired surrogate).
std::optional<QList<InlineRun>> parseInline(QStringView text);

// parseInline, or the whole text as one plain run when it is rejected.
QList<InlineRun> inlineRuns(QStringView text);

// The weight of strong emphasis inside text of the given weight.
int strongWeight(int weight);

// The font of one run inside a block of the given size and weight.
InlineFont runFont(const InlineRun &run, int pixelSize, int weight);

// The family used for code, in spans and in code blocks.
QString monospaceFamily();

// Rich text for a Qt Quick Text or TextEdit whose own font is the block's
// font: every character of the input is escaped, only our own tags are
// emitted, and whitespace is kept. `lineSpacing` adds pixels between lines.
QString inlineText(QStringView text, int pixelSize, int weight, const InlineColors &colors, int lineSpacing = 0);

// The text a reader sees, without markup: what a screen reader reads.
QString inlinePlainText(QStringView text);

// Escapes &, <, > and " for rich text.
QString escapeRichText(QStringView text);

}  // namespace MarkdownView
