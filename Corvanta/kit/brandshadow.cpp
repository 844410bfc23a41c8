#include "brandshadow.h"

#include <QImage>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRectangleNode>
#include <QSGTexture>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

qreal BrandShadow::Look::maxSpread() const
{
    return std::max(innerSpread, innerSpread + (layers - 1) * step);
}

qreal BrandShadow::Look::minSpread() const
{
    return std::min(innerSpread, innerSpread + (layers - 1) * step);
}

BrandShadow::BrandShadow(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void BrandShadow::setLook(qreal Look::*field, qreal value)
{
    if (m_look.*field == value)
        return;
    m_look.*field = value;
    emit lookChanged();
    update();
}

void BrandShadow::setLayers(int layers)
{
    if (layers == m_look.layers)
        return;
    m_look.layers = layers;
    emit lookChanged();
    update();
}

void BrandShadow::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

QImage BrandShadow::image(const Look &look)
{
    // Few looks are in use at once; they are kept until there are many.
    static QMutex mutex;
    static std::vector<std::pair<Look, QImage>> cache;
    Look key = look;
    key.offset = 0;  // the image is the same at any offset
    const QMutexLocker lock(&mutex);
    for (const auto &[cached, image] : cache)
        if (cached == key)
            return image;

    const qreal side = 2 * key.corner() + kStrip;
    const int pixels = int(std::ceil(side * key.devicePixelRatio));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(key.devicePixelRatio, key.devicePixelRatio);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(0, 0, 0, float(std::clamp(key.strength, 0.0, 1.0))));
        for (int i = 0; i < key.layers; ++i) {
            const qreal spread = key.innerSpread + i * key.step;
            const qreal inset = key.maxSpread() - spread;
            const qreal radius = std::max<qreal>(0, key.radius + spread);
            painter.drawRoundedRect(QRectF(inset, inset, side - 2 * inset, side - 2 * inset), radius, radius);
        }
    }
    if (cache.size() >= 32)
        cache.clear();
    cache.emplace_back(key, image);
    return image;
}

namespace {

// The nine pieces of a stretched shadow and the texture they share.
class ShadowNode : public QSGNode {
public:
    BrandShadow::Look look;
    std::unique_ptr<QSGTexture> texture;
    std::array<QSGImageNode *, 8> edges{};  // corners and edges, row by row, the middle left out
    QSGRectangleNode *middle = nullptr;
};

}  // namespace

QSGNode *BrandShadow::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    const qreal w = width();
    const qreal h = height();
    if (w <= 0 || h <= 0 || m_look.layers <= 0 || m_look.strength <= 0 || !window()) {
        delete oldNode;
        return nullptr;
    }

    Look look = m_look;
    look.radius = std::clamp<qreal>(look.radius, 0, std::min(w, h) / 2);  // as a Rectangle draws it
    look.devicePixelRatio = window()->effectiveDevicePixelRatio();

    auto *node = static_cast<ShadowNode *>(oldNode);
    if (!node) {
        node = new ShadowNode;
        for (QSGImageNode *&edge : node->edges) {
            edge = window()->createImageNode();
            edge->setFiltering(QSGTexture::Linear);
            node->appendChildNode(edge);
        }
        node->middle = window()->createRectangleNode();
        node->appendChildNode(node->middle);
    }
    Look imageLook = look;
    imageLook.offset = 0;
    Look nodeLook = node->look;
    nodeLook.offset = 0;
    if (!node->texture || !(nodeLook == imageLook)) {
        const QImage picture = image(look);
        node->texture.reset(window()->createTextureFromImage(picture));
        for (QSGImageNode *edge : node->edges)
            edge->setTexture(node->texture.get());
        // The middle is every layer over each other: the image's centre.
        node->middle->setColor(picture.pixelColor(picture.width() / 2, picture.height() / 2));
    }
    node->look = look;

    // The shadow's outer box in the item, cut at the corners' reach.
    const qreal spread = look.maxSpread();
    const qreal corner = look.corner();
    const std::array<qreal, 4> xs{-spread, -spread + corner, w + spread - corner, w + spread};
    const std::array<qreal, 4> ys{look.offset - spread, look.offset - spread + corner, look.offset + h + spread - corner,
                                  look.offset + h + spread};
    // The same cuts in the image, in its pixels.
    const qreal dpr = look.devicePixelRatio;
    const std::array<qreal, 4> cuts{0, corner * dpr, (corner + kStrip) * dpr, (2 * corner + kStrip) * dpr};
    int n = 0;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QRectF target(QPointF(xs[column], ys[row]), QPointF(xs[column + 1], ys[row + 1]));
            if (row == 1 && column == 1) {
                node->middle->setRect(target);
                continue;
            }
            QSGImageNode *edge = node->edges[n++];
            edge->setRect(target);
            edge->setSourceRect(QRectF(QPointF(cuts[column], cuts[row]), QPointF(cuts[column + 1], cuts[row + 1])));
        }
    }
    return node;
}
