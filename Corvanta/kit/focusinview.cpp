#include "focusinview.h"

#include "listviewcalls.h"

#include <QTimer>

#include <algorithm>

FocusInView::FocusInView(QObject *attachee) : QObject(attachee), m_attachee(qobject_cast<QQuickItem *>(attachee))
{
    if (m_attachee)
        connect(m_attachee, &QQuickItem::windowChanged, this, &FocusInView::attach);
}

void FocusInView::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    attach();
    Q_EMIT enabledChanged();
}

void FocusInView::setMargin(qreal margin)
{
    if (m_margin == margin)
        return;
    m_margin = margin;
    Q_EMIT marginChanged();
}

qreal FocusInView::positionShowing(qreal current, qreal viewSize, qreal start, qreal end, qreal minimum, qreal maximum)
{
    qreal position = current;
    if (end > position + viewSize)
        position = end - viewSize;
    if (start < position)
        position = start;
    return std::clamp(position, minimum, std::max(minimum, maximum));
}

// The Flickable itself, or the one a ScrollView scrolls.
QQuickItem *FocusInView::flickable() const
{
    if (!m_attachee)
        return nullptr;
    if (m_attachee->inherits("QQuickFlickable"))
        return m_attachee;
    auto *inner = m_attachee->property("contentItem").value<QQuickItem *>();
    return inner && inner->inherits("QQuickFlickable") ? inner : nullptr;
}

void FocusInView::attach()
{
    disconnect(m_focusConnection);
    disconnect(m_childrenConnection);
    m_window = m_enabled && m_attachee ? m_attachee->window() : nullptr;
    QQuickItem *view = flickable();
    m_content = m_window && view ? view->property("contentItem").value<QQuickItem *>() : nullptr;
    if (!m_content)
        return;
    m_focusConnection = connect(m_window, &QQuickWindow::activeFocusItemChanged, this, &FocusInView::focusMoved);
    if (view->inherits("QQuickItemView")) {
        m_childrenConnection = connect(m_content, &QQuickItem::childrenChanged, this, &FocusInView::scheduleSort);
        scheduleSort();
    }
}

// The view's row at `index`, if it is made and takes part (a row kept aside
// for reuse is disabled).
static QQuickItem *madeRow(QQuickItem *view, int index)
{
    QQuickItem *row = listview::itemAtIndex(view, index);
    return row && row->isEnabled() ? row : nullptr;
}

// The first (or last) item at or below `item` that Tab stops at.
static QQuickItem *tabStopIn(QQuickItem *item, bool first)
{
    if (!item->isVisible() || !item->isEnabled())
        return nullptr;
    if (first && item->activeFocusOnTab())
        return item;
    QList<QQuickItem *> children = item->childItems();
    if (!first)
        std::reverse(children.begin(), children.end());
    for (QQuickItem *child : std::as_const(children))
        if (QQuickItem *stop = tabStopIn(child, first))
            return stop;
    return !first && item->activeFocusOnTab() ? item : nullptr;
}

bool FocusInView::enterAtTheEnd(QQuickItem *view, bool forward)
{
    const int count = view->property("count").toInt();
    if (count == 0 || madeRow(view, forward ? 0 : count - 1))
        return false;
    // Tab from before the list (Shift+Tab from after it) while its first (last)
    // row is scrolled away and so not made: the chain would start at the first
    // row made, skipping those above it. The list goes to its start (end) and
    // the focus to its first (last) control.
    if (forward)
        listview::positionViewAtBeginning(view);
    else
        listview::positionViewAtEnd(view);
    listview::forceLayout(view);
    sortDelegates();
    QQuickItem *row = madeRow(view, forward ? 0 : count - 1);
    QQuickItem *target = row ? tabStopIn(row, forward) : nullptr;
    if (!target)
        return false;
    // Once the key that moved the focus has been handled, or that handling puts it back.
    QTimer::singleShot(0, target, [target, forward] {
        target->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    });
    return true;
}

