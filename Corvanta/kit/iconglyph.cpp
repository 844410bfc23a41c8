#include "iconglyph.h"

#include "icons.h"

#include <QFont>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGImageNode>

#include <cmath>

// Each change asks for the picture again before the next frame (updatePolish),
// once whatever set the properties is done: a row sets several at once.
IconGlyph::IconGlyph(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
    setImplicitSize(m_size, m_size);
}

void IconGlyph::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    polish();
    emit nameChanged();
}

void IconGlyph::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    polish();
    emit colorChanged();
}

void IconGlyph::setSize(qreal size)
{
    if (size == m_size)
        return;
    m_size = size;
    setImplicitSize(size, size);
    polish();
    emit sizeChanged();
}

void IconGlyph::setWeight(int weight)
{
    if (weight == m_weight)
        return;
    m_weight = weight;
    polish();
    emit weightChanged();
}

qreal IconGlyph::strokeWidth(int weight)
{
    return weight >= QFont::Bold ? 2.5 : weight >= QFont::DemiBold ? 2.25 : 2;
}

void IconGlyph::updatePolish()
{
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : qApp->devicePixelRatio();
    // The side in pixels: the size rounded up to whole units, at the window's density.
    const int pixels = qRound(std::ceil(m_size) * ratio);
    const QImage picture = m_name.isEmpty() || pixels <= 0
                               ? QImage()
                               : Icons::picture(m_name, m_color, pixels, strokeWidth(m_weight));
    // The kept picture again (a move to another window, a change undone): the
    // texture the scene holds stays.
    if (picture.cacheKey() == m_picture.cacheKey() && ratio == m_pictureRatio)
        return;
    m_picture = picture;
    m_pictureRatio = ratio;
    m_newPicture = true;
    update();
}

void IconGlyph::itemChange(ItemChange change, const ItemChangeData &value)
{
    // Another window (or this one on another screen) may draw at another density.
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged)
        polish();
    QQuickItem::itemChange(change, value);
}

void IconGlyph::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    if (newGeometry.size() != oldGeometry.size())
        update();
    QQuickItem::geometryChange(newGeometry, oldGeometry);
}

QSGNode *IconGlyph::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<QSGImageNode *>(old);
    if (m_picture.isNull() || width() <= 0 || height() <= 0) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        m_newPicture = true;
    }
    if (m_newPicture) {
        node->setTexture(window()->createTextureFromImage(m_picture, QQuickWindow::TextureCanUseAtlas));
        node->setSourceRect(QRectF(QPointF(0, 0), node->texture()->textureSize()));
        m_newPicture = false;
    }
    // Fitted into the item with its proportions kept, centred on whole units.
    const qreal pictureWidth = m_picture.width() / m_pictureRatio;
    const qreal pictureHeight = m_picture.height() / m_pictureRatio;
    const qreal scale = qMin(width() / pictureWidth, height() / pictureHeight);
    const qreal paintedWidth = pictureWidth * scale;
    const qreal paintedHeight = pictureHeight * scale;
    node->setRect(QRectF(int((width() - paintedWidth) / 2), int((height() - paintedHeight) / 2), paintedWidth,
                         paintedHeight));
    return node;
}
