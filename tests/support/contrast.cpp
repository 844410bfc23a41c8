/*
 * Reduces each colour to a luminance and two luminances to a ratio; a translucent colour has to go
 * through over() first.
 */
#include "contrast.h"

#include <algorithm>
#include <cmath>

namespace contrast {

double luminance(const QColor &colour)
{
    // Undoes the sRGB curve, since the weights below apply to linear light.
    const auto channel = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

double ratio(const QColor &a, const QColor &b)
{
    const double x = luminance(a), y = luminance(b);
    // Larger over smaller, so argument order does not matter: white and black give 1.05 / 0.05 =
    // 21.
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

QColor over(const QColor &top, const QColor &bottom)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)),
                            float(top.greenF() * a + bottom.greenF() * (1 - a)),
                            float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

}  // namespace contrast