void FocusInView::focusMoved()
{
    QQuickItem *focused = m_window ? m_window->activeFocusItem() : nullptr;
    const QPointer<QQuickItem> before = m_lastFocus;
    m_lastFocus = focused;
    QQuickItem *view = flickable();
    if (!focused || !view || !m_content || focused == m_content || !m_content->isAncestorOf(focused))
        return;
    if (view->inherits("QQuickItemView")) {
        // Tab or Shift+Tab from outside the view: one step along the focus chain.
        if (before && !m_content->isAncestorOf(before)) {
            const bool tab = before->nextItemInFocusChain(true) == focused;
            if ((tab || before->nextItemInFocusChain(false) == focused) && enterAtTheEnd(view, tab))
                return;
        }
        sortDelegates();
    }

    QRectF area = focused->mapRectToItem(m_content, QRectF(0, 0, focused->width(), focused->height()));
    // In a list or grid, a control of a row brings its whole row into view
    // along each axis where the row fits (so a row is never left cut at the
    // edge, whichever way the focus came), and itself where the row does not.
    if (view->inherits("QQuickItemView")) {
        QQuickItem *row = focused;
        while (row && row->parentItem() != m_content)
            row = row->parentItem();
        if (row && row != focused) {
            const QRectF rowArea = row->mapRectToItem(m_content, QRectF(0, 0, row->width(), row->height()));
            if (rowArea.height() + 2 * m_margin <= view->height()) {
                area.setTop(rowArea.top());
                area.setBottom(rowArea.bottom());
            }
            if (rowArea.width() + 2 * m_margin <= view->width()) {
                area.setLeft(rowArea.left());
                area.setRight(rowArea.right());
            }
        }
    }
    const auto follow = [&](const char *position, const char *origin, const char *contentSize, const char *before,
                            const char *after, qreal viewSize, qreal start, qreal end) {
        const qreal first = view->property(origin).toReal() - view->property(before).toReal();
        const qreal last = view->property(origin).toReal() + view->property(contentSize).toReal() +
                           view->property(after).toReal() - viewSize;
        const qreal current = view->property(position).toReal();
        const qreal wanted = positionShowing(current, viewSize, start - m_margin, end + m_margin, first, last);
        if (wanted != current)
            view->setProperty(position, wanted);
    };
    follow("contentY", "originY", "contentHeight", "topMargin", "bottomMargin", view->height(), area.top(),
           area.bottom());
    follow("contentX", "originX", "contentWidth", "leftMargin", "rightMargin", view->width(), area.left(),
           area.right());
    // The rows the scroll brought in may be delegates the view reused, which
    // keep their old place among its children: in order again for the next Tab.
    if (view->inherits("QQuickItemView"))
        sortDelegates();
}

void FocusInView::scheduleSort()
{
    if (m_sortScheduled)
        return;
    m_sortScheduled = true;
    // After the view has laid out the delegates it has just made.
    QTimer::singleShot(0, this, [this] {
        m_sortScheduled = false;
        sortDelegates();
    });
}

// Puts the view's children in the order they are laid out, so the focus chain,
// which follows the order of children, reads as the screen does.
void FocusInView::sortDelegates()
{
    if (!m_content)
        return;
    QQuickItem *view = flickable();
    const bool across = view && view->property("orientation").toInt() == Qt::Horizontal;
    QList<QQuickItem *> children = m_content->childItems();
    const auto before = [across](const QQuickItem *a, const QQuickItem *b) {
        return across ? std::pair(a->x(), a->y()) < std::pair(b->x(), b->y())
                      : std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
    };
    if (std::is_sorted(children.cbegin(), children.cend(), before))
        return;
    std::stable_sort(children.begin(), children.end(), before);
    for (qsizetype i = 1; i < children.size(); ++i)
        children[i]->stackAfter(children[i - 1]);
}
