#include "optionalitem.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlIncubator>
#include <QQmlInfo>

#include <utility>

OptionalItem::OptionalItem(QQuickItem *parent) : QQuickItem(parent)
{
    // A place holder only: a layout walking its children passes over it.
    setVisible(false);
}

// The made item is this one's child object: it goes with it.
OptionalItem::~OptionalItem() = default;

void OptionalItem::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    Q_EMIT activeChanged();
    sync();
}

void OptionalItem::setDelegate(QQmlComponent *delegate)
{
    if (delegate == m_delegate)
        return;
    release();
    m_delegate = delegate;
    Q_EMIT delegateChanged();
    sync();
}

void OptionalItem::componentComplete()
{
    QQuickItem::componentComplete();
    sync();
}

void OptionalItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    // Moved to another parent: the made item follows, at its place.
    if (auto *item = qobject_cast<QQuickItem *>(m_object); change == ItemParentHasChanged && item) {
        item->setParentItem(value.item);
        if (value.item)
            item->stackAfter(this);
    }
    QQuickItem::itemChange(change, value);
}

void OptionalItem::sync()
{
    if (!isComponentComplete())
        return;
    if (!m_active || !m_delegate) {
        release();
        return;
    }
    if (m_object || m_making)
        return;
    QQmlContext *context = m_delegate->creationContext();
    if (!context)
        context = qmlContext(this);
    // Made at once, through an incubator as a Loader makes its item: an item
    // takes its place before its bindings run, and nothing of the making is
    // kept once it is done.
    class Incubator : public QQmlIncubator {
    public:
        explicit Incubator(OptionalItem *slot) : QQmlIncubator(Synchronous), m_slot(slot) {}

    protected:
        void setInitialState(QObject *made) override
        {
            made->setParent(m_slot);
            auto *item = qobject_cast<QQuickItem *>(made);
            if (item && m_slot->parentItem()) {
                item->setParentItem(m_slot->parentItem());
                item->stackAfter(m_slot);
            }
        }

    private:
        OptionalItem *m_slot;
    } incubator(this);
    // A binding of the object being made may turn `active` over: it is read
    // again once the object is made, never made twice.
    m_making = true;
    m_delegate->create(incubator, context);
    m_making = false;
    if (!incubator.isReady()) {
        qmlWarning(this) << "OptionalItem: the delegate made nothing: " << incubator.errors();
        incubator.clear();
        return;
    }
    m_object = incubator.object();
    Q_EMIT objectChanged();
    if (!m_active)
        release();
}

void OptionalItem::release()
{
    QObject *made = std::exchange(m_object, nullptr).data();
    if (!made)
        return;
    // Out of the layout at once; freed once the bindings under way are done.
    if (auto *item = qobject_cast<QQuickItem *>(made)) {
        item->setParentItem(nullptr);
        item->setVisible(false);
    }
    // Out of this one's children too, and only this one frees it.
    QQmlEngine::setObjectOwnership(made, QQmlEngine::CppOwnership);
    made->setParent(nullptr);
    made->deleteLater();
    Q_EMIT objectChanged();
}
