pragma ComponentBehavior: Bound
import Corvanta.Kit
import Corvanta.MattersVault
import QtQuick

// The board's first column: every conversation filed under no matter. A card
// dropped here leaves its matter.
ColumnCard {
    id: column

    required property MattersBoard board
    required property CardMenu cardMenu
    required property CardDragLayer dragLayer
    property BoardList boardList
    readonly property int count: board.unassigned.count

    objectName: "matters.column.unassigned"
    implicitWidth: 260
    dropTarget: dropArea.containsDrag
    Accessible.role: Accessible.List
    Accessible.name: qsTr("Unassigned") + ", "
                     + Kit.countText(count, qsTr("%1 conversation"), qsTr("%1 conversations"))

    CardDropArea {
        id: dropArea
        anchors.fill: parent
        board: column.board
        onCardDropped: (card, drop) => {
            if (column.board.dropOnUnassigned([card.sessionId]))
                drop.accept(Qt.MoveAction)
        }
    }

    // The header: the tray, "Unassigned" and the count, centred on the count's line.
    Icon {
        id: tray
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: countPill.verticalCenter
        name: "tray"
        size: 11
        color: Theme.textSecondary
    }
    KitText {
        anchors.left: tray.right
        anchors.leftMargin: 6
        anchors.verticalCenter: countPill.verticalCenter
        text: qsTr("Unassigned")
        font.pixelSize: Theme.fontFootnote
        font.weight: Font.DemiBold
        color: Theme.textSecondary
    }
    BrandPill {
        id: countPill
        objectName: "matters.column.unassigned.count"
        anchors.right: parent.right
        anchors.rightMargin: 12
        y: 12
        // No count for conversations that are not loaded.
        visible: column.board.conversationsFailure === ""
        text: String(column.count)
        background: Theme.selectionBackground
        foreground: Theme.textSecondary
    }

    // The column's cards, for the board to reveal one.
    readonly property alias cardList: unassignedCards

    CardList {
        id: unassignedCards
        objectName: "matters.column.unassigned.cards"
        anchors.fill: parent
        anchors.topMargin: countPill.y + countPill.height + 12
        model: column.board.unassigned
        board: column.board
        cardMenu: column.cardMenu
        dragLayer: column.dragLayer
        emptyText: column.board.unassignedEmptyText
        boardList: column.boardList
    }
}
