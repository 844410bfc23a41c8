import Corvanta.AppShell
import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T

// The left column: the five destinations ("Workspace"), the conversations
// grouped by matter ("Matters"), and the user's footer floating over the
// bottom edge. Choosing a row asks the shell to switch via selectionRequested.
Item {
    id: root

    // The shell's current destination, and the way to change it.
    property int selection: AppDestination.Chat
    signal selectionRequested(int destination)

    property real footerHeight: 0
    // The moment the relative times are measured from; ticks while shown.
    property date now: new Date()

    // The brand blue is too dark to read on dark backgrounds: lighten it there.
    readonly property color accentInk: Theme.dark ? Qt.lighter(Theme.accent, 2.3) : Theme.accent

    objectName: "sidebar"
    implicitWidth: 264

    SidebarController {
        id: sidebar
        app: AppState
    }

    Timer {
        interval: 30000
        running: true
        repeat: true
        onTriggered: root.now = new Date()
    }

    readonly property var destinations: [
        { label: "Chat", icon: "bubble.left.and.text.bubble.right", destination: AppDestination.Chat },
        { label: "Vault", icon: "tray.full", destination: AppDestination.Vault },
        { label: "Matters", icon: "folder.badge.gearshape", destination: AppDestination.Matters },
        { label: "Dashboard", icon: "chart.bar.xaxis", destination: AppDestination.Dashboard },
        { label: "Briefcase", icon: "gift", destination: AppDestination.Referrals }
    ]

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

        header: Column {
            width: list.width
            topPadding: 8

            SectionHeader { text: "Workspace" }

            Repeater {
                model: root.destinations
                SidebarRow {
                    required property var modelData
                    objectName: "sidebar." + modelData.label.toLowerCase()
                    selected: root.selection === modelData.destination
                    iconName: modelData.icon
                    text: modelData.label
                    onClicked: root.selectionRequested(modelData.destination)
                }
            }

            SectionHeader { text: "Matters" }
        }

        delegate: ListRow {}

        footer: Column {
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

            // Room for the last rows to scroll out from under the footer.
            Item {
                width: 1
                height: root.footerHeight
            }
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
        id: footer
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        maxWidth: root.width
        onHeightChanged: root.footerHeight = height
        Component.onCompleted: root.footerHeight = height
    }

    // The delete confirmation, created while a deletion awaits it.
    Loader {
        active: sidebar.deletePending
        sourceComponent: deleteDialog
    }

    Component {
        id: deleteDialog

    Popup {
        objectName: "sidebar.deleteDialog"
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        width: 300
        modal: true
        focus: true
        visible: true
        padding: 20
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        onClosed: sidebar.cancelDelete()

        background: Rectangle {
            radius: 12
            color: Theme.controlBackground
            border.width: 1
            border.color: Theme.separator
        }

        contentItem: ColumnLayout {
            spacing: 12
            Accessible.role: Accessible.Dialog
            Accessible.name: sidebar.deleteTitle

            KitText {
                objectName: "sidebar.deleteTitle"
                Layout.fillWidth: true
                text: sidebar.deleteTitle
                font.pixelSize: 14
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
            }
            KitText {
                objectName: "sidebar.deleteMessage"
                Layout.fillWidth: true
                text: sidebar.deleteMessage
                font.pixelSize: 12
                color: Theme.textSecondary
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.topMargin: 4
                spacing: 8
                DialogButton {
                    objectName: "sidebar.deleteConfirm"
                    text: "Delete Chat"
                    destructive: true
                    onClicked: sidebar.confirmDelete()
                }
                DialogButton {
                    objectName: "sidebar.deleteCancel"
                    text: "Cancel"
                    onClicked: sidebar.cancelDelete()
                }
            }
        }
    }
    }

    // "Delete Chat" for one conversation: created when a row asks for it,
    // destroyed once it closes.
    Loader {
        id: contextMenu
        property string sessionID: ""
        property Item row: null
        active: false
        sourceComponent: Menu {
            objectName: "sidebar.contextMenu"
            onClosed: Qt.callLater(() => contextMenu.active = false)
            MenuItem {
                objectName: "session." + contextMenu.sessionID + ".delete"
                text: "Delete Chat"
                Accessible.name: text
                onTriggered: sidebar.requestDelete(contextMenu.sessionID)
                contentItem: Text {
                    leftPadding: 4
                    text: parent.text
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: Theme.danger
                }
            }
        }

        function open(row, sessionID, atPointer) {
            contextMenu.sessionID = sessionID
            contextMenu.row = row
            active = true
            if (atPointer)
                item.popup()
            else
                item.popup(row, 44, row.height)
        }
    }

    // ---- Components -------------------------------------------------------

    // A full-width dialog button with its label centred: filled red when
    // destructive, else bordered.
    component DialogButton: T.Button {
        id: dialogButton
        property bool destructive: false
        Layout.fillWidth: true
        implicitHeight: 30
        Accessible.role: Accessible.Button
        Accessible.name: text
        contentItem: Text {
            text: dialogButton.text
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: 13
            font.weight: Font.Medium
            color: dialogButton.destructive ? "white" : Theme.textPrimary
        }
        background: Rectangle {
            radius: 7
            color: dialogButton.destructive ? (dialogButton.down ? Qt.darker(Theme.danger, 1.15) : Theme.danger)
                                            : dialogButton.down ? Theme.selectionBackground : Theme.controlBackground
            border.width: dialogButton.destructive ? 0 : 1
            border.color: Theme.separator
        }
    }

    component SectionHeader: KitText {
        leftPadding: 16
        topPadding: 12
        bottomPadding: 4
        font.pixelSize: 11
        font.weight: Font.DemiBold
        color: Theme.textTertiary
        Accessible.role: Accessible.Heading
    }

    // A row of the list: icon, title, optional trailing text; accent and bold
    // when selected.
    component SidebarRow: T.AbstractButton {
        id: row
        property bool selected: false
        property string iconName: ""
        property string trailing: ""
        property bool disclosure: false
        property bool expanded: false

        width: list.width
        implicitHeight: 30
        hoverEnabled: true
        Accessible.role: Accessible.Button
        Accessible.name: text

        background: Rectangle {
            x: 8
            width: row.width - 16
            height: row.height
            radius: 7
            color: row.selected ? Theme.accentWash
                                : row.hovered ? Qt.rgba(Theme.textPrimary.r, Theme.textPrimary.g, Theme.textPrimary.b, 0.05)
                                              : "transparent"
        }

        leftPadding: row.disclosure ? 10 : 18
        rightPadding: 18

        contentItem: RowLayout {
            spacing: 8

            Icon {
                visible: row.disclosure
                name: row.expanded ? "chevron.down" : "chevron.right"
                size: 10
                weight: Font.DemiBold
                color: Theme.textTertiary
            }
            Icon {
                name: row.iconName
                size: 14
                weight: row.selected ? Font.Bold : Font.Normal
                color: row.selected ? root.accentInk : Theme.textPrimary
            }
            Text {
                Layout.fillWidth: true
                text: row.text
                textFormat: Text.PlainText
                font.pixelSize: 13
                font.weight: row.selected ? Font.Bold : Font.Normal
                color: row.selected ? root.accentInk : Theme.textPrimary
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                visible: row.trailing !== ""
                text: row.trailing
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: Theme.textSecondary
            }
        }
    }

    // One row of the conversations' list: a group (disclosure, icon, title and
    // count), the "No chats" note of an open, empty matter, or a conversation
    // (its title or "Untitled chat", the time since its last message, and
    // "Delete Chat" from the context menu or the menu key). Up and Down move
    // between rows, Space and Return activate, Left and Right close and open a group.
    component ListRow: T.AbstractButton {
        id: listRow

        required property int index
        required property int kind
        required property string key
        required property bool matter
        required property string title
        required property bool untitled
        required property int count
        required property bool expanded
        required property var lastMessageAt

        readonly property bool isGroup: kind === SidebarRowModel.Group
        readonly property bool isSession: kind === SidebarRowModel.Session
        readonly property bool selected: isSession && sidebar.isSessionSelected(root.selection, sidebar.openSessionID, key)
        readonly property string rowTitle: untitled ? "" : title
        readonly property string trailing: isGroup ? (matter && count === 0 ? "" : String(count))
                                                   : isSession && lastMessageAt !== undefined
                                                     ? Kit.relativeTimeText(lastMessageAt, root.now) : ""

        objectName: isGroup ? (matter ? "sidebar.matter." + key : "sidebar.unfiled")
                            : isSession ? "session." + key : "sidebar.noChats." + key
        width: ListView.view ? ListView.view.width : 0
        implicitHeight: isGroup ? 30 : isSession ? 28 : 20
        enabled: kind !== SidebarRowModel.NoChats
        hoverEnabled: true
        focusPolicy: enabled ? Qt.StrongFocus : Qt.NoFocus
        text: kind === SidebarRowModel.NoChats ? "No chats" : untitled ? "Untitled chat" : title

        Accessible.role: kind === SidebarRowModel.NoChats ? Accessible.StaticText : Accessible.Button
        Accessible.name: text + (trailing === "" ? "" : ", " + trailing)
        Accessible.description: isGroup ? (expanded ? qsTr("Expanded") : qsTr("Collapsed")) : ""

        onClicked: {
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

        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        Keys.onUpPressed: root.focusRow(index - 1, -1)
        Keys.onDownPressed: root.focusRow(index + 1, 1)
        Keys.onLeftPressed: if (isGroup && expanded) clicked()
        Keys.onRightPressed: if (isGroup && !expanded) clicked()
        Keys.onMenuPressed: if (isSession) contextMenu.open(listRow, key, false)
        Keys.onPressed: event => {
            if (isSession && event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier)) {
                contextMenu.open(listRow, key, false)
                event.accepted = true
            }
        }

        TapHandler {
            acceptedButtons: Qt.RightButton
            enabled: listRow.isSession
            onTapped: contextMenu.open(listRow, listRow.key, true)
        }

        background: Rectangle {
            x: 8
            width: listRow.width - 16
            height: listRow.height
            radius: 7
            visible: listRow.enabled
            color: listRow.selected ? Theme.accentWash
                                    : listRow.hovered || listRow.visualFocus
                                      ? Qt.rgba(Theme.textPrimary.r, Theme.textPrimary.g, Theme.textPrimary.b, 0.05)
                                      : "transparent"
        }

        leftPadding: isGroup ? 10 : 44
        rightPadding: 18
        topPadding: kind === SidebarRowModel.NoChats ? 2 : 0
        bottomPadding: kind === SidebarRowModel.NoChats ? 4 : 0

        contentItem: Item {
            Icon {
                id: chevron
                visible: listRow.isGroup
                anchors.verticalCenter: parent.verticalCenter
                name: !listRow.isGroup ? "" : listRow.expanded ? "chevron.down" : "chevron.right"
                size: 10
                weight: Font.DemiBold
                color: Theme.textTertiary
            }
            Icon {
                id: groupIcon
                visible: listRow.isGroup
                x: chevron.implicitWidth + 8
                anchors.verticalCenter: parent.verticalCenter
                name: !listRow.isGroup ? "" : listRow.matter ? "folder" : "tray"
                size: 14
                color: Theme.textPrimary
            }
            Text {
                x: listRow.isGroup ? groupIcon.x + groupIcon.implicitWidth + 8 : 0
                width: Math.max(0, (trailingText.visible ? trailingText.x - 6 : parent.width) - x)
                anchors.verticalCenter: parent.verticalCenter
                text: listRow.text
                textFormat: Text.PlainText
                font.pixelSize: listRow.kind === SidebarRowModel.NoChats ? 11 : 13
                font.weight: listRow.selected ? Font.Bold : Font.Normal
                color: listRow.kind === SidebarRowModel.NoChats || listRow.untitled ? Theme.textTertiary
                       : listRow.selected ? root.accentInk : Theme.textPrimary
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                id: trailingText
                visible: listRow.trailing !== ""
                x: parent.width - implicitWidth
                anchors.verticalCenter: parent.verticalCenter
                text: listRow.trailing
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: listRow.selected ? Qt.rgba(root.accentInk.r, root.accentInk.g, root.accentInk.b, 0.7)
                                        : Theme.textSecondary
            }
        }
    }

    // Moves the keyboard focus to the row at `index`, skipping notes in `step`'s direction.
    function focusRow(index, step) {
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
