/*
 * Paints a smooth two-way gradient from nine colour points. paint samples colourAt on a coarse
 * grid and stretches the result over the item; colourAt blends the points with smoothThrough,
 * first across each row, then down the three results. The colours depend on the unit position and
 * `dark` alone, so a repaint is asked for when the size or `dark` changes.
 */
#include "meshbackground.h"

#include "palette.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <array>
#include <cmath>

namespace {

// Mesh points row by row from the top left: which of the four colours each takes.
constexpr std::array<std::array<int, 3>, 3> kMesh{{{1, 2, 3}, {2, 3, 4}, {3, 1, 3}}};

// Catmull-Rom through three evenly spaced values at 0, 0.5 and 1, ends held flat,
// so the colour changes smoothly across the middle points.
double smoothThrough(const std::array<double, 3> &v, double t)
{
    // t = 0.75 gives scaled 1.5, so segment 1 and u = 0.5. At t = 1 the segment stays 1 with u =
    // 1, which keeps segment + 1 within the array.
    const double scaled = std::clamp(t, 0.0, 1.0) * 2.0;
    const int segment = scaled >= 1.0 ? 1 : 0;
    const double u = scaled - segment;
    const double p0 = v[std::max(segment - 1, 0)];
    const double p1 = v[segment];
    const double p2 = v[segment + 1];
    const double p3 = v[std::min(segment + 2, 2)];
    const double u2 = u * u;
    const double u3 = u2 * u;
    // Gives p1 at u = 0 and p2 at u = 1, so the curve meets the three values exactly. For 0, 1, 0
    // at t = 0.25 it gives 0.5625.
    return 0.5 * ((2 * p1) + (-p0 + p2) * u + (2 * p0 - 5 * p1 + 4 * p2 - p3) * u2 + (-p0 + 3 * p1 - 3 * p2 + p3) * u3);
}

}  // namespace

MeshBackground::MeshBackground(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    // Opaque painting promises that paint covers the whole item; its image reaches past the edges
    // on each side.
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
    // An index out of range takes the nearest colour: 0 reads as 1, 9 as 4.
    const int i = std::clamp(index, 1, 4) - 1;
    return dark ? night[i] : light[i];
}

QColor MeshBackground::colourAt(qreal x, qreal y, bool dark)
{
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
        // The curve can overshoot its points: 1, 1, 0 gives 1.0625 at t = 0.25, more than a
        // channel may hold.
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
    // A width of 600 gives 51 columns. The minimum of 8 also keeps the divisions by columns - 1
    // and rows - 1 away from zero.
    const int columns = std::max(8, int(std::ceil(area.width() / cell)) + 1);
    const int rows = std::max(8, int(std::ceil(area.height() / cell)) + 1);
    QImage grid(columns, rows, QImage::Format_RGB32);
    for (int row = 0; row < rows; ++row) {
        auto *line = reinterpret_cast<QRgb *>(grid.scanLine(row));
        for (int column = 0; column < columns; ++column)
            line[column] = colourAt(qreal(column) / (columns - 1), qreal(row) / (rows - 1), m_dark).rgb();
    }
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Pixel centres of the grid's first and last samples sit on the area's edges.
    const qreal stepX = area.width() / (columns - 1);
    const qreal stepY = area.height() / (rows - 1);
    // With 600 and 51 columns the step is 12: the image runs from -6 to 606, so its first pixel is
    // centred on 0 and its last on 600.
    painter->drawImage(QRectF(-stepX / 2, -stepY / 2, area.width() + stepX, area.height() + stepY), grid);
}

void MeshBackground::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    // The base class needs the change as well. A mere move leaves the colours as they are, so it
    // asks for no repaint here.
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}
