pragma ComponentBehavior: Bound
import Corvanta.AppShell
import Corvanta.Assistance
import Corvanta.ConversationUi
import Corvanta.DashboardBilling
import Corvanta.Kit
import Corvanta.MattersVault
import Corvanta.Voice
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The working surface while a user is signed in: the first announcement across
// the top, then the sidebar, the current destination's screen with the header
// ("New Chat" and the assistance-pane toggle), and the assistance pane on the
// trailing edge while the chat shows.
Item {
    id: root

    property bool sidebarVisible: true
    // The open screen, under the header: where a notice may show over it.
    readonly property Item screenArea: detail

    objectName: "mainShell"

    MainShellController {
        id: shell
        app: AppState
    }

    Component.onCompleted: shell.start()
    // No shell, no conversation to search (signed out).
    Component.onDestruction: AppCommands.findInConversationEnabled = false

    // Edit → "Find…" and Ctrl+F only while the chat shows a conversation.
    Binding {
        target: AppCommands
        property: "findInConversationEnabled"
        value: shell.canFindInConversation
    }

    Connections {
        target: AppCommands
        function onRequested(command: int) {
            switch (command) {
            case AppCommands.ToggleSidebar:
                root.sidebarVisible = !root.sidebarVisible
                break
            case AppCommands.ToggleInspector:
                shell.inspectorPresented = !shell.inspectorPresented
                break
            case AppCommands.FindConversation:
                switcher.show()
                break
            case AppCommands.FindInConversation: {
                const chat = chatSlot.object as ChatView
                if (chat)
                    chat.openFind()
                break
            }
            }
        }
    }

    // The quick switcher: a conversation chosen opens in the chat, or, on the
    // matters board, its card comes into view with the focus.
    ConversationSwitcher {
        id: switcher
        results: AppState.switcher
        onChosen: sessionId => {
            const board = mattersSlot.object as MattersView
            if (board && board.revealSession(sessionId))
                return
            AppState.navigate(AppDestination.Chat, AppDestination.Conversation, sessionId)
            // The switcher gives the focus back only when closed without a
            // choice: put it in the composer, ready for the next question.
            const chat = chatSlot.object as ChatView
            if (chat)
                chat.focusInput()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        OptionalItem {
            active: AppState.announcement.first !== undefined
            delegate: ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                AnnouncementBanner {
                    id: banner
                    Layout.fillWidth: true
                    announcement: AppState.announcement.first
                    onDismiss: shell.dismissAnnouncement(banner.announcement.id)
                }
                BrandDivider {}
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            // The sidebar column: 240 to 320 wide, 264 at first; drag its edge.
            SidebarView {
                id: sidebarColumn
                property real preferredWidth: 264
                visible: root.sidebarVisible
                Layout.fillHeight: true
                Layout.preferredWidth: Math.max(240, Math.min(320, preferredWidth))
                selection: shell.destination
                onSelectionRequested: destination => AppState.navigate(destination)

                Rectangle {
                    z: -1
                    anchors.fill: parent
                    color: Theme.paneFill
                }
            }
            ColumnResizer {
                visible: sidebarColumn.visible
                target: sidebarColumn
                direction: 1
            }

            // The detail column: the header, then the destination's screen.
            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumWidth: 400
                spacing: 0

                RowLayout {
                    objectName: "header"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 44
                    Layout.leftMargin: 12
                    Layout.rightMargin: 12
                    spacing: 6

                    KitToolbarButton {
                        objectName: "header.sidebarToggle"
                        iconName: "sidebar.left"
                        text: root.sidebarVisible ? qsTr("Hide Sidebar") : qsTr("Show Sidebar")
                        iconOnly: true
                        tooltip: text + " (" + Shell.shortcutText(AppCommands.shortcut(AppCommands.ToggleSidebar)) + ")"
                        onClicked: root.sidebarVisible = !root.sidebarVisible
                    }
                    Item { Layout.fillWidth: true }
                    KitToolbarButton {
                        objectName: "header.newChat"
                        iconName: "plus"
                        text: qsTr("New Chat")
                        tooltip: shell.newChatHelp
                        onClicked: AppState.navigate(AppDestination.Chat, AppDestination.NewConversation)
                    }
                    KitToolbarButton {
                        objectName: "chat.oviaToggle"
                        visible: shell.oviaToggleVisible
                        iconName: "sidebar.right"
                        text: shell.oviaToggleLabel
                        iconOnly: true
                        tooltip: shell.oviaToggleHelp
                        onClicked: shell.toggleOvia()
                    }
                }

                // A new screen, from its initial state, on every change of destination.
                Item {
                    id: detail
                    objectName: "detail"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    readonly property int destination: shell.destination
                    readonly property bool placeholderShown: destination !== AppDestination.Chat
                        && destination !== AppDestination.Dashboard && destination !== AppDestination.Referrals
                        && destination !== AppDestination.Matters && destination !== AppDestination.Vault

                    OptionalItem {
                        id: chatSlot
                        active: detail.destination === AppDestination.Chat
                        delegate: chatScreen
                    }
                    OptionalItem {
                        active: detail.destination === AppDestination.Dashboard
                        delegate: dashboardScreen
                    }
                    OptionalItem {
                        active: detail.destination === AppDestination.Referrals
                        delegate: referralsScreen
                    }
                    OptionalItem {
                        id: mattersSlot
                        active: detail.destination === AppDestination.Matters
                        delegate: mattersScreen
                    }
                    OptionalItem {
                        active: detail.destination === AppDestination.Vault
                        delegate: vaultScreen
                    }
                    OptionalItem {
                        active: detail.placeholderShown
                        delegate: placeholder
                    }
                }
            }

            // The inspector: the assistance pane, 280 to 400 wide, 320 at first.
            ColumnResizer {
                visible: inspector.visible
                target: inspector
                direction: -1
            }
            Item {
                id: inspector
                property real preferredWidth: 320
                objectName: "inspector"
                visible: shell.inspectorPresented
                Layout.fillHeight: true
                Layout.preferredWidth: Math.max(280, Math.min(400, preferredWidth))

                Rectangle {
                    anchors.fill: parent
                    color: Theme.paneFill
                }
                AssistancePane {
                    anchors.fill: parent
                    ovia: AppState.ovia
                }
            }
        }
    }

    Component {
        id: chatScreen
        ChatView {
            anchors.fill: parent
            chat: AppState.activeChat
            eventBus: AppState.eventBus
            ovia: AppState.ovia
            sessions: AppState.sessionList
            voice: VoiceService
        }
    }

    Component {
        id: dashboardScreen
        DashboardView {
            anchors.fill: parent
            auth: AppState.auth
            usage: AppState.usage
            sessionList: AppState.sessionList
            billing: AppState.billing
            invoices: AppState.invoices
            onOpenChatRequested: sessionId => AppState.navigate(AppDestination.Chat, AppDestination.Conversation,
                                                                sessionId)
            onNewChatRequested: AppState.navigate(AppDestination.Chat, AppDestination.NewConversation)
        }
    }

    Component {
        id: referralsScreen
        ReferralsView {
            anchors.fill: parent
            referrals: AppState.referrals
        }
    }

    Component {
        id: mattersScreen
        MattersView {
            anchors.fill: parent
            store: AppState.matters
            openSessionId: AppState.activeChat.sessionID ?? ""
            onOpenSessionRequested: sessionId => AppState.navigate(AppDestination.Chat, AppDestination.Conversation,
                                                                   sessionId)
            onNewChatRequested: AppState.activeChat.startNewChat()
        }
    }

    Component {
        id: vaultScreen
        VaultView {
            anchors.fill: parent
            vault: AppState.vault
            matters: AppState.matters
        }
    }

    Component {
        id: placeholder
        DestinationPlaceholder {
            anchors.fill: parent
            objectName: Shell.screenIdentifier(shell.destination)
            title: Shell.destinationTitle(shell.destination)
        }
    }

    // The one-point rule between two columns; dragging it resizes `target`
    // (its preferredWidth; the column clamps it) to the right (1) or left (-1).
    component ColumnResizer: Rectangle {
        id: resizer
        required property Item target
        required property int direction
        Layout.fillHeight: true
        implicitWidth: 1
        color: Theme.separator

        MouseArea {
            anchors.fill: parent
            anchors.leftMargin: -3
            anchors.rightMargin: -3
            cursorShape: Qt.SplitHCursor
            property real startX: 0
            property real startWidth: 0
            onPressed: mouse => {
                startX = mapToItem(root, mouse.x, 0).x
                startWidth = resizer.target.Layout.preferredWidth
            }
            onPositionChanged: mouse => {
                const dx = mapToItem(root, mouse.x, 0).x - startX
                resizer.target.preferredWidth = startWidth + resizer.direction * dx
            }
        }
    }
}
