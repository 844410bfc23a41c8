#include "stackedcolumn.h"

#include <algorithm>

StackedColumn::StackedColumn(QQuickItem *parent) : QQuickItem(parent) {}

StackedColumn::~StackedColumn()
{
    // The children leave after this part of the column is gone: they must not
    // call it back on their way out.
    for (QQuickItem *child : childItems())
        disconnect(child, nullptr, this, nullptr);
}

void StackedColumn::setSpacing(qreal spacing)
{
    if (spacing == m_spacing)
        return;
    m_spacing = spacing;
    Q_EMIT spacingChanged();
    layOut();
}

void StackedColumn::componentComplete()
{
    QQuickItem::componentComplete();
    layOut();
}

void StackedColumn::itemChange(ItemChange change, const ItemChangeData &value)
{
    if (change == ItemChildAddedChange) {
        watch(value.item);
        layOut();
        // A Repeater moves the items it makes to their place among the children
        // after adding them, which no signal reports: look again at the polish.
        polish();
    } else if (change == ItemChildRemovedChange) {
        disconnect(value.item, nullptr, this, nullptr);
        layOut();
    }
    QQuickItem::itemChange(change, value);
}

void StackedColumn::updatePolish()
{
    layOut();
}

void StackedColumn::watch(QQuickItem *child)
{
    for (const auto signal : {&QQuickItem::visibleChanged, &QQuickItem::widthChanged, &QQuickItem::heightChanged})
        connect(child, signal, this, &StackedColumn::layOut);
}

void StackedColumn::layOut()
{
    if (!isComponentComplete())
        return;
    // Moving a child can change another's size: lay out once more, never nested.
    m_layout.run([this] { placeChildren(); });
}

void StackedColumn::placeChildren()
{
    qreal y = 0;
    qreal width = 0;
    bool first = true;
    for (QQuickItem *child : childItems()) {
        if (!child->isVisible() || child->width() <= 0 || child->height() <= 0)
            continue;
        if (!first)
            y += m_spacing;
        first = false;
        child->setY(y);
        y += child->height();
        width = std::max(width, child->width());
    }
    setImplicitSize(width, y);
}
