/*
 * Draws icons and cards from pictures kept between paints, and turns pointer events into a hovered
 * state and a click for painted items. A card is painted once at its smallest size, and its
 * corners and runs of side pixels are then laid out to fit the box asked for. The item class
 * paints straight onto the window where it can, else through QQuickPaintedItem. References into
 * the two caches last only until a later call changes the cache.
 */
#include "clickablepainteditem.h"

#include "directpaint.h"
#include "icons.h"

#include <QHash>
#include <QPainter>
#include <QQmlContext>
#include <QQmlProperty>

#include <cmath>
#include <utility>

// The key holds each input that changes the pixels, so a new colour or screen ratio gives a new
// picture. Use the reference before asking for another icon, as an insert may move the entries.
const QImage &paintedIcon(const QString &name, const QColor &colour, int size, qreal stroke, qreal ratio)
{
    static QHash<QString, QImage> cache;
    const QString key = QStringLiteral("%1|%2|%3|%4|%5").arg(name).arg(colour.rgba()).arg(size).arg(stroke).arg(ratio);
    auto found = cache.constFind(key);
    if (found == cache.cend()) {
        QImage image = Icons::render(name, colour, int(std::ceil(size * ratio)), stroke);
        image.setDevicePixelRatio(ratio);
        found = cache.insert(key, image);
    }
    return *found;
}

namespace {

// What a kept shape depends on. The box's size is not part of it, so large and small cards share
// one shape.
struct CardLook {
    qreal radius;
    quint64 fill, border;  // QRgba64
    qreal ratio;
    bool operator==(const CardLook &) const = default;
};

size_t qHash(const CardLook &look, size_t seed = 0)
{
    return qHashMulti(seed, look.radius, look.fill, look.border, look.ratio);
}

// A card's shape at its smallest, two corners and one pixel across: the four corners,
// and each side's cross-section (the middle line of pixels) as runs of one colour.
struct CardShape {
    QImage image;
    struct Run {
        int from, to;  // in image pixels from the outer edge, `to` excluded
        QColor colour;
    };
    QList<Run> top, bottom, left, right;
};

// The card painted as one shape: the border is a band outside the fill, as a Rectangle draws it.
void paintWholeCard(QPainter *painter, const QRectF &box, qreal radius, const QColor &fill, const QColor &border)
{
    const qreal r = std::min({radius, box.width() / 2, box.height() / 2});
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(border);
    painter->drawRoundedRect(box, r, r);
    painter->setBrush(fill);
    painter->drawRoundedRect(box.adjusted(1, 1, -1, -1), std::max<qreal>(0, r - 1), std::max<qreal>(0, r - 1));
    painter->restore();
}

// Walks inward from `start` and joins neighbours of one colour, so a side needs one fill per run.
// For radius 8 at ratio 1 with opaque colours, the top gives {0, 1} in the border colour and {1,
// 8} in the fill.
QList<CardShape::Run> runsOf(const QImage &image, QPoint start, QPoint step, int count)
{
    QList<CardShape::Run> runs;
    for (int i = 0; i < count; ++i) {
        // pixel() returns this format's values still premultiplied, while QColor expects plain
        // ones.
        const QColor colour = QColor::fromRgba(qUnpremultiply(image.pixel(start + i * step)));
        if (runs.isEmpty() || runs.last().colour != colour)
            runs.append({i, i + 1, colour});
        else
            runs.last().to = i + 1;
    }
    return runs;
}

const CardShape &cardShape(qreal radius, const QColor &fill, const QColor &border, qreal ratio)
{
    static QHash<CardLook, CardShape> cache;
    const int corner = int(std::ceil(radius * ratio));  // in image pixels
    // The odd pixel in the middle belongs to no corner, so its row and column cross straight sides
    // only: radius 6 at ratio 1.25 gives corners of 8 pixels and a shape of 17.
    const int pixels = 2 * corner + 1;
    const qreal side = pixels / ratio;  // whole image pixels, so its far edges lie on pixel edges
    const CardLook look{radius, quint64(fill.rgba64()), quint64(border.rgba64()), ratio};
    auto found = cache.constFind(look);
    if (found != cache.cend())
        return *found;
    // Emptied before the insert, so the entry returned below is still there for the caller; a
    // reference from an earlier call is not.
    if (cache.size() >= 64)
        cache.clear();
    CardShape shape{QImage(QSize(pixels, pixels), QImage::Format_ARGB32_Premultiplied), {}, {}, {}, {}};
    shape.image.fill(Qt::transparent);
    QPainter painter(&shape.image);
    painter.scale(ratio, ratio);
    paintWholeCard(&painter, QRectF(0, 0, side, side), radius, fill, border);
    painter.end();
    const int middle = pixels / 2;
    shape.top = runsOf(shape.image, {middle, 0}, {0, 1}, corner);
    shape.bottom = runsOf(shape.image, {middle, pixels - 1}, {0, -1}, corner);
    shape.left = runsOf(shape.image, {0, middle}, {1, 0}, corner);
    shape.right = runsOf(shape.image, {pixels - 1, middle}, {-1, 0}, corner);
    return *cache.insert(look, std::move(shape));
}

}  // namespace

