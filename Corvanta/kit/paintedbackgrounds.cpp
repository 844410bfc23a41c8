/*
 * Paints two decorative backgrounds: an opaque mesh of blended colours, and wave lines drawn over
 * a radial glow. Each item keeps a dark flag, and a change of that flag or of the size calls
 * update(), which schedules a new paint(). For the mesh, paint() samples colourAt(), which blends
 * the colours of meshColour() with smoothThrough(). For the waves, paint() joins the results of
 * point(), which builds on baseLine() and amplitude(), and takes the pen's strength from
 * lineOpacity().
 */
#include "paintedbackgrounds.h"

#include "palette.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <array>
#include <cmath>
#include <numbers>

namespace {

// Mesh points row by row from the top left: which of the four colours each takes.
constexpr std::array<std::array<int, 3>, 3> kMesh{{{1, 2, 3}, {2, 3, 4}, {3, 1, 3}}};

// Catmull-Rom through three evenly spaced values at 0, 0.5 and 1, ends held flat,
// so the colour changes smoothly across the middle points.
double smoothThrough(const std::array<double, 3> &v, double t)
{
    // Splits t into one of two segments and a position u within it: t = 0.75 gives segment 1 and u
    // = 0.5. At t = 1 the segment stays 1 and u reaches 1, so v[segment + 1] stays inside the
    // array.
    const double scaled = std::clamp(t, 0.0, 1.0) * 2.0;
    const int segment = scaled >= 1.0 ? 1 : 0;
    const double u = scaled - segment;
    // The curve needs a neighbour on each side; at the ends the end value itself stands in for the
    // missing one.
    const double p0 = v[std::max(segment - 1, 0)];
    const double p1 = v[segment];
    const double p2 = v[segment + 1];
    const double p3 = v[std::min(segment + 2, 2)];
    const double u2 = u * u;
    const double u3 = u2 * u;
    return 0.5 * ((2 * p1) + (-p0 + p2) * u + (2 * p0 - 5 * p1 + 4 * p2 - p3) * u2 + (-p0 + 3 * p1 - 3 * p2 + p3) * u3);
}

}  // namespace

MeshBackground::MeshBackground(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    // The stretched RGB32 grid has no alpha and reaches past the item's edges, so nothing beneath
    // needs to show through.
    setOpaquePainting(true);
}

void MeshBackground::setDark(bool dark)
{
    if (dark == m_dark)
        return;
    m_dark = dark;
    emit darkChanged();
    update();
}

QColor MeshBackground::meshColour(int index, bool dark)
{
    static const std::array<QColor, 4> light{
        QColor::fromRgbF(0.76f, 0.82f, 0.91f), QColor::fromRgbF(0.84f, 0.88f, 0.94f),
        QColor::fromRgbF(0.91f, 0.93f, 0.96f), QColor::fromRgbF(0.97f, 0.97f, 0.98f)};
    static const std::array<QColor, 4> night{
        QColor::fromRgbF(0.07f, 0.17f, 0.33f), QColor::fromRgbF(0.08f, 0.15f, 0.25f),
        QColor::fromRgbF(0.09f, 0.13f, 0.21f), QColor::fromRgbF(0.10f, 0.11f, 0.14f)};
    // Indices count from 1, as in kMesh, and are clamped: 0 gives the first colour and 9 the
    // fourth.
    const int i = std::clamp(index, 1, 4) - 1;
    return dark ? night[i] : light[i];
}

QColor MeshBackground::colourAt(qreal x, qreal y, bool dark)
{
    // Each channel is blended on its own: first along x within the three mesh rows, then along y
    // through the three results. Both coordinates are fractions of the area, from 0 to 1.
    double channels[3] = {0, 0, 0};
    for (int c = 0; c < 3; ++c) {
        std::array<double, 3> rows{};
        for (int row = 0; row < 3; ++row) {
            std::array<double, 3> columns{};
            for (int column = 0; column < 3; ++column) {
                const QColor colour = meshColour(kMesh[row][column], dark);
                columns[column] = c == 0 ? colour.redF() : c == 1 ? colour.greenF() : colour.blueF();
            }
            rows[row] = smoothThrough(columns, x);
        }
        // The curve can overshoot its points: values 0, 1, 1 give about 1.06 at t = 0.75.
        // fromRgbF() needs channels within 0 to 1.
        channels[c] = std::clamp(smoothThrough(rows, y), 0.0, 1.0);
    }
    return QColor::fromRgbF(float(channels[0]), float(channels[1]), float(channels[2]));
}

