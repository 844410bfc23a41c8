#pragma once

// A painted item's paint() straight onto the window, on the software renderer.
//
// There a QQuickPaintedItem paints into a picture of its own size, cleared
// first, which the renderer then blends over the window: for a row as wide as
// a list that is far more work than what the row draws. The node made here
// calls the item's paint() on the window's own painter instead, clipped and
// placed as the item is. Where the scene graph draws through a GPU, or renders
// on a thread of its own, the item's own texture stays the way: call this from
// updatePaintNode and fall back to QQuickPaintedItem::updatePaintNode when it
// returns null.

class QQuickPaintedItem;
class QSGNode;

QSGNode *directPaintNode(QQuickPaintedItem *item, QSGNode *old);
