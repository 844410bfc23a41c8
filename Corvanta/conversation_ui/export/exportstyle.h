#pragma once

// The look of an exported conversation, once for every form: the type, colour
// and spaces of each kind of paragraph and run, of lists, tables and rules.
// Each writer spells it in its own language: text formats in the rich
// document (PDF, print), CSS in the HTML (a style sheet in the file, each
// element's style attribute on the clipboard), ODF styles in the ODT. A new colour or another size is one change here.
//
// Type sizes are in points; spaces in CSS pixels (1/96 inch), the unit the
// rich document is laid out in; weights on the 100-900 scale of CSS, ODF and
// QFont::Weight.

#include "exportparts.h"

#include <QList>
#include <QRgb>
#include <QString>

#include <optional>

namespace exportdoc::style {

// The colours, 0xRRGGBB.
inline constexpr QRgb kText = 0x000000;
inline constexpr QRgb kSecondaryText = 0x6b7280;
inline constexpr QRgb kLink = 0x1d4ed8;
inline constexpr QRgb kCodeBackground = 0xf1f3f5;
inline constexpr QRgb kRule = 0xd1d5db;

// "#6b7280".
QString hex(QRgb colour);

enum class Family { body, monospace };
// The font family's name: Inter, or the code font of the screen.
QString familyName(Family family);

inline constexpr int kRegular = 400;
inline constexpr int kSemibold = 600;
inline constexpr int kBold = 700;

// How a kind of paragraph is set.
struct Block {
    qreal pointSize = 10.5;
    int weight = kRegular;
    Family family = Family::body;
    QRgb colour = kText;
    std::optional<QRgb> background;
    qreal top = 4;  // space above, below and to the left
    qreal bottom = 4;
    qreal left = 0;
    qreal padding = 0;          // inside the background, on every side
    bool keepWithNext = false;  // on the page of the paragraph after it
};
Block block(Para kind, int level = 0);

// Every kind of paragraph the parts use, a heading once a level.
struct Kind {
    Para kind;
    int level = 0;
};
QList<Kind> kinds();

// The name of a kind of paragraph ("title", "heading2" …) and of a run's
// style ("strong" …), from which each writer makes its own: an HTML class, an
// ODF style's name.
QString name(Para kind, int level = 0);
QString name(run::Style style);

// The text of a table's cell: the header row's, or a body row's.
Block cell(bool header);

// What a run's style changes from its paragraph's.
struct Run {
    int script = 0;  // 1 raised above the line, -1 lowered below it, each smaller
    std::optional<int> weight;
    bool italic = false;
    bool underline = false;
    std::optional<Family> family;
    std::optional<QRgb> colour;
    std::optional<QRgb> background;
};
Run runOf(run::Style style);

// Tables: the full width, a line of `border` pixels around every cell,
// `padding` inside it.
inline constexpr qreal kTableBorder = 1;
inline constexpr QRgb kTableBorderColour = kRule;
inline constexpr qreal kCellPadding = 4;

// A rule between parts: a line of `kRuleWidth` pixels, with the space of a
// body paragraph around it.
inline constexpr qreal kRuleWidth = 1;

// Lists: each level indented this much further; bullets by depth (0 for the
// outermost list), numbers "1.".
inline constexpr qreal kListIndent = 40;
enum class Bullet { disc, circle, square };
Bullet bullet(int depth);

}  // namespace exportdoc::style
