/*
 * An event filter on the application object sees key events before their receivers do and swaps a
 * plain Enter for a Space sent to the same button.
 */
#include "buttonkeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>

namespace {

class ButtonKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        // The keypad's Enter carries KeypadModifier, so that one is masked out; Ctrl+Enter still
        // passes through.
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto *item = qobject_cast<QQuickItem *>(watched);
        // The window receives the key first and fails the cast; the filter meets the event again
        // at the focused item.
        if (!item || !item->inherits("QQuickAbstractButton") || !item->hasActiveFocus() || !item->isEnabled() ||
            item->property("checkable").toBool())
            return false;
        // Press and release are both translated, so the button gets a matching pair. This Space
        // passes the filter too, and leaves at the key test.
        QKeyEvent space(key->type(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), key->isAutoRepeat());
        QCoreApplication::sendEvent(item, &space);
        return true;
    }
};

}  // namespace

void installButtonKeys()
{
    static bool installed = false;
    // Without an application the flag stays false, so a later call can still install.
    if (installed || !QCoreApplication::instance())
        return;
    installed = true;
    QCoreApplication::instance()->installEventFilter(new ButtonKeys(QCoreApplication::instance()));
}
