#include "markdownblockcolumn.h"

#include <algorithm>

namespace {

bool takesPlace(const QQuickItem *item)
{
    return item->isVisible() && item->height() > 0;
}

}  // namespace

MarkdownBlockColumn::MarkdownBlockColumn(QQuickItem *parent) : QQuickItem(parent) {}

void MarkdownBlockColumn::setSpacing(qreal spacing)
{
    if (spacing == m_spacing)
        return;
    m_spacing = spacing;
    emit spacingChanged();
    invalidateAll();
}

void MarkdownBlockColumn::itemChange(ItemChange change, const ItemChangeData &value)
{
    if (change == ItemChildAddedChange) {
        // A new child's place among its siblings is known once it is stacked.
        m_orderMayHaveChanged = true;
        polish();
    } else if (change == ItemChildRemovedChange) {
        m_orderMayHaveChanged = true;
        polish();
    } else if (change == ItemVisibleHasChanged) {
        // While hidden, the children count as hidden too: place them all
        // once shown again.
        invalidateAll();
    }
    QQuickItem::itemChange(change, value);
}

void MarkdownBlockColumn::childChanged(QQuickItem *child)
{
    // Look from the end: a streamed answer changes its last blocks.
    const auto found = std::find(m_placed.crbegin(), m_placed.crend(), child);
    if (found == m_placed.crend())
        m_orderMayHaveChanged = true;
    else
        m_dirtyFrom = std::min(m_dirtyFrom, qsizetype(m_placed.crend() - found - 1));
    polish();
}

void MarkdownBlockColumn::invalidateAll()
{
    m_dirtyFrom = 0;
    polish();
}

void MarkdownBlockColumn::updatePolish()
{
    if (!isVisible())
        return;  // placed when shown
    bool moved = false;  // children came or went
    if (m_orderMayHaveChanged) {
        // Children added, removed or restacked: the first one not where it was
        // and everything below it moves. Comparing pointers is cheap even for
        // thousands of children.
        const QList<QQuickItem *> children = childItems();
        const auto mismatch =
            std::mismatch(children.cbegin(), children.cend(), m_placed.cbegin(), m_placed.cend()).first;
        moved = mismatch != children.cend() || children.size() != m_placed.size();
        m_dirtyFrom = std::min(m_dirtyFrom, qsizetype(mismatch - children.cbegin()));
        m_placed = children;
        m_next.resize(children.size());
        m_orderMayHaveChanged = false;
    }
    if (m_dirtyFrom >= m_placed.size() && !moved)
        return;

    qreal next = m_dirtyFrom > 0 ? m_next[m_dirtyFrom - 1] : 0;
    for (qsizetype i = m_dirtyFrom; i < m_placed.size(); ++i) {
        QQuickItem *child = m_placed[i];
        if (takesPlace(child)) {
            child->setY(next);
            next += child->height() + m_spacing;
        }
        m_next[i] = next;
    }
    m_dirtyFrom = m_placed.size();
    // No spacing after the last child that takes place.
    setImplicitHeight(next > 0 ? next - m_spacing : 0);
}
