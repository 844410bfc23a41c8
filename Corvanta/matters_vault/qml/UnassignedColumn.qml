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
    required property CardMenu cardMenu
    required property Item dragLayer
    property BoardList boardList
    readonly property int count: board.unassigned.count

    objectName: "matters.column.unassigned"
    implicitWidth: 260
    radius: 12
    color: Theme.controlBackground
    border.width: 1
    border.color: Theme.separator
    Accessible.role: Accessible.List
    Accessible.name: qsTr("Unassigned, %1 conversations").arg(count)

    CardDropArea {
        id: dropArea
        anchors.fill: parent
        board: column.board
        onCardDropped: (card, drop) => {
            if (column.board.dropOnUnassigned([card.sessionId]))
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
                text: String(column.count)
                background: Theme.selectionBackground
                foreground: Theme.textSecondary
            }
        }

        CardList {
            Layout.fillWidth: true
            Layout.fillHeight: true
            model: column.board.unassigned
            board: column.board
            cardMenu: column.cardMenu
            dragLayer: column.dragLayer
            emptyText: qsTr("Nothing unassigned")
            boardList: column.boardList
            onActiveFocusChanged: if (activeFocus && column.boardList)
                                      column.boardList.positionViewAtBeginning()
        }
    }

    // The drop highlight: the accent border, 2 wide, over the separator.
    Rectangle {
        anchors.fill: parent
        radius: parent.radius
        color: "transparent"
        border.width: dropArea.containsDrag ? 2 : 0
        border.color: Theme.accent
    }
}
