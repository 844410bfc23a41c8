#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

class QQuickItem;
class QQuickWindow;

// Keeps a window's menu bar in reach while a modal sheet or dialog shows over
// the window (the artifact viewer, the vault's PDF preview): Qt Quick holds
// back every press outside the sheet and every key of the window, the menu
// bar's too. A press on a menu's title and Alt with the letter its title marks
// ("&Edit": Alt+E) open that menu over the sheet, so Edit → Copy reaches a
// selection in the sheet. With no sheet, the menu bar answers by itself.
//
//     MenuBar { id: bar; readonly property MenuBarAccess access: MenuBarAccess { bar: bar } }
class MenuBarAccess : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The MenuBar.
    Q_PROPERTY(QQuickItem *bar READ bar WRITE setBar NOTIFY barChanged)

public:
    using QObject::QObject;
    ~MenuBarAccess() override;

    QQuickItem *bar() const;
    void setBar(QQuickItem *bar);

    bool eventFilter(QObject *watched, QEvent *event) override;

    // The letter a title marks with "&" ("&Edit": E; "&&" is a plain "&"),
    // or a null character.
    static QChar mnemonic(const QString &title);

Q_SIGNALS:
    void barChanged();

private:
    void watchWindow();
    bool sheetShows() const;
    QQuickItem *titleAt(const QPointF &scenePoint) const;
    QQuickItem *titleMarked(QChar letter) const;
    QList<QQuickItem *> titles() const;

    QPointer<QQuickItem> m_bar;
    QPointer<QQuickWindow> m_window;
    bool m_swallowRelease = false;
};
