pragma ComponentBehavior: Bound
import Corvanta.Kit
import Corvanta.MattersVault
import QtQuick
import QtQuick.Controls.Basic

// A column's cards: a vertical list that makes only the cards in view, with a
// hint when it is empty. A card that takes the focus scrolls into view, and Tab
// walks the cards top to bottom.
KitList {
    id: list

    required property MattersBoard board
    required property CardMenu cardMenu
    required property CardDragLayer dragLayer
    property string emptyText
    // The board this list sits on, which Shift with the wheel scrolls sideways.
    property BoardList boardList

    clip: true
    spacing: 6
    leftMargin: 12
    rightMargin: 12
    bottomMargin: 12
    boundsBehavior: Flickable.StopAtBounds
    flickableDirection: Flickable.VerticalFlick
    cacheBuffer: 0
    activeFocusOnTab: false

    // The scroll bar, made when the pointer first comes over the list or the
    // list first leaves its top: the bar stays hidden until then anyway, and a
    // board of many columns opens without one each.
    function makeScrollBar() {
        if (!ScrollBar.vertical) {
            scrollBar.active = true
            ScrollBar.vertical = scrollBar.object as ScrollBar
        }
    }
    onContentYChanged: {
        if (contentY !== originY - topMargin)
            makeScrollBar()
    }
    HoverHandler {
        onHoveredChanged: list.makeScrollBar()
    }
    OptionalItem {
        id: scrollBar
        active: false
        ScrollBar {
            parent: list
            policy: ScrollBar.AsNeeded
        }
    }

    // The wheel scrolls the cards; with Shift, or turned sideways, the board.
    WheelHandler {
        orientation: Qt.Horizontal | Qt.Vertical  // either turn, not only the vertical one
        acceptedModifiers: Qt.KeyboardModifierMask
        onWheel: event => {
            const delta = event.pixelDelta.x !== 0 || event.pixelDelta.y !== 0 ? event.pixelDelta : event.angleDelta
            if (event.modifiers & Qt.ShiftModifier || Math.abs(delta.x) > Math.abs(delta.y)) {
                if (list.boardList)
                    list.boardList.scrollSideways(delta.x !== 0 ? delta.x : delta.y)
                return
            }
            const top = list.originY - list.topMargin
            const bottom = Math.max(top, list.originY + list.contentHeight + list.bottomMargin - list.height)
            list.contentY = Math.max(top, Math.min(bottom, list.contentY - delta.y))
        }
    }

    delegate: SessionCard {
        width: 236
        board: list.board
        menu: list.cardMenu
        dragLayer: list.dragLayer
    }

    // Made only while the column is empty and has something to say.
    OptionalItem {
        active: list.count === 0 && list.emptyText !== ""
        delegate: KitText {
            width: 236
            x: 12
            topPadding: 24
            bottomPadding: 24
            horizontalAlignment: Text.AlignHCenter
            text: list.emptyText
            font.pixelSize: Theme.fontFootnote
            color: Theme.textTertiary
        }
    }
}
