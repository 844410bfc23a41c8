#pragma once
// The contrast of colours as WCAG 2.1 measures it, for the tests that check
// that a text reads on what it is drawn on (4.5:1 for text).
#include <QColor>

namespace contrast {

// The relative luminance of an opaque colour (its alpha is not looked at).
double luminance(const QColor &colour);

// The contrast ratio of two opaque colours, from 1 (the same) to 21 (black on white).
double ratio(const QColor &a, const QColor &b);

// `top` laid over the opaque `bottom`: what the eye sees of a translucent colour.
QColor over(const QColor &top, const QColor &bottom);

}  // namespace contrast
