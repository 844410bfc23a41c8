pragma ComponentBehavior: Bound
import Corvanta.Kit
import Corvanta.MattersVault
import QtQuick

// One active matter on the board: its title, the number of conversations filed
// under it and their cards, a list that makes only the cards in view. A card
// dropped here is filed under the matter. The ellipsis opens the board's matter
// menu for it.
FocusScope {
    id: column

    // From the board's column model.
    required property string matterId
    required property string title
    required property SessionCardsModel cards
    required property MattersBoard board
    required property CardMenu cardMenu
    required property MatterMenu matterMenu
    required property CardDragLayer dragLayer
    required property int index

    readonly property int count: cards ? cards.count : 0

    objectName: "matters.column." + matterId
    implicitWidth: 260
    Accessible.role: Accessible.List
    Accessible.name: title + ", " + Kit.countText(count, qsTr("%1 conversation"), qsTr("%1 conversations"))

    // The column holding the keyboard focus (a card or the menu button) is the
    // board's current column, which the board keeps made while it is scrolled
    // out of view: the focused card stays, and Tab goes on from it. The column
    // is a focus scope, so the board's making it current leaves the focus where
    // it is inside.
    onActiveFocusChanged: if (activeFocus) ListView.view.currentIndex = index

    ColumnCard {
        anchors.fill: parent
        dropTarget: dropArea.containsDrag
    }

    CardDropArea {
        id: dropArea
        anchors.fill: parent
        board: column.board
        onCardDropped: (card, drop) => {
            if (column.board.dropOnColumn(column.matterId, [card.sessionId]))
                drop.accept(Qt.MoveAction)
        }
    }

    // The header: the accent dot, the title, the count and the menu button,
    // centred on the button's line.
    Rectangle {
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: menuButton.verticalCenter
        width: 8
        height: 8
        radius: 4
        color: Theme.accent
    }
    KitText {
        anchors.left: parent.left
        anchors.leftMargin: 26
        anchors.right: countPill.left
        anchors.rightMargin: 6
        anchors.verticalCenter: menuButton.verticalCenter
        text: column.title
        font.pixelSize: Theme.fontFootnote
        font.weight: Font.DemiBold
        elide: Text.ElideRight
        maximumLineCount: 1
    }
    BrandPill {
        id: countPill
        objectName: "matters.column." + column.matterId + ".count"
        anchors.right: menuButton.left
        anchors.rightMargin: 6
        anchors.verticalCenter: menuButton.verticalCenter
        // No count for conversations that are not loaded.
        visible: column.board.conversationsFailure === ""
        text: String(column.count)
        background: Theme.accentWash
        foreground: Theme.accentText
    }
    KitRowButton {
        id: menuButton
        objectName: "matters.matter." + column.matterId + ".menu"
        anchors.right: parent.right
        anchors.rightMargin: 12
        y: 12
        side: 22
        cornerRadius: 5
        focusPolicy: Qt.StrongFocus
        iconName: "ellipsis"
        iconWeight: Font.DemiBold
        tooltip: qsTr("Actions for “%1”").arg(column.title)
        onClicked: column.matterMenu.openFor(menuButton, column.matterId, column.title)
    }

    // The column's cards, for the board to reveal one.
    readonly property alias cardList: columnCards

    CardList {
        id: columnCards
        objectName: "matters.column." + column.matterId + ".cards"
        anchors.fill: parent
        anchors.topMargin: 46
        model: column.cards
        board: column.board
        cardMenu: column.cardMenu
        dragLayer: column.dragLayer
        emptyText: column.board.matterEmptyText
        boardList: column.ListView.view as BoardList
    }
}
