#pragma once

// The wheel over a part of the conversation that scrolls sideways (a wide
// table): which turns scroll that part, and which go on to the conversation.

#include <QPointF>
#include <QtCore/qnamespace.h>

#include <optional>

namespace tablewheel {

// Turns without a phase that come closer together than this (by the events'
// own timestamps, in milliseconds) are one swipe of a touchpad on a system
// that reports no phases; a longer gap starts another.
inline constexpr quint64 kPhaselessGapMs = 150;

// A touchpad's swipe as far as it has gone.
struct Swipe {
    QPointF moved;           // what it has moved so far, in pixels
    quint64 lastTurn = 0;    // the timestamp of its last turn without a phase
    bool phaseless = false;  // whether its last turn came without a phase
    bool operator==(const Swipe &) const = default;
};

// The swipe after its turn of `pixelDelta` in `phase` at `timestamp`. A swipe
// with phases runs from its start (Qt::ScrollBegin) through its updates and
// momentum; its end leaves nothing over for the next (whose start may have
// gone elsewhere). A system that sends no phases sends a swipe as turns close
// together: a turn less than kPhaselessGapMs after the last one without a
// phase adds to it, and any other starts a swipe of its own. A mouse's wheel
// (no pixels) is a turn of its own.
Swipe swipeSoFar(const Swipe &swipe, QPointF pixelDelta, Qt::ScrollPhase phase, quint64 timestamp);

// How far a turn of the wheel over the part scrolls it sideways, in pixels
// (positive towards its start), or nothing when the turn goes on to the
// conversation. A touchpad's `pixelDelta` moves where it has one, else the
// wheel's `angleDelta` (120 a notch). The main direction of the swipe so far
// (`swipe`, swipeSoFar()'s `moved`; the turn itself when that is nothing)
// decides: one more sideways than vertical scrolls the part, with every turn of
// it; any other goes on, however much it drifts sideways (a finger never swipes
// quite straight), and a tie too. With Shift the wheel scrolls the part by its
// larger component, whichever way the system has turned it. A turn that moves
// nothing (a swipe's start or end) goes on.
std::optional<double> sidewaysScroll(QPointF swipe, QPointF pixelDelta, QPointF angleDelta,
                                     Qt::KeyboardModifiers modifiers);

}  // namespace tablewheel
