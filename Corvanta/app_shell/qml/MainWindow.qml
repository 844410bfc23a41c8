import Corvanta.AppShell
import Corvanta.ConversationUi
import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T

// The main window: the root view on the window background, with the
// application's menu bar and its keyboard shortcuts.
ApplicationWindow {
    id: window

    objectName: "mainWindow"
    title: qsTr("Corvanta")
    font.pixelSize: Theme.fontBody
    color: "transparent"

    background: WindowBackground {}

    // Sized for the screen it opens on before it is shown.
    Component.onCompleted: {
        Shell.fitMainWindow(window)
        window.visible = true
    }

    menuBar: KitMenuBar {
        objectName: "menuBar"

        KitMenu {
            title: qsTr("&Corvanta")
            AppMenuItem {
                objectName: "menu.checkForUpdates"
                command: AppCommands.CheckForUpdates
                text: qsTr("Check for Updates…")
                enabled: UpdaterManager.canCheckForUpdates
            }
            KitMenuSeparator {}
            AppMenuItem {
                objectName: "menu.settings"
                command: AppCommands.Settings
                text: qsTr("Settings…")
            }
            KitMenuSeparator {}
            AppMenuItem {
                objectName: "menu.signOut"
                command: AppCommands.SignOut
                text: qsTr("Sign out…")
                destructive: true
            }
            KitMenuSeparator {}
            AppMenuItem {
                objectName: "menu.quit"
                command: AppCommands.Quit
                text: qsTr("Quit Corvanta")
            }
        }
        KitMenu {
            objectName: "menu.file"
            title: qsTr("&File")
            AppMenuItem {
                objectName: "menu.newChat"
                command: AppCommands.NewChat
                text: qsTr("New Chat")
            }
            KitMenuSeparator {}
            AppMenuItem {
                objectName: "menu.exportConversation"
                command: AppCommands.ExportConversation
                text: qsTr("Export Conversation…")
                enabled: conversationExport.canExport
            }
            AppMenuItem {
                objectName: "menu.print"
                command: AppCommands.PrintConversation
                text: qsTr("Print…")
                enabled: conversationExport.canExport
            }
        }
        KitMenu {
            objectName: "menu.edit"
            title: qsTr("&Edit")
            onAboutToShow: editCommands.refresh()
            AppMenuItem {
                objectName: "menu.cut"
                command: AppCommands.Cut
                text: qsTr("Cut")
                enabled: editCommands.canCut
            }
            AppMenuItem {
                objectName: "menu.copy"
                command: AppCommands.Copy
                text: qsTr("Copy")
                enabled: editCommands.canCopy
            }
            AppMenuItem {
                objectName: "menu.paste"
                command: AppCommands.Paste
                text: qsTr("Paste")
                enabled: editCommands.canPaste
            }
            KitMenuSeparator {}
            AppMenuItem {
                objectName: "menu.selectAll"
                command: AppCommands.SelectAll
                text: qsTr("Select All")
                enabled: editCommands.canSelectAll
            }
            KitMenuSeparator {}
            AppMenuItem {
                objectName: "menu.find"
                command: AppCommands.FindInConversation
                text: qsTr("Find…")
                enabled: AppCommands.findInConversationEnabled
            }
        }
        KitMenu {
            title: qsTr("&View")
            AppMenuItem {
                objectName: "menu.toggleSidebar"
                command: AppCommands.ToggleSidebar
                text: qsTr("Toggle Sidebar")
            }
            AppMenuItem {
                objectName: "menu.toggleInspector"
                command: AppCommands.ToggleInspector
                text: qsTr("Toggle Inspector")
            }
        }
        KitMenu {
            title: qsTr("&Go")
            AppMenuItem {
                objectName: "menu.findConversation"
                command: AppCommands.FindConversation
                text: qsTr("Find Conversation…")
            }
        }
        KitMenu {
            title: qsTr("&Help")
            AppMenuItem {
                objectName: "menu.help"
                command: AppCommands.Help
                text: qsTr("Corvanta Help")
            }
        }
    }

    // The keys work whether or not a menu is open. The edit keys are the
    // text controls' own (and the message's Ctrl+C).
    AppShortcut { command: AppCommands.NewChat; context: Qt.ApplicationShortcut }
    AppShortcut { command: AppCommands.Settings; context: Qt.ApplicationShortcut }
    AppShortcut { command: AppCommands.Quit; context: Qt.ApplicationShortcut }
    AppShortcut { command: AppCommands.ToggleSidebar }
    AppShortcut { command: AppCommands.ToggleInspector }
    AppShortcut { command: AppCommands.ExportConversation }
    AppShortcut { command: AppCommands.PrintConversation }
    AppShortcut { command: AppCommands.FindConversation }
    AppShortcut {
        command: AppCommands.FindInConversation
        enabled: AppCommands.findInConversationEnabled
    }

    // The commands this window carries out.
    Connections {
        target: AppCommands
        function onRequested(command: int) {
            switch (command) {
            case AppCommands.ExportConversation:
                exportDialogs.exportConversation()
                break
            case AppCommands.PrintConversation:
                exportDialogs.printConversation()
                break
            case AppCommands.Cut:
                editCommands.cut()
                break
            case AppCommands.Copy:
                editCommands.copy()
                break
            case AppCommands.Paste:
                editCommands.paste()
                break
            case AppCommands.SelectAll:
                editCommands.selectAll()
                break
            }
        }
    }

    AppRootView {
        id: rootView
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
        noticeArea: rootView.screenArea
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

    // A key of the window that runs its command.
    component AppShortcut: Shortcut {
        required property int command
        sequence: AppCommands.shortcut(command)
        onActivated: AppCommands.run(command)
    }

    // A menu item: runs its command, with the command's shortcut written on the right.
    component AppMenuItem: KitMenuItem {
        required property int command
        readonly property string shortcutText: AppCommands.shortcut(command)
        keyText: Shell.shortcutText(shortcutText)
        onTriggered: AppCommands.run(command)
    }
}
