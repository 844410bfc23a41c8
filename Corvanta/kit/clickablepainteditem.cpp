#include "clickablepainteditem.h"

#include <utility>

ClickablePaintedItem::ClickablePaintedItem(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAcceptHoverEvents(true);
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
