#include "clickablepainteditem.h"

#include "directpaint.h"
#include "icons.h"

#include <QHash>
#include <QQmlContext>
#include <QQmlProperty>

#include <cmath>
#include <utility>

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

void ClickablePaintedItem::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (std::exchange(m_pressed, false) && contains(event->position()))
        clicked(event->button());
}

void ClickablePaintedItem::mouseUngrabEvent()
{
    m_pressed = false;
}
