/*
 * Keeps track of the item that edit commands act on and of which commands it can take. A focus
 * change picks the target by looking for a `copy()` method, then works out the four flags; a
 * command is called on the target by name, and the flags are worked out again.
 */
#include "editcommands.h"

#include <QMetaMethod>

namespace {

// Matches only a method without parameters: `copy` is looked up as `copy()`. A null object has
// none, which makes the flags false when there is no target.
bool hasMethod(const QObject *object, const char *name)
{
    if (!object)
        return false;
    const QMetaObject *meta = object->metaObject();
    const QByteArray signature = QByteArray(name) + "()";
    return meta->indexOfMethod(signature.constData()) >= 0;
}

bool isInsidePopup(const QQuickItem *item)
{
    for (; item; item = item->parentItem()) {
        if (item->inherits("QQuickPopupItem"))
            return true;
    }
    return false;
}

QVariant propertyOf(const QObject *object, const char *name)
{
    return object ? object->property(name) : QVariant();
}

}  // namespace

void EditCommands::setWindow(QQuickWindow *window)
{
    if (window == m_window)
        return;
    disconnect(m_focusConnection);
    m_window = window;
    if (window)
        m_focusConnection = connect(window, &QQuickWindow::activeFocusItemChanged, this, &EditCommands::focusChanged);
    focusChanged();
    Q_EMIT windowChanged();
}

void EditCommands::focusChanged()
{
    QQuickItem *item = m_window ? m_window->activeFocusItem() : nullptr;
    // A menu or dialog taking the focus keeps the target it will act on,
    // unless the item it focuses has `copy()` itself (a field, or the PDF
    // preview in a sheet).
    if (item && isInsidePopup(item) && !hasMethod(item, "copy"))
        return;
    QQuickItem *target = hasMethod(item, "copy") ? item : nullptr;
    if (target != m_target) {
        m_target = target;
        Q_EMIT targetChanged();
    }
    // Runs even when the target is unchanged, as its selection or read-only state may differ by
    // now.
    refresh();
}

void EditCommands::refresh()
{
    const QObject *target = m_target;
    // A missing property gives an invalid QVariant, and that tells a text from other items: a
    // message with `copy()` but no `selectedText` can be copied, not cut.
    const QVariant selected = propertyOf(target, "selectedText");
    const bool hasSelection = !selected.toString().isEmpty();
    const bool readOnly = propertyOf(target, "readOnly").toBool();
    const bool isText = selected.isValid();
    const bool canCut = hasMethod(target, "cut") && isText && hasSelection && !readOnly;
    // A text copies its selection; any other item copies itself.
    const bool canCopy = hasMethod(target, "copy") && (!isText || hasSelection);
    const bool canPaste = hasMethod(target, "paste") && !readOnly && propertyOf(target, "canPaste").toBool();
    const bool canSelectAll = hasMethod(target, "selectAll") && isText;
    if (canCut == m_canCut && canCopy == m_canCopy && canPaste == m_canPaste && canSelectAll == m_canSelectAll)
        return;
    m_canCut = canCut;
    m_canCopy = canCopy;
    m_canPaste = canPaste;
    m_canSelectAll = canSelectAll;
    Q_EMIT statesChanged();
}

void EditCommands::run(const char *method)
{
    QQuickItem *target = m_target;
    if (!target || !hasMethod(target, method))
        return;
    // The call may change the selection or the text, so the flags are read again after it.
    QMetaObject::invokeMethod(target, method);
    refresh();
}