void MeshBackground::paint(QPainter *painter)
{
    const QSizeF area = size();
    if (area.isEmpty())
        return;
    // The mesh changes slowly: compute it on a coarse grid and let smooth scaling fill in.
    constexpr int cell = 12;
    // The extra sample closes the last cell, and the minimum of 8 keeps a small item smooth and
    // the divisions by columns - 1 and rows - 1 away from zero.
    const int columns = std::max(8, int(std::ceil(area.width() / cell)) + 1);
    const int rows = std::max(8, int(std::ceil(area.height() / cell)) + 1);
    QImage grid(columns, rows, QImage::Format_RGB32);
    for (int row = 0; row < rows; ++row) {
        auto *line = reinterpret_cast<QRgb *>(grid.scanLine(row));
        for (int column = 0; column < columns; ++column)
            line[column] = colourAt(qreal(column) / (columns - 1), qreal(row) / (rows - 1), m_dark).rgb();
    }
    // Without this hint the enlarged samples would show as blocks about 12 units wide.
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Pixel centres of the grid's first and last samples sit on the area's edges.
    const qreal stepX = area.width() / (columns - 1);
    const qreal stepY = area.height() / (rows - 1);
    // A width of 120 gives 11 columns and a step of 12: the image is drawn from -6 to 126, which
    // puts the first sample's centre at 0 and the last one's at 120.
    painter->drawImage(QRectF(-stepX / 2, -stepY / 2, area.width() + stepX, area.height() + stepY), grid);
}

void MeshBackground::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // A mere move keeps the painted content, so only a new size asks for a repaint.
    if (newGeometry.size() != oldGeometry.size())
        update();
}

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
    // The exponent packs the lines closer towards the top: the first lies at 0, one halfway
    // through the count at about 0.44 h, and the last at 1.08 h, below the bottom edge. kLines has
    // to be at least 2.
    const qreal t = qreal(i) / (kLines - 1);
    return h * 1.08 * std::pow(t, 1.3);
}

qreal WavePattern::amplitude(int i, qreal h)
{
    // Waves flatten on the way down, from 0.06 h for the first line to 0.022 h for the last.
    const qreal t = qreal(i) / (kLines - 1);
    return h * (0.022 + 0.038 * (1 - t));
}

QPointF WavePattern::point(int i, int s, qreal w, qreal h)
{
    const qreal base = baseLine(i, h);
    if (s == 0)
        return {-60, base};
    const qreal a = amplitude(i, h);
    // The phases grow with the line index, so neighbouring lines are shifted against each other
    // instead of running parallel.
    const qreal p1 = 0.55 * i;
    const qreal p2 = 0.6 * p1;
    const qreal u = qreal(s) / kSegments;
    const qreal pi = std::numbers::pi;
    return {-60 + (w + 120) * u, base + a * std::sin(3 * pi * u + p1) + 0.42 * a * std::sin(1.7 * pi * u + p2)};
}

qreal WavePattern::lineOpacity(int i, bool dark)
{
    // Lower lines are fainter: from 0.14 down to 0.077 in the dark, from 0.08 down to 0.044 in the
    // light.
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
    // Turns a location between the two radii into a gradient stop measured from the centre: 0
    // becomes 60 / 720, about 0.083, and 1/3 becomes 280 / 720, about 0.389.
    const auto at = [](qreal location) { return (inner + (outer - inner) * location) / outer; };
    // The same colour at 0 and at(0) keeps the disc inside the inner radius even.
    glow.setColorAt(0, Palette::withAlpha(accent, m_dark ? 0.28 : 0.16));
    glow.setColorAt(at(0), Palette::withAlpha(accent, m_dark ? 0.28 : 0.16));
    glow.setColorAt(at(1.0 / 3), Palette::withAlpha(accent, m_dark ? 0.16 : 0.08));
    glow.setColorAt(at(2.0 / 3), Palette::withAlpha(highlight, m_dark ? 0.10 : 0.05));
    glow.setColorAt(1, Palette::withAlpha(highlight, 0));
    // Beyond the outer radius the last stop carries on, and its alpha is 0, so the rest of the
    // area stays untinted.
    glow.setSpread(QGradient::PadSpread);
    painter->fillRect(QRectF(0, 0, w, h), glow);

    // The waves: each fades in over the first 22 % of the width and out over the last.
    for (int i = 0; i < kLines; ++i) {
        QPainterPath path(point(i, 0, w, h));
        for (int s = 1; s <= kSegments; ++s)
            path.lineTo(point(i, s, w, h));
        const qreal opacity = lineOpacity(i, m_dark);
        // The gradient spans the item, not the longer path, so all lines fade at the same x: with
        // w = 500 they have full strength from 110 to 390.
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
