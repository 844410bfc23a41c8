/*
 * Lets a painted item draw through the window's own painter on the software renderer. The function
 * at the end picks this path or returns null, and the node it makes calls the item's paint() when
 * the renderer reaches it.
 */
#include "directpaint.h"

#include <QPainter>
#include <QQuickPaintedItem>
#include <QQuickWindow>
#include <QSGRenderNode>
#include <QSGRendererInterface>
#include <QThread>

namespace {

class DirectPaintNode : public QSGRenderNode {
public:
    explicit DirectPaintNode(QQuickPaintedItem *item) : m_item(item) {}

    void render(const RenderState *state) override
    {
        QQuickWindow *window = m_item->window();
        auto *painter = window ? static_cast<QPainter *>(window->rendererInterface()->getResource(
                                     window, QSGRendererInterface::PainterResource))
                               : nullptr;
        if (!painter)
            return;
        painter->save();
        // The clip is in window coordinates, so it goes before the item's transform.
        if (const QRegion *clip = state->clipRegion(); clip && !clip->isEmpty())
            painter->setClipRegion(*clip, Qt::ReplaceClip);
        painter->setTransform(matrix()->toTransform());
        painter->setOpacity(inheritedOpacity());
        painter->setRenderHint(QPainter::Antialiasing, m_item->antialiasing());
        painter->setRenderHint(QPainter::SmoothPixmapTransform, m_item->smooth());
        m_item->paint(painter);
        painter->restore();
    }

    // Empty because render() saves and restores the painter, which leaves the renderer no state to
    // set up again.
    StateFlags changedStates() const override { return {}; }
    // Promises that nothing is drawn outside rect(), so an item's paint() has to keep within its
    // width and height.
    RenderingFlags flags() const override { return BoundedRectRendering; }
    QRectF rect() const override { return QRectF(0, 0, m_item->width(), m_item->height()); }

private:
    QQuickPaintedItem *m_item;  // the node goes with its item
};

}  // namespace

QSGNode *directPaintNode(QQuickPaintedItem *item, QSGNode *old)
{
    QQuickWindow *window = item->window();
    // The item is only read on its own thread: the node paints while it renders.
    if (!window || window->rendererInterface()->graphicsApi() != QSGRendererInterface::Software ||
        QThread::currentThread() != item->thread())
        return nullptr;
    // The cast holds only for a node made here earlier, so `old` must not be of another kind.
    auto *node = old ? static_cast<DirectPaintNode *>(old) : new DirectPaintNode(item);
    // Tells the renderer that a reused node has new content to draw.
    node->markDirty(QSGNode::DirtyMaterial);
    return node;
}
