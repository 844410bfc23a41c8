pragma ComponentBehavior: Bound
import Corvanta.MattersVault
import QtQuick

// One conversation on the matters board: its title and how long ago its last
// message came. A click (or Return/Space) opens it; dragging carries it to
// another column; the board's one card menu (right click, or the Menu key)
// opens it, files it under a matter, takes it out of its matter or deletes it.
Item {
    id: card

    // From the column's cards model.
    required property string sessionId
    required property string title
    required property string matterId
    required property string timeText
    required property MattersBoard board
    required property CardMenu menu
    required property CardDragLayer dragLayer

    objectName: "matters.session." + sessionId
    width: ListView.view ? ListView.view.width : 236
    implicitHeight: face.implicitHeight
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: title !== "" ? title : qsTr("Untitled chat")
    Accessible.description: timeText
    Accessible.onPressAction: card.board.open(card.sessionId)

    Keys.onReturnPressed: board.open(sessionId)
    Keys.onEnterPressed: board.open(sessionId)
    Keys.onSpacePressed: board.open(sessionId)
    Keys.onMenuPressed: openMenu(width / 2, height / 2)
    Keys.onPressed: event => {
        if (event.key === Qt.Key_F10 && event.modifiers & Qt.ShiftModifier) {
            openMenu(width / 2, height / 2)
            event.accepted = true
        }
    }

    function openMenu(x, y) {
        menu.openFor(card, x, y, sessionId, title, matterId)
    }

    CardFace {
        id: face
        anchors.fill: parent
        title: card.title
        timeText: card.timeText
        hovered: hover.hovered || card.activeFocus
        focused: card.activeFocus
        opacity: drag.active ? 0.35 : 1
    }

    HoverHandler {
        id: hover
    }
    TapHandler {
        acceptedButtons: Qt.LeftButton
        onTapped: card.board.open(card.sessionId)
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: eventPoint => card.openMenu(eventPoint.position.x, eventPoint.position.y)
    }
    DragHandler {
        id: drag
        target: null
        onActiveChanged: {
            if (active) {
                const offset = Qt.point(centroid.pressPosition.x, centroid.pressPosition.y)
                card.ghost = card.dragLayer.lift(card, drag, card.sessionId, card.title, card.timeText, offset)
            } else if (card.ghost) {
                card.ghost.Drag.drop()
                card.ghost.destroy()
                card.ghost = null
            }
        }
    }

    // The ghost of the card while it is dragged, made by the drag layer.
    property Item ghost: null
}
