pragma ComponentBehavior: Bound
import Corvanta.Kit
import Corvanta.MattersVault
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// One active matter on the board: its title, the number of conversations filed
// under it and their cards, a list that makes only the cards in view. A card
// dropped here is filed under the matter. The ellipsis opens the board's matter
// menu for it.
Rectangle {
    id: column

    // From the board's column model.
    required property int index
    required property string matterId
    required property string title
    required property SessionCardsModel cards
    required property MattersBoard board
    required property CardMenu cardMenu
    required property MatterMenu matterMenu
    required property Item dragLayer

    readonly property int count: cards ? cards.count : 0

    objectName: "matters.column." + matterId
    implicitWidth: 260
    radius: 12
    color: Theme.controlBackground
    border.width: 1
    border.color: Theme.separator
    Accessible.role: Accessible.List
    Accessible.name: qsTr("%1, %2 conversations").arg(title).arg(count)

    CardDropArea {
        id: dropArea
        anchors.fill: parent
        board: column.board
        onCardDropped: (card, drop) => {
            if (column.board.dropOnColumn(column.matterId, [card.sessionId]))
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

            Rectangle {
                implicitWidth: 8
                implicitHeight: 8
                radius: 4
                color: Theme.accent
            }
            KitText {
                Layout.fillWidth: true
                text: column.title
                font.pixelSize: 11
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            BrandPill {
                objectName: "matters.column." + column.matterId + ".count"
                text: String(column.count)
                background: Theme.accentWash
                foreground: Theme.dark ? Qt.lighter(Theme.accent, 2.3) : Theme.accent
            }
            PointerButton {
                id: menuButton
                objectName: "matters.matter." + column.matterId + ".menu"
                side: 22
                cornerRadius: 5
                iconName: "ellipsis"
                iconWeight: Font.DemiBold
                help: qsTr("Actions for “%1”").arg(column.title)
                onClicked: column.matterMenu.openFor(menuButton, column.matterId, column.title)
            }
        }

        CardList {
            Layout.fillWidth: true
            Layout.fillHeight: true
            model: column.cards
            board: column.board
            cardMenu: column.cardMenu
            dragLayer: column.dragLayer
            emptyText: qsTr("Drop conversations here")
            boardList: column.ListView.view as BoardList
            onActiveFocusChanged: if (activeFocus && column.ListView.view)
                                      column.ListView.view.positionViewAtIndex(column.index, ListView.Contain)
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: parent.radius
        color: "transparent"
        border.width: dropArea.containsDrag ? 2 : 0
        border.color: Theme.accent
    }
}
