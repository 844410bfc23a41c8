/*
 * Builds the look of a part from constants, as plain values with no state kept between calls.
 * block(), cell() and runOf() start from their struct's defaults and set only what differs, so a
 * changed default in the header reaches each kind that doesn't override it. kinds() gives the kind
 * and level pairs that block() and name() take, so a writer can define its styles from that list
 * and refer to them by name.
 */
#include "exportstyle.h"

#include "markdownrichtext.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace exportdoc::style {

QString hex(QRgb colour)
{
    // The mask drops the alpha byte, so 0xff6b7280 gives "#6b7280"; the zero fill keeps six digits
    // for small values, as "#0000ff".
    return QStringLiteral("#%1").arg(colour & 0xffffff, 6, 16, QLatin1Char('0'));
}

QString familyName(Family family)
{
    return family == Family::monospace ? MarkdownView::monospaceFamily() : QStringLiteral("Inter");
}

Block block(Para kind, int level)
{
    Block block;
    switch (kind) {
        case Para::title:
            block.pointSize = 20;
            block.weight = kBold;
            block.top = 0;
            block.bottom = 8;
            break;
        case Para::secondary:
            block.colour = kSecondaryText;
            break;
        case Para::speaker:
            block.top = 16;
            block.keepWithNext = true;
            break;
        case Para::heading: {
            static constexpr qreal sizes[] = {15, 13, 11.5, 10.5, 10.5, 10.5};
            // Keeps the index inside sizes[]: the default level 0 is set as level 1 (15 points), a
            // 9 as level 6 (10.5).
            level = std::clamp(level, 1, 6);
            block.pointSize = sizes[level - 1];
            block.weight = level <= 2 ? kBold : kSemibold;
            block.top = level <= 2 ? 10 : 6;
            block.keepWithNext = true;
            break;
        }
        case Para::code:
            block.pointSize = 9;
            block.family = Family::monospace;
            block.background = kCodeBackground;
            block.left = 6;
            block.padding = 2;
            break;
        case Para::quote:
            block.colour = kSecondaryText;
            block.left = 18;
            break;
        // These two keep the defaults. With no default label, a compiler that warns of unhandled
        // enumerators points here when a kind is added.
        case Para::body:
        case Para::item:
            break;
    }
    return block;
}

QList<Kind> kinds()
{
    // The level stays 0 for these seven; the loop adds six headings, 13 entries in all. Nothing
    // checks this list against Para, so a new kind must be added by hand.
    QList<Kind> all{{Para::title}, {Para::secondary}, {Para::speaker}, {Para::body},
                    {Para::item},  {Para::code},      {Para::quote}};
    for (int level = 1; level <= 6; ++level)
        all.append({Para::heading, level});
    return all;
}

QString name(Para kind, int level)
{
    // Indexed by the enumerator's value, so the order must be Para's. The assert checks only the
    // count, and only while item stays the last enumerator.
    static const char *const names[] = {"title", "secondary", "speaker", "body", "heading", "code", "quote", "item"};
    static_assert(std::size(names) == int(Para::item) + 1);
    const QString base = QLatin1String(names[int(kind)]);
    // The same clamp as in block(), so a heading's name and look agree: level 0 gives "heading1",
    // 8 gives "heading6".
    return kind == Para::heading ? base + QString::number(std::clamp(level, 1, 6)) : base;
}

QString name(run::Style style)
{
    // Pairs rather than an array by index, as the styles are bit flags. Only a single flag is
    // found; a combination gives an empty name.
    static const std::pair<run::Style, const char *> names[] = {
        {run::code, "code"},   {run::strong, "strong"}, {run::emphasis, "emphasis"}, {run::secondary, "secondary"},
        {run::label, "label"}, {run::link, "link"},     {run::raised, "raised"},     {run::lowered, "lowered"}};
    for (const auto &[named, text] : names) {
        if (named == style)
            return QLatin1String(text);
    }
    return {};
}

Block cell(bool header)
{
    Block block;
    block.top = 0;
    block.bottom = 0;
    if (header)
        block.weight = kSemibold;
    return block;
}

Run runOf(run::Style style)
{
    // Takes one flag at a time: strong | emphasis matches no case and changes nothing. An optional
    // left unset keeps the paragraph's own value.
    Run look;
    switch (style) {
        case run::code:
            look.family = Family::monospace;
            look.background = kCodeBackground;
            break;
        case run::strong:
            look.weight = kBold;
            break;
        case run::emphasis:
            look.italic = true;
            break;
        case run::secondary:
            look.colour = kSecondaryText;
            break;
        case run::label:
            look.weight = kSemibold;
            break;
        case run::link:
            look.colour = kLink;
            look.underline = true;
            break;
        case run::raised:
            look.script = 1;
            break;
        case run::lowered:
            look.script = -1;
            break;
    }
    return look;
}

Bullet bullet(int depth)
{
    static constexpr Bullet bullets[] = {Bullet::disc, Bullet::circle, Bullet::square};
    // The bullets repeat every three levels, so depth 3 is a disc again; a negative depth counts
    // as 0.
    return bullets[std::max(depth, 0) % 3];
}

}  // namespace exportdoc::style
