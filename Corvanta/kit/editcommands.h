#pragma once

// The Edit menu's Cut, Copy, Paste and Select All, acting on the item that had
// the keyboard focus before the menu opened: a text field or text area, or
// any item with a `copy()` function (a focused chat message copies itself).
//
//     EditCommands { id: edit; window: mainWindow }
//     MenuItem { text: "Copy"; enabled: edit.canCopy; onTriggered: edit.copy() }
//
// The target is the last focused item outside a popup, so opening a menu does
// not lose it, or an item in a popup that has `copy()` itself (a field, or the
// PDF preview in a sheet); the can… properties are read when `refresh()` is
// called (as the menu is about to show).

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

class EditCommands : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(QQuickItem *target READ target NOTIFY targetChanged)
    Q_PROPERTY(bool canCut READ canCut NOTIFY statesChanged)
    Q_PROPERTY(bool canCopy READ canCopy NOTIFY statesChanged)
    Q_PROPERTY(bool canPaste READ canPaste NOTIFY statesChanged)
    Q_PROPERTY(bool canSelectAll READ canSelectAll NOTIFY statesChanged)

public:
    using QObject::QObject;

    QQuickWindow *window() const { return m_window; }
    void setWindow(QQuickWindow *window);
    QQuickItem *target() const { return m_target; }

    bool canCut() const { return m_canCut; }
    bool canCopy() const { return m_canCopy; }
    bool canPaste() const { return m_canPaste; }
    bool canSelectAll() const { return m_canSelectAll; }

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void cut() { run("cut"); }
    Q_INVOKABLE void copy() { run("copy"); }
    Q_INVOKABLE void paste() { run("paste"); }
    Q_INVOKABLE void selectAll() { run("selectAll"); }

Q_SIGNALS:
    void windowChanged();
    void targetChanged();
    void statesChanged();

private:
    void focusChanged();
    void run(const char *method);

    QPointer<QQuickWindow> m_window;
    QPointer<QQuickItem> m_target;
    QMetaObject::Connection m_focusConnection;
    bool m_canCut = false;
    bool m_canCopy = false;
    bool m_canPaste = false;
    bool m_canSelectAll = false;
};
