/*
 * Turns wheel events into sideways scroll distances. The swipe is updated even for a turn that is
 * then ignored, since later turns are judged by its total.
 */
#include "sidewayswheelarea.h"

#include <QWheelEvent>

SidewaysWheelArea::SidewaysWheelArea(QQuickItem *parent) : QQuickItem(parent) {}

void SidewaysWheelArea::wheelEvent(QWheelEvent *event)
{
    m_swipe = tablewheel::swipeSoFar(m_swipe, event->pixelDelta(), event->phase(), event->timestamp());
    const std::optional<double> sideways =
        tablewheel::sidewaysScroll(m_swipe.moved, event->pixelDelta(), event->angleDelta(), event->modifiers());
    if (!sideways) {
        event->ignore();
        return;
    }
    event->accept();
    Q_EMIT scrolled(*sideways);
}
