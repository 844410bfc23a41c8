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

    Flickable {
        id: list
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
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

            Repeater {
                model: sidebar.groups
                Column {
                    id: group
                    required property var modelData
                    readonly property bool isMatter: modelData.kind === "matter"
                    readonly property bool open: isMatter ? sidebar.matterExpansions[modelData.id] === true
                                                          : sidebar.unfiledExpanded
                    width: column.width

                    SidebarRow {
                        objectName: group.isMatter ? "sidebar.matter." + group.modelData.id : "sidebar.unfiled"
                        disclosure: true
                        expanded: group.open
                        iconName: group.isMatter ? "folder" : "tray"
                        text: group.modelData.title
                        trailing: group.isMatter && group.modelData.count === 0 ? "" : String(group.modelData.count)
                        Accessible.role: Accessible.Button
                        Accessible.name: text + (trailing === "" ? "" : ", " + trailing)
                        Accessible.description: expanded ? qsTr("Expanded") : qsTr("Collapsed")
                        onClicked: {
                            if (group.isMatter)
                                sidebar.setExpanded(group.modelData.id, !group.open)
                            else
                                sidebar.unfiledExpanded = !sidebar.unfiledExpanded
                        }
                    }

                    KitText {
                        visible: group.open && group.modelData.count === 0
                        leftPadding: 44
                        topPadding: 2
                        bottomPadding: 4
                        text: "No chats"
                        font.pixelSize: 11
                        color: Theme.textTertiary
                    }

                    Repeater {
                        model: group.open ? group.modelData.sessions : []
                        SessionRow {
                            required property var modelData
                            session: modelData
                        }
                    }
                }
            }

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

    // The delete confirmation.
    Popup {
        id: deleteDialog
        objectName: "sidebar.deleteDialog"
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        width: 300
        modal: true
        focus: true
        visible: sidebar.deletePending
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

        width: column.width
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

    // One conversation: its title (or "Untitled chat"), the time since its last
    // message, and a context menu with "Delete Chat".
    component SessionRow: T.AbstractButton {
        id: sessionRow
        property var session
        readonly property bool selected: sidebar.isSessionSelected(root.selection, sidebar.openSessionID,
                                                                              session.id)
        readonly property bool untitled: session.rowTitle === ""

        objectName: "session." + session.id
        width: column.width
        implicitHeight: 28
        hoverEnabled: true
        Accessible.role: Accessible.Button
        Accessible.name: (untitled ? "Untitled chat" : session.rowTitle)
                         + (timeText.visible ? ", " + timeText.text : "")
        onClicked: {
            sidebar.openSession(session.id)
            root.selectionRequested(AppDestination.Chat)
        }

        TapHandler {
            acceptedButtons: Qt.RightButton
            onTapped: contextMenu.popup()
        }

        Menu {
            id: contextMenu
            MenuItem {
                objectName: "session." + sessionRow.session.id + ".delete"
                text: "Delete Chat"
                Accessible.name: text
                onTriggered: sidebar.requestDelete(sessionRow.session.id)
                contentItem: Text {
                    leftPadding: 4
                    text: parent.text
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: Theme.danger
                }
            }
        }

        background: Rectangle {
            x: 8
            width: sessionRow.width - 16
            height: sessionRow.height
            radius: 7
            color: sessionRow.selected ? Theme.accentWash
                                       : sessionRow.hovered ? Qt.rgba(Theme.textPrimary.r, Theme.textPrimary.g,
                                                                      Theme.textPrimary.b, 0.05)
                                                            : "transparent"
        }

        leftPadding: 44
        rightPadding: 18

        contentItem: RowLayout {
            spacing: 6

            Text {
                Layout.fillWidth: true
                text: sessionRow.untitled ? "Untitled chat" : sessionRow.session.rowTitle
                textFormat: Text.PlainText
                font.pixelSize: 13
                font.weight: sessionRow.selected ? Font.Bold : Font.Normal
                color: sessionRow.untitled ? Theme.textTertiary
                                           : sessionRow.selected ? root.accentInk : Theme.textPrimary
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                id: timeText
                visible: sessionRow.session.lastMessageAt !== undefined
                text: visible ? Kit.relativeTimeText(sessionRow.session.lastMessageAt, root.now) : ""
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: sessionRow.selected ? Qt.rgba(root.accentInk.r, root.accentInk.g, root.accentInk.b, 0.7)
                                           : Theme.textSecondary
            }
        }
    }
}
