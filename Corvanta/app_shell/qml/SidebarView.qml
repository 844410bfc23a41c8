pragma ComponentBehavior: Bound

import Corvanta.AppShell
import Corvanta.Kit
import QtQml.Models
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T

// The left column: the five destinations ("Workspace"), the conversations
// grouped by matter ("Matters"), and the user's footer floating over the
// bottom edge. Choosing a row asks the shell to switch via selectionRequested.
//
// The rows are plain items rather than controls: each is a pair of texts with
// a mouse area, so a screenful of rows costs little more than a screenful of
// titles. Menus and dialogs are created when they open.
Item {
    id: root

    // The shell's current destination, and the way to change it.
    property int selection: AppDestination.Chat
    signal selectionRequested(int destination)

    property real footerHeight: 0
    // The moment the relative times are measured from; ticks while shown.
    property date now: new Date()
    readonly property double nowTime: now.getTime()

    // The brand blue is too dark to read on dark backgrounds: lighten it there.
    readonly property color accentInk: Theme.dark ? Qt.lighter(Theme.accent, 2.3) : Theme.accent
    readonly property color hoverWash: Qt.rgba(Theme.textPrimary.r, Theme.textPrimary.g, Theme.textPrimary.b, 0.05)
    // The conversation drawn selected: the open one while the chat shows.
    readonly property string selectedKey: selection === AppDestination.Chat && sidebar.openSessionID !== undefined
                                          ? sidebar.openSessionID : ""

    // The window's overlay, where the dialog and the menu open.
    readonly property Item overlay: T.Overlay.overlay

    objectName: "sidebar"
    implicitWidth: 264

    SidebarController {
        id: sidebar
        app: AppState
    }

    SidebarSlot {
        id: slot
    }

    Timer {
        interval: 30000
        running: true
        repeat: true
        onTriggered: root.now = new Date()
    }

    // The conversations are a virtualised list over the controller's flat rows:
    // only the rows on screen (and a little around) exist, so the relative-time
    // tick and a changed row cost the same at ten conversations as at thousands.
    ListView {
        id: list
        objectName: "sidebar.list"
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: sidebar.rows
        keyNavigationEnabled: false
        currentIndex: -1
        Accessible.role: Accessible.List
        Accessible.name: qsTr("Sidebar")
        ScrollBar.vertical: ScrollBar {}

        // The header and footer are the sidebar's own items below, put into
        // the places the list makes for them.
        header: slot.place
        footer: slot.place

        // One row of the conversations' list: a group (disclosure, icon, title and
        // count), the "No chats" note of an open, empty matter, or a conversation
        // (its title or "Untitled chat", the time since its last message, and
        // "Delete Chat" from the context menu or the menu key). Up and Down move
        // between rows, Space and Return activate, Left and Right close and open a group.
        delegate: Item {
            id: listRow

            required property int index
            required property int kind
            required property string key
            required property bool matter
            required property string title
            required property bool untitled
            required property int count
            required property bool expanded
            required property double lastMessageTime

            readonly property bool isGroup: kind === SidebarRowModel.Group
            readonly property bool isSession: kind === SidebarRowModel.Session
            readonly property bool selected: isSession && key === root.selectedKey
            readonly property bool hovered: mouse.containsMouse
            readonly property string rowTitle: untitled ? "" : title
            readonly property string trailing: isGroup ? (matter && count === 0 ? "" : String(count))
                                                       : isSession ? sidebar.timeText(lastMessageTime, root.nowTime) : ""
            readonly property string text: kind === SidebarRowModel.NoChats ? "No chats"
                                                                            : untitled ? "Untitled chat" : title

            objectName: isGroup ? (matter ? "sidebar.matter." + key : "sidebar.unfiled")
                                : isSession ? "session." + key : "sidebar.noChats." + key
            width: list.width
            height: isGroup ? 30 : isSession ? 28 : 20
            enabled: kind !== SidebarRowModel.NoChats
            activeFocusOnTab: enabled

            Accessible.role: enabled ? Accessible.Button : Accessible.StaticText
            Accessible.name: text + (trailing === "" ? "" : ", " + trailing)
            Accessible.description: isGroup ? (expanded ? qsTr("Expanded") : qsTr("Collapsed")) : ""
            Accessible.focusable: enabled
            Accessible.onPressAction: activate()

            // Opens or closes a group; opens a conversation in the chat.
            function activate() {
                if (isGroup) {
                    if (matter)
                        sidebar.setExpanded(key, !expanded)
                    else
                        sidebar.unfiledExpanded = !expanded
                } else if (isSession) {
                    sidebar.openSession(key)
                    root.selectionRequested(AppDestination.Chat)
                }
            }

            onActiveFocusChanged: if (activeFocus) list.positionViewAtIndex(index, ListView.Contain)

            // One handler for every key the row answers, so a row carries one
            // handler rather than one per key.
            Keys.onPressed: event => {
                switch (event.key) {
                case Qt.Key_Return:
                case Qt.Key_Enter:
                case Qt.Key_Space:
                    activate()
                    break
                case Qt.Key_Up:
                    root.focusRow(index - 1, -1)
                    break
                case Qt.Key_Down:
                    root.focusRow(index + 1, 1)
                    break
                case Qt.Key_Left:
                case Qt.Key_Right:
                    if (isGroup && expanded === (event.key === Qt.Key_Left))
                        activate()
                    break
                case Qt.Key_Menu:
                case Qt.Key_F10:
                    if (!isSession || (event.key === Qt.Key_F10 && !(event.modifiers & Qt.ShiftModifier)))
                        return  // not accepted: the key goes on
                    contextMenu.open(listRow, key, false)
                    break
                default:
                    return
                }
                event.accepted = true
            }

            Rectangle {
                x: 8
                width: parent.width - 16
                height: parent.height
                radius: 7
                visible: listRow.selected || listRow.hovered || listRow.activeFocus
                color: listRow.selected ? Theme.accentWash : root.hoverWash
            }

            // A group's disclosure and icon, made for group rows only.
            Repeater {
                model: listRow.isGroup ? 1 : 0
                Row {
                    x: 10
                    y: (listRow.height - height) / 2
                    spacing: 8
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: listRow.expanded ? "chevron.down" : "chevron.right"
                        size: 10
                        weight: Font.DemiBold
                        color: Theme.textTertiary
                    }
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: listRow.matter ? "folder" : "tray"
                        size: 14
                        color: Theme.textPrimary
                    }
                }
            }

            Text {
                x: listRow.isGroup ? 50 : 44
                width: Math.max(0, (trailingText.visible ? trailingText.x - 6 : parent.width - 18) - x)
                anchors.verticalCenter: parent.verticalCenter
                anchors.verticalCenterOffset: listRow.enabled ? 0 : -1
                text: listRow.text
                textFormat: Text.PlainText
                font.pixelSize: listRow.enabled ? 13 : 11
                font.weight: listRow.selected ? Font.Bold : Font.Normal
                color: !listRow.enabled || listRow.untitled ? Theme.textTertiary
                       : listRow.selected ? root.accentInk : Theme.textPrimary
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                id: trailingText
                visible: listRow.trailing !== ""
                x: parent.width - 18 - implicitWidth
                anchors.verticalCenter: parent.verticalCenter
                text: listRow.trailing
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: listRow.selected ? Qt.rgba(root.accentInk.r, root.accentInk.g, root.accentInk.b, 0.7)
                                        : Theme.textSecondary
            }

            MouseArea {
                id: mouse
                anchors.fill: parent
                enabled: listRow.enabled
                hoverEnabled: true
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                onClicked: event => {
                    if (event.button === Qt.RightButton) {
                        if (listRow.isSession)
                            contextMenu.open(listRow, listRow.key, true)
                    } else {
                        listRow.forceActiveFocus(Qt.MouseFocusReason)
                        listRow.activate()
                    }
                }
            }
        }

    }

    // The list's header: the destinations, then the "Matters" heading.
    Column {
        parent: list.headerItem
        width: list.width
        topPadding: 8

        SectionHeader { text: "Workspace" }
        DestinationRow {
            objectName: "sidebar.chat"
            destination: AppDestination.Chat
            current: root.selection
            accentInk: root.accentInk
            iconName: "bubble.left.and.text.bubble.right"
            text: "Chat"
            onActivated: root.selectionRequested(destination)
        }
        DestinationRow {
            objectName: "sidebar.vault"
            destination: AppDestination.Vault
            current: root.selection
            accentInk: root.accentInk
            iconName: "tray.full"
            text: "Vault"
            onActivated: root.selectionRequested(destination)
        }
        DestinationRow {
            objectName: "sidebar.matters"
            destination: AppDestination.Matters
            current: root.selection
            accentInk: root.accentInk
            iconName: "folder.badge.gearshape"
            text: "Matters"
            onActivated: root.selectionRequested(destination)
        }
        DestinationRow {
            objectName: "sidebar.dashboard"
            destination: AppDestination.Dashboard
            current: root.selection
            accentInk: root.accentInk
            iconName: "chart.bar.xaxis"
            text: "Dashboard"
            onActivated: root.selectionRequested(destination)
        }
        DestinationRow {
            objectName: "sidebar.briefcase"
            destination: AppDestination.Referrals
            current: root.selection
            accentInk: root.accentInk
            iconName: "gift"
            text: "Briefcase"
            onActivated: root.selectionRequested(destination)
        }
        SectionHeader { text: "Matters" }
    }

    // The list's footer: the empty note, and room for the last rows to scroll
    // out from under the user's card.
    Column {
        parent: list.footerItem
        width: list.width

        KitText {
            objectName: "sidebar.empty"
            visible: sidebar.showEmptyNote
            leftPadding: 20
            topPadding: 4
            text: "No conversations yet."
            font.pixelSize: 11
            color: Theme.textTertiary
        }
        Item {
            width: 1
            height: root.footerHeight
        }
    }

    // The soft bottom edge of the list under the footer.
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: Math.max(0, root.footerHeight)
        gradient: Gradient {
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 1; color: Qt.rgba(Theme.surface.r, Theme.surface.g, Theme.surface.b, 0.6) }
        }
    }

    UserMenuFooter {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        maxWidth: root.width
        onHeightChanged: root.footerHeight = height
        Component.onCompleted: root.footerHeight = height
    }

    // The delete confirmation, made while a deletion awaits it (from its own
    // file: Qt 6.4 makes no bound component of a Loader).
    Loader {
        id: deleteDialog
        Connections {
            target: sidebar
            function onPendingDeleteChanged() {
                if (sidebar.deletePending)
                    deleteDialog.setSource("SidebarDeleteDialog.qml", { controller: sidebar })
                else
                    deleteDialog.source = ""
            }
        }
    }

    // "Delete Chat" for one conversation: made when a row asks for it, let go
    // once it closes.
    Instantiator {
        id: contextMenu
        property string sessionID
        model: 0
        delegate: SidebarContextMenu {
            parent: root.overlay
            controller: sidebar
            sessionID: contextMenu.sessionID
            onClosed: release.restart()
        }

        function open(row: Item, sessionID: string, atPointer: bool) {
            model = 0
            contextMenu.sessionID = sessionID
            model = 1
            const menu = objectAt(0) as SidebarContextMenu
            if (atPointer)
                menu.popup()
            else
                menu.popup(row, 44, row.height)
        }
    }
    // Lets the closed menu go once its own signal has been handled.
    Timer {
        id: release
        interval: 0
        onTriggered: contextMenu.model = 0
    }

    // ---- Components -------------------------------------------------------

    component SectionHeader: KitText {
        leftPadding: 16
        topPadding: 12
        bottomPadding: 4
        font.pixelSize: 11
        font.weight: Font.DemiBold
        color: Theme.textTertiary
        Accessible.role: Accessible.Heading
    }

    // One of the five destinations: icon and label, accent and bold while it
    // is the current one. A click, Space or Return chooses it.
    component DestinationRow: Item {
        id: destinationRow
        required property int destination
        property int current: -1
        property color accentInk: Theme.accent
        property string iconName
        property string text
        readonly property bool selected: current === destination
        signal activated

        width: parent ? parent.width : 0
        height: 30
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: text
        Accessible.focusable: true
        Accessible.onPressAction: activated()
        Keys.onReturnPressed: activated()
        Keys.onEnterPressed: activated()
        Keys.onSpacePressed: activated()

        Rectangle {
            x: 8
            width: parent.width - 16
            height: parent.height
            radius: 7
            visible: destinationRow.selected || destinationMouse.containsMouse || destinationRow.activeFocus
            color: destinationRow.selected ? Theme.accentWash
                                           : Qt.rgba(Theme.textPrimary.r, Theme.textPrimary.g, Theme.textPrimary.b, 0.05)
        }
        Icon {
            x: 18
            anchors.verticalCenter: parent.verticalCenter
            name: destinationRow.iconName
            size: 14
            weight: destinationRow.selected ? Font.Bold : Font.Normal
            color: destinationRow.selected ? destinationRow.accentInk : Theme.textPrimary
        }
        Text {
            x: 40
            width: parent.width - 18 - x
            anchors.verticalCenter: parent.verticalCenter
            text: destinationRow.text
            textFormat: Text.PlainText
            font.pixelSize: 13
            font.weight: destinationRow.selected ? Font.Bold : Font.Normal
            color: destinationRow.selected ? destinationRow.accentInk : Theme.textPrimary
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        MouseArea {
            id: destinationMouse
            anchors.fill: parent
            hoverEnabled: true
            onClicked: {
                destinationRow.forceActiveFocus(Qt.MouseFocusReason)
                destinationRow.activated()
            }
        }
    }

    // Moves the keyboard focus to the row at `index`, skipping notes in `step`'s direction.
    function focusRow(index: int, step: int) {
        for (let i = index; i >= 0 && i < list.count; i += step) {
            list.positionViewAtIndex(i, ListView.Contain)
            const row = list.itemAtIndex(i)
            if (row && row.enabled) {
                row.forceActiveFocus(Qt.TabFocusReason)
                return
            }
        }
    }
}
