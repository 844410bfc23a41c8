import Corvanta.AppShell
import Corvanta.ConversationUi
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
            objectName: "menu.file"
            title: "File"
            AppMenuItem {
                objectName: "menu.newChat"
                text: "New Chat"
                shortcutText: "Ctrl+N"
                onTriggered: AppCommands.newChat()
            }
            MenuSeparator {}
            AppMenuItem {
                objectName: "menu.exportConversation"
                text: "Export Conversation…"
                shortcutText: "Ctrl+Shift+E"
                enabled: conversationExport.canExport
                onTriggered: exportDialogs.exportConversation()
            }
            AppMenuItem {
                objectName: "menu.print"
                text: "Print…"
                shortcutText: "Ctrl+P"
                enabled: conversationExport.canExport
                onTriggered: exportDialogs.printConversation()
            }
        }
        AppMenu {
            objectName: "menu.edit"
            title: "Edit"
            onAboutToShow: editCommands.refresh()
            AppMenuItem {
                objectName: "menu.cut"
                text: "Cut"
                shortcutText: "Ctrl+X"
                enabled: editCommands.canCut
                onTriggered: editCommands.cut()
            }
            AppMenuItem {
                objectName: "menu.copy"
                text: "Copy"
                shortcutText: "Ctrl+C"
                enabled: editCommands.canCopy
                onTriggered: editCommands.copy()
            }
            AppMenuItem {
                objectName: "menu.paste"
                text: "Paste"
                shortcutText: "Ctrl+V"
                enabled: editCommands.canPaste
                onTriggered: editCommands.paste()
            }
            MenuSeparator {}
            AppMenuItem {
                objectName: "menu.selectAll"
                text: "Select All"
                shortcutText: "Ctrl+A"
                enabled: editCommands.canSelectAll
                onTriggered: editCommands.selectAll()
            }
            MenuSeparator {}
            AppMenuItem {
                objectName: "menu.find"
                text: "Find…"
                shortcutText: "Ctrl+F"
                enabled: AppCommands.findInConversationEnabled
                onTriggered: AppCommands.findInConversation()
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
            title: "Go"
            AppMenuItem {
                objectName: "menu.findConversation"
                text: "Find Conversation…"
                shortcutText: "Ctrl+K"
                onTriggered: AppCommands.findConversation()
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
    Shortcut { sequence: "Ctrl+Shift+E"; onActivated: exportDialogs.exportConversation() }
    Shortcut { sequence: "Ctrl+P"; onActivated: exportDialogs.printConversation() }
    Shortcut { sequence: "Ctrl+K"; onActivated: AppCommands.findConversation() }
    Shortcut {
        sequence: "Ctrl+F"
        enabled: AppCommands.findInConversationEnabled
        onActivated: AppCommands.findInConversation()
    }

    AppRootView {
        anchors.fill: parent
    }

    // Export and Print of the open conversation.
    ConversationExport {
        id: conversationExport
        chat: AppState.activeChat
        sessions: AppState.sessionList
    }
    ConversationExportDialogs {
        id: exportDialogs
        exporter: conversationExport
    }

    // The Edit menu's target: the focused text, or a focused message. The keys
    // themselves are the text controls' own (and the message's Ctrl+C).
    EditCommands {
        id: editCommands
        window: window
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
