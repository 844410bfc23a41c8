pragma ComponentBehavior: Bound
import Corvanta.Kit
import Corvanta.MattersVault
import QtQuick

// One conversation on the matters board: its title and how long ago its last
// message came. A click (or Return/Space) opens it; dragging carries it to
// another column; the board's one card menu (right click, or the Menu key)
// opens it, files it under a matter, takes it out of its matter or deletes it.
Item {
    id: card

    // From the column's cards model.
    required property int index
    required property string sessionId
    required property string title
    required property string matterId
    required property string timeText
    required property MattersBoard board
    required property CardMenu menu
    required property Item dragLayer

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
    onActiveFocusChanged: if (activeFocus && ListView.view) ListView.view.positionViewAtIndex(index, ListView.Contain)

    function openMenu(x, y) {
        menu.openFor(card, x, y, sessionId, title, matterId)
    }

    CardFace {
        id: face
        anchors.fill: parent
        hovered: hover.hovered || card.activeFocus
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
                card.ghost = ghostComponent.createObject(card.dragLayer, { grabOffset: offset })
                card.ghost.Drag.hotSpot = offset
                card.ghost.Drag.start()
            } else if (card.ghost) {
                card.ghost.Drag.drop()
                card.ghost.destroy()
                card.ghost = null
            }
        }
    }

    // The card itself, following the pointer while it is dragged; made for the drag.
    property CardFace ghost: null
    Component {
        id: ghostComponent
        CardFace {
            property point grabOffset
            readonly property point pointer: card.dragLayer.mapFromItem(null, drag.centroid.scenePosition.x,
                                                                        drag.centroid.scenePosition.y)
            width: card.width
            height: card.height
            x: pointer.x - grabOffset.x
            y: pointer.y - grabOffset.y
            hovered: true
            opacity: 0.92
            // Only the board's own columns take it: a private type, and the card as its source.
            Drag.dragType: Drag.Internal
            Drag.keys: [card.board.conversationMimeType]
            Drag.mimeData: ({ [card.board.conversationMimeType]: card.sessionId })
            Drag.source: card
            Drag.supportedActions: Qt.MoveAction
        }
    }

    // The face of the card: title (two lines at most) and the relative time of
    // the last message, on the surface colour, tinted and outlined in the
    // accent colour while hovered.
    component CardFace: Rectangle {
        id: faceRoot
        property bool hovered: false

        implicitHeight: titleText.implicitHeight + (card.timeText !== "" ? timeLine.implicitHeight + 4 : 0) + 20
        radius: 8
        color: hovered ? Qt.tint(Theme.surface, Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.04))
                       : Theme.surface
        border.width: 1
        border.color: hovered ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.3) : Theme.separator

        // The card itself is the accessible button (its title and time), so
        // its texts stay out of the accessibility tree.
        Text {
            id: titleText
            x: 10
            y: 10
            width: parent.width - 20
            text: card.title
            textFormat: Text.PlainText
            color: Theme.textPrimary
            font.pixelSize: 12
            font.weight: Font.Medium
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Text {
            id: timeLine
            x: 10
            anchors.top: titleText.bottom
            anchors.topMargin: 4
            visible: card.timeText !== ""
            text: card.timeText
            textFormat: Text.PlainText
            font.pixelSize: 10
            color: Theme.textTertiary
        }
    }
}
