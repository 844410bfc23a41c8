#include "wavepattern.h"

#include "palette.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <array>
#include <cmath>
#include <numbers>

WavePattern::WavePattern(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
}

void WavePattern::setDark(bool dark)
{
    if (dark == m_dark)
        return;
    m_dark = dark;
    emit darkChanged();
    update();
}

qreal WavePattern::baseLine(int i, qreal h)
{
    const qreal t = qreal(i) / (kLines - 1);
    return h * 1.08 * std::pow(t, 1.3);
}

qreal WavePattern::amplitude(int i, qreal h)
{
    const qreal t = qreal(i) / (kLines - 1);
    return h * (0.022 + 0.038 * (1 - t));
}

QPointF WavePattern::point(int i, int s, qreal w, qreal h)
{
    const qreal base = baseLine(i, h);
    if (s == 0)
        return {-60, base};
    const qreal a = amplitude(i, h);
    const qreal p1 = 0.55 * i;
    const qreal p2 = 0.6 * p1;
    const qreal u = qreal(s) / kSegments;
    const qreal pi = std::numbers::pi;
    return {-60 + (w + 120) * u, base + a * std::sin(3 * pi * u + p1) + 0.42 * a * std::sin(1.7 * pi * u + p2)};
}

qreal WavePattern::lineOpacity(int i, bool dark)
{
    const qreal t = qreal(i) / (kLines - 1);
    return (dark ? 0.14 : 0.08) * (1 - 0.45 * t);
}

void WavePattern::paint(QPainter *painter)
{
    const qreal w = width();
    const qreal h = height();
    if (w <= 0 || h <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    const QColor accent = Palette::accent();
    const QColor highlight = Palette::highlight();

    // The glow: from radius 60 to 720 around (0.18, 0.22), four evenly spaced colours.
    constexpr qreal inner = 60;
    constexpr qreal outer = 720;
    QRadialGradient glow(QPointF(0.18 * w, 0.22 * h), outer);
    const auto at = [](qreal location) { return (inner + (outer - inner) * location) / outer; };
    glow.setColorAt(0, Palette::withAlpha(accent, m_dark ? 0.28 : 0.16));
    glow.setColorAt(at(0), Palette::withAlpha(accent, m_dark ? 0.28 : 0.16));
    glow.setColorAt(at(1.0 / 3), Palette::withAlpha(accent, m_dark ? 0.16 : 0.08));
    glow.setColorAt(at(2.0 / 3), Palette::withAlpha(highlight, m_dark ? 0.10 : 0.05));
    glow.setColorAt(1, Palette::withAlpha(highlight, 0));
    glow.setSpread(QGradient::PadSpread);
    painter->fillRect(QRectF(0, 0, w, h), glow);

    // The waves: each fades in over the first 22 % of the width and out over the last.
    for (int i = 0; i < kLines; ++i) {
        QPainterPath path(point(i, 0, w, h));
        for (int s = 1; s <= kSegments; ++s)
            path.lineTo(point(i, s, w, h));
        const qreal opacity = lineOpacity(i, m_dark);
        QLinearGradient shade(QPointF(0, 0), QPointF(w, 0));
        shade.setColorAt(0, Palette::withAlpha(accent, 0));
        shade.setColorAt(0.22, Palette::withAlpha(accent, opacity));
        shade.setColorAt(0.78, Palette::withAlpha(accent, opacity));
        shade.setColorAt(1, Palette::withAlpha(accent, 0));
        QPen pen(QBrush(shade), 1);
        pen.setCapStyle(Qt::FlatCap);
        painter->strokePath(path, pen);
    }
}

void WavePattern::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}
