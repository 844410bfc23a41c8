pragma ComponentBehavior: Bound
import Corvanta.MattersVault
import QtQuick

// Where the ghost of a dragged card floats, above the columns: the card's face
// following the pointer. The layer's one component makes it when a drag
// starts, so a card carries nothing for it.
Item {
    id: holder

    required property MattersBoard board
    // The columns, scrolled sideways while a card is held near their left or
    // right edge, faster the nearer the edge (MattersBoard.edgeScrollSpeed).
    property BoardList boardList: null

    // The drag of the card being dragged; it ends when the card is dropped.
    property DragHandler dragging: null
    // Where the pointer is across the board, and the speed that gives.
    readonly property real edgeSpeed: {
        if (!dragging || !dragging.active || !boardList)
            return 0
        const corner = boardList.mapToItem(holder, 0, 0)
        const at = dragging.centroid.scenePosition
        const pointer = holder.mapFromItem(null, at.x, at.y)
        if (pointer.y < corner.y || pointer.y > corner.y + boardList.height)
            return 0
        return holder.board.edgeScrollSpeed(pointer.x - corner.x, boardList.width)
    }

    // Makes the ghost of the card `source` (its conversation, title and time),
    // held at `offset` from its top left and following `drag`, and starts its drag.
    function lift(source: Item, drag: DragHandler, sessionId: string, title: string, timeText: string,
                  offset: point): Item {
        const ghost = ghostComponent.createObject(holder, {
            source: source, drag: drag, sessionId: sessionId, title: title, timeText: timeText, grabOffset: offset
        }) as Item
        ghost.Drag.hotSpot = offset
        ghost.Drag.start()
        dragging = drag
        return ghost
    }

    Timer {
        id: edgeScroll
        objectName: "matters.board.edgeScroll"
        interval: 16
        repeat: true
        running: holder.edgeSpeed !== 0
        onTriggered: holder.boardList.scrollSideways(-holder.edgeSpeed * interval / 1000)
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
