pragma ComponentBehavior: Bound
import Corvanta.MattersVault
import QtQuick

// Where the ghost of a dragged card floats, above the columns: the card's face
// following the pointer. The layer's one component makes it when a drag
// starts, so a card carries nothing for it.
Item {
    id: holder

    required property MattersBoard board

    // Makes the ghost of the card `source` (its conversation, title and time),
    // held at `offset` from its top left and following `drag`, and starts its drag.
    function lift(source: Item, drag: DragHandler, sessionId: string, title: string, timeText: string,
                  offset: point): Item {
        const ghost = ghostComponent.createObject(holder, {
            source: source, drag: drag, sessionId: sessionId, title: title, timeText: timeText, grabOffset: offset
        }) as Item
        ghost.Drag.hotSpot = offset
        ghost.Drag.start()
        return ghost
    }

    Component {
        id: ghostComponent

        CardFace {
            required property Item source
            required property DragHandler drag
            required property string sessionId
            property point grabOffset
            readonly property point pointer: holder.mapFromItem(null, drag.centroid.scenePosition.x,
                                                               drag.centroid.scenePosition.y)
            width: source.width
            height: source.height
            x: pointer.x - grabOffset.x
            y: pointer.y - grabOffset.y
            hovered: true
            opacity: 0.92
            // Only the board's own columns take it: a private type, and the card as its source.
            Drag.dragType: Drag.Internal
            Drag.keys: [holder.board.conversationMimeType]
            Drag.mimeData: ({ [holder.board.conversationMimeType]: sessionId })
            Drag.source: source
            Drag.supportedActions: Qt.MoveAction
        }
    }
}