void paintCard(QPainter *painter, const QRectF &box, qreal radius, const QColor &fill, const QColor &border,
               qreal ratio)
{
    const qreal x = box.x(), y = box.y(), w = box.width(), h = box.height();
    const qreal r = std::ceil(radius * ratio) / ratio;  // a corner, in whole image pixels
    // The pieces need room for two corners and one unit between them: with r at 6.4, a box under
    // 13.8 either way is painted whole.
    if (w < 2 * r + 1 || h < 2 * r + 1) {
        paintWholeCard(painter, box, radius, fill, border);
        return;
    }
    const CardShape &shape = cardShape(radius, fill, border, ratio);
    // The corners as they are; the sides, one fill per run of one colour; the inside, one fill.
    const qreal d = r * ratio, far = shape.image.width() - d;
    painter->drawImage(QRectF(x, y, r, r), shape.image, QRectF(0, 0, d, d));
    painter->drawImage(QRectF(x + w - r, y, r, r), shape.image, QRectF(far, 0, d, d));
    painter->drawImage(QRectF(x, y + h - r, r, r), shape.image, QRectF(0, far, d, d));
    painter->drawImage(QRectF(x + w - r, y + h - r, r, r), shape.image, QRectF(far, far, d, d));
    for (const CardShape::Run &run : shape.top)
        painter->fillRect(QRectF(x + r, y + run.from / ratio, w - 2 * r, (run.to - run.from) / ratio), run.colour);
    // Runs count from the outer edge, so here they are measured back from the far side: run {0, 1}
    // at ratio 1 in a box 100 high covers 99 to 100.
    for (const CardShape::Run &run : shape.bottom)
        painter->fillRect(QRectF(x + r, y + h - run.to / ratio, w - 2 * r, (run.to - run.from) / ratio), run.colour);
    for (const CardShape::Run &run : shape.left)
        painter->fillRect(QRectF(x + run.from / ratio, y + r, (run.to - run.from) / ratio, h - 2 * r), run.colour);
    for (const CardShape::Run &run : shape.right)
        painter->fillRect(QRectF(x + w - run.to / ratio, y + r, (run.to - run.from) / ratio, h - 2 * r), run.colour);
    painter->fillRect(QRectF(x + r, y + r, w - 2 * r, h - 2 * r), fill);
}

// The first success goes through a property lookup by name and keeps the attach function it leads
// to, which later calls use directly. A failure keeps nothing, so the next call tries again.
QObject *accessibleOf(QQuickItem *item)
{
    static QQmlAttachedPropertiesFunc attach = nullptr;
    if (attach)
        return qmlAttachedPropertiesObject(item, attach, true);
    QQmlContext *context = nullptr;
    for (QQuickItem *at = item; at && !context; at = at->parentItem())
        context = qmlContext(at);
    if (!context)
        return nullptr;
    QObject *attached = QQmlProperty(item, QStringLiteral("Accessible.role"), context).object();
    if (!attached || attached == item)
        return nullptr;
    attach = qmlAttachedPropertiesFunction(item, attached->metaObject());
    return attached;
}

// Only hover is turned on here. A QQuickItem accepts no mouse button by default, so the buttons
// have to be set elsewhere before the press handler sees anything.
ClickablePaintedItem::ClickablePaintedItem(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAcceptHoverEvents(true);
}

QSGNode *ClickablePaintedItem::updatePaintNode(QSGNode *old, UpdatePaintNodeData *data)
{
    if (QSGNode *node = directPaintNode(this, old))
        return node;
    return QQuickPaintedItem::updatePaintNode(old, data);
}

void ClickablePaintedItem::setHovered(bool hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    Q_EMIT hoveredChanged();
    update();
}

void ClickablePaintedItem::hoverEnterEvent(QHoverEvent *event)
{
    setHovered(true);
    event->accept();
}

void ClickablePaintedItem::hoverLeaveEvent(QHoverEvent *event)
{
    setHovered(false);
    event->accept();
}

void ClickablePaintedItem::mousePressEvent(QMouseEvent *event)
{
    m_pressed = true;
    event->accept();
}

// The flag is cleared before clicked() runs, and also when the release falls outside, so one press
// gives at most one click.
void ClickablePaintedItem::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (std::exchange(m_pressed, false) && contains(event->position()))
        clicked(event->button());
}

// The grab can be taken away during a press, as when a Flickable starts to drag; the press is then
// forgotten.
void ClickablePaintedItem::mouseUngrabEvent()
{
    m_pressed = false;
}
