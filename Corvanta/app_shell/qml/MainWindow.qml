import Corvanta.AppShell
import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T

// The main window: the root view on the window background, with the
// application's menu bar and its keyboard shortcuts.
ApplicationWindow {
    id: window

    objectName: "mainWindow"
    title: "Corvanta"
    font.pixelSize: 13
    color: "transparent"

    background: WindowBackground {}

    // Sized for the screen it opens on before it is shown.
    Component.onCompleted: {
        Shell.fitMainWindow(window)
        window.visible = true
    }

    menuBar: MenuBar {
        objectName: "menuBar"
        background: Rectangle {
            implicitHeight: 28
            color: Qt.rgba(Theme.controlBackground.r, Theme.controlBackground.g, Theme.controlBackground.b, 0.6)
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Theme.separator
            }
        }
        delegate: MenuBarItem {
            id: menuBarItem
            contentItem: Text {
                text: menuBarItem.text
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: Theme.textPrimary
            }
            background: Rectangle {
                color: menuBarItem.highlighted ? Theme.accentWash : "transparent"
                radius: 4
            }
        }

        AppMenu {
            title: "Corvanta"
            AppMenuItem {
                objectName: "menu.checkForUpdates"
                text: "Check for Updates…"
                enabled: UpdaterManager.canCheckForUpdates
                onTriggered: UpdaterManager.controller.updater.checkForUpdates()
            }
            MenuSeparator {}
            AppMenuItem {
                objectName: "menu.settings"
                text: "Settings…"
                shortcutText: "Ctrl+,"
                onTriggered: AppCommands.openSettings()
            }
            MenuSeparator {}
            AppMenuItem {
                objectName: "menu.signOut"
                text: "Sign out…"
                destructive: true
                onTriggered: AppCommands.signOut()
            }
            MenuSeparator {}
            AppMenuItem {
                objectName: "menu.quit"
                text: "Quit Corvanta"
                shortcutText: "Ctrl+Q"
                onTriggered: AppCommands.quit()
            }
        }
        AppMenu {
            title: "File"
            AppMenuItem {
                objectName: "menu.newChat"
                text: "New Chat"
                shortcutText: "Ctrl+N"
                onTriggered: AppCommands.newChat()
            }
        }
        AppMenu {
            title: "View"
            AppMenuItem {
                objectName: "menu.toggleSidebar"
                text: "Toggle Sidebar"
                shortcutText: "Ctrl+Alt+S"
                onTriggered: AppCommands.toggleSidebar()
            }
            AppMenuItem {
                objectName: "menu.toggleInspector"
                text: "Toggle Inspector"
                shortcutText: "Ctrl+Alt+I"
                onTriggered: AppCommands.toggleInspector()
            }
        }
        AppMenu {
            title: "Help"
            AppMenuItem {
                objectName: "menu.help"
                text: "Corvanta Help"
                onTriggered: AppCommands.openHelp()
            }
        }
    }

    // The keys work whether or not a menu is open.
    Shortcut { sequence: "Ctrl+N"; context: Qt.ApplicationShortcut; onActivated: AppCommands.newChat() }
    Shortcut { sequence: "Ctrl+,"; context: Qt.ApplicationShortcut; onActivated: AppCommands.openSettings() }
    Shortcut { sequence: "Ctrl+Q"; context: Qt.ApplicationShortcut; onActivated: AppCommands.quit() }
    Shortcut { sequence: "Ctrl+Alt+S"; onActivated: AppCommands.toggleSidebar() }
    Shortcut { sequence: "Ctrl+Alt+I"; onActivated: AppCommands.toggleInspector() }

    AppRootView {
        anchors.fill: parent
    }

    // Shows itself when a link or file finds no program to open it.
    LinkFailureAlert {}

    // Shows itself when the user starts an update check, from here or from Settings.
    UpdateWindow {
        updater: UpdaterManager.controller.updater
    }

    component AppMenu: Menu {
        id: menu
        implicitWidth: 240
        background: Rectangle {
            implicitWidth: 240
            radius: 8
            color: Theme.controlBackground
            border.width: 1
            border.color: Theme.separator
        }
    }

    // A menu item with its shortcut written on the right.
    component AppMenuItem: MenuItem {
        id: item
        property string shortcutText: ""
        property bool destructive: false
        Accessible.name: text
        contentItem: RowLayout {
            spacing: 12
            Text {
                Layout.fillWidth: true
                leftPadding: 4
                text: item.text
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: item.destructive ? Theme.danger : Theme.textPrimary
                opacity: item.enabled ? 1 : 0.4
            }
            Text {
                visible: item.shortcutText !== ""
                rightPadding: 4
                text: Shell.shortcutText(item.shortcutText)
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: Theme.textTertiary
            }
        }
        background: Rectangle {
            x: 4
            width: item.width - 8
            radius: 5
            color: item.highlighted && item.enabled ? Theme.accentWash : "transparent"
        }
    }
}
