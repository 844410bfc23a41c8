/*
 * Decides whether a wheel turn scrolls sideways, and how far. swipeSoFar() adds up a swipe's
 * movement; sidewaysScroll() takes the direction from that sum, but the distance from the current
 * turn alone.
 */
#include "tablewheel.h"

#include <cmath>

namespace tablewheel {

Swipe swipeSoFar(const Swipe &swipe, QPointF pixelDelta, Qt::ScrollPhase phase, quint64 timestamp)
{
    switch (phase) {
        case Qt::ScrollUpdate:
        case Qt::ScrollMomentum:
            return Swipe{.moved = swipe.moved + pixelDelta};
        case Qt::ScrollBegin:
        case Qt::ScrollEnd:  // nothing left over for the next swipe
            return Swipe{.moved = pixelDelta};
        case Qt::NoScrollPhase:
            break;
    }
    if (pixelDelta.isNull())  // a mouse's wheel
        return Swipe{};
    // Timestamps that go back (another device's clock) start a swipe too.
    const bool goesOn = swipe.phaseless && timestamp >= swipe.lastTurn && timestamp - swipe.lastTurn < kPhaselessGapMs;
    return Swipe{.moved = (goesOn ? swipe.moved : QPointF()) + pixelDelta, .lastTurn = timestamp, .phaseless = true};
}

std::optional<double> sidewaysScroll(QPointF swipe, QPointF pixelDelta, QPointF angleDelta,
                                     Qt::KeyboardModifiers modifiers)
{
    const QPointF turn = pixelDelta.isNull() ? angleDelta : pixelDelta;
    if (turn.isNull())
        return std::nullopt;
    // After a swipe of (30, 10), a turn of (2, 5) still goes sideways, by 2, so a small waver does
    // not switch direction.
    const QPointF way = swipe.isNull() ? turn : swipe;
    const bool mostlySideways = std::abs(way.x()) > std::abs(way.y());
    // Shift makes an up or down turn count as sideways, by its y.
    if (modifiers & Qt::ShiftModifier)
        return mostlySideways ? turn.x() : turn.y();
    if (!mostlySideways)
        return std::nullopt;
    return turn.x();
}

}  // namespace tablewheel
