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

BrandShadow::Cuts BrandShadow::imageCuts(const Look &look)
{
    Cuts cuts;
    cuts.corner = int(std::ceil(look.corner() * look.devicePixelRatio - 1e-6));
    cuts.strip = std::max(1, int(std::lround(kStrip * look.devicePixelRatio)));
    cuts.side = 2 * cuts.corner + cuts.strip;
    return cuts;
}

void BrandShadow::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemDevicePixelRatioHasChanged)
        update();  // the image again, at the screen's pixels
}

QImage BrandShadow::image(const Look &look)
{
    // Few looks are in use at once; they are kept until there are many.
    static QMutex mutex;
    static std::vector<std::pair<Look, QImage>> cache;
    const Look key = look.imageKey();
    const QMutexLocker lock(&mutex);
    for (const auto &[cached, image] : cache)
        if (cached == key)
            return image;

    const Cuts cuts = imageCuts(key);
    QImage image(cuts.side, cuts.side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const qreal side = cuts.side / key.devicePixelRatio;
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

// The texture of a look in a window, shared by every shadow of that look
// there: one texture rather than one per shadow, and pieces the renderer can
// draw together. It goes with the last shadow node that holds it, on the
// thread that renders the window.
std::shared_ptr<QSGTexture> sharedTexture(QQuickWindow *window, const BrandShadow::Look &look)
{
    struct Entry {
        QQuickWindow *window;
        BrandShadow::Look key;
        std::weak_ptr<QSGTexture> texture;
    };
    static QMutex mutex;  // windows may render on threads of their own
    static std::vector<Entry> entries;
    const BrandShadow::Look key = look.imageKey();
    QMutexLocker locker(&mutex);
    std::erase_if(entries, [](const Entry &entry) { return entry.texture.expired(); });
    for (const Entry &entry : entries)
        if (entry.window == window && entry.key == key)
            if (std::shared_ptr<QSGTexture> texture = entry.texture.lock())
                return texture;
    std::shared_ptr<QSGTexture> texture(window->createTextureFromImage(BrandShadow::image(look)));
    entries.push_back({window, key, texture});
    return texture;
}

// The nine pieces of a stretched shadow and the texture they share.
class ShadowNode : public QSGNode {
public:
    ~ShadowNode() override
    {
        // The pieces go before the texture they point at.
        while (QSGNode *child = firstChild()) {
            removeChildNode(child);
            delete child;
        }
    }

    BrandShadow::Look imageKey;             // the look the texture was made for
    std::shared_ptr<QSGTexture> texture;    // shared with the window's other shadows of the look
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
            // Each piece is drawn at its own size across the edge, on whole
            // pixels, and only stretched along it, where the image does not
            // change: no filtering is needed, and without it the software
            // renderer copies the pieces rather than resampling them.
            edge->setFiltering(QSGTexture::Nearest);
            node->appendChildNode(edge);
        }
        node->middle = window()->createRectangleNode();
        node->appendChildNode(node->middle);
    }
    if (!node->texture || !(node->imageKey == look.imageKey())) {
        const QImage picture = image(look);
        // Every piece takes the new texture before the old one goes: the
        // renderer compares a changed piece's material with the others of its
        // batch, and those still point at the old texture until they are given
        // the new one.
        std::shared_ptr<QSGTexture> texture = sharedTexture(window(), look);
        for (QSGImageNode *edge : node->edges)
            edge->setTexture(texture.get());
        node->texture = std::move(texture);  // the old texture goes only now
        // The middle is every layer over each other: the image's centre.
        node->middle->setColor(picture.pixelColor(picture.width() / 2, picture.height() / 2));
    }
    node->imageKey = look.imageKey();

    // The shadow's outer box in the item, on whole device pixels, cut where
    // the corners end; pieces of the image go between the cuts.
    const qreal dpr = look.devicePixelRatio;
    const Cuts image = imageCuts(look);
    const qreal spread = look.maxSpread();
    const auto cutsAlong = [&image](qreal from, qreal to) {
        const int start = int(std::lround(from));
        const int end = std::max(start, int(std::lround(to)));
        int first = start + image.corner;
        int second = end - image.corner;
        if (second < first)  // a shape no longer than its two corners: they meet halfway
            first = second = start + (end - start) / 2;
        return std::array<int, 4>{start, first, second, end};
    };
    const std::array<int, 4> xs = cutsAlong(-spread * dpr, (w + spread) * dpr);
    const std::array<int, 4> ys = cutsAlong((look.offset - spread) * dpr, (look.offset + h + spread) * dpr);
    // Where each piece comes from in the image: the start of the first
    // corner, the strip between the corners (stretched), the end of the second.
    const auto sourceAlong = [&image](const std::array<int, 4> &cuts) {
        return std::array<std::pair<int, int>, 3>{{{0, cuts[1] - cuts[0]},
                                                   {image.corner, image.corner + image.strip},
                                                   {image.side - (cuts[3] - cuts[2]), image.side}}};
    };
    const auto sx = sourceAlong(xs);
    const auto sy = sourceAlong(ys);
    int n = 0;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QRectF target(QPointF(xs[column] / dpr, ys[row] / dpr),
                                QPointF(xs[column + 1] / dpr, ys[row + 1] / dpr));
            if (row == 1 && column == 1) {
                node->middle->setRect(target);
                continue;
            }
            QSGImageNode *edge = node->edges[n++];
            edge->setRect(target);
            edge->setSourceRect(
                QRectF(QPointF(sx[column].first, sy[row].first), QPointF(sx[column].second, sy[row].second)));
        }
    }
    return node;
}
