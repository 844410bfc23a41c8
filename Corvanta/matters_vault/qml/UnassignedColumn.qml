pragma ComponentBehavior: Bound
import Corvanta.Kit
import Corvanta.MattersVault
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The board's first column: every conversation filed under no matter. A card
// dropped here leaves its matter.
Rectangle {
    id: column

    required property MattersBoard board
    required property Item dragLayer
    readonly property bool isDropTarget: dropArea.containsDrag

    objectName: "matters.column.unassigned"
    implicitWidth: 260
    radius: 12
    color: Theme.controlBackground
    border.width: 1
    border.color: Theme.separator
    Accessible.role: Accessible.List
    Accessible.name: qsTr("Unassigned, %1 conversations").arg(board.unassignedCount)

    DropArea {
        id: dropArea
        anchors.fill: parent
        keys: ["text/plain"]
        onDropped: drop => {
            const strings = drop.hasText ? [drop.text]
                                         : drop.source && drop.source.dragText !== undefined ? [drop.source.dragText] : []
            if (column.board.dropOnUnassigned(strings))
                drop.accept(Qt.MoveAction)
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 12
            spacing: 6

            Icon {
                name: "tray"
                size: 11
                color: Theme.textSecondary
            }
            KitText {
                text: qsTr("Unassigned")
                font.pixelSize: 11
                font.weight: Font.DemiBold
                color: Theme.textSecondary
            }
            Item { Layout.fillWidth: true }
            BrandPill {
                objectName: "matters.column.unassigned.count"
                text: String(column.board.unassignedCount)
                background: Theme.selectionBackground
                foreground: Theme.textSecondary
            }
        }

        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

            Column {
                width: parent.width
                leftPadding: 12
                rightPadding: 12
                bottomPadding: 12
                spacing: 6

                Repeater {
                    model: column.board.unassigned
                    delegate: SessionCard {
                        required property var modelData
                        width: 236
                        session: modelData
                        board: column.board
                        dragLayer: column.dragLayer
                    }
                }
                KitText {
                    visible: column.board.unassignedCount === 0
                    width: 236
                    topPadding: 24
                    bottomPadding: 24
                    horizontalAlignment: Text.AlignHCenter
                    text: qsTr("Nothing unassigned")
                    font.pixelSize: 11
                    color: Theme.textTertiary
                }
            }
        }
    }

    // The drop highlight: the accent border, 2 wide, over the separator.
    Rectangle {
        anchors.fill: parent
        radius: parent.radius
        color: "transparent"
        border.width: column.isDropTarget ? 2 : 0
        border.color: Theme.accent
    }
}
