pragma ComponentBehavior: Bound

import Corvanta.ConversationUi
import Corvanta.Kit
import QtQuick

// A markdown text as a column of blocks 12 apart: headings, paragraphs, list
// items, code, quotes, tables and rules. The text is parsed on the next turn of
// the event loop after it changes; while it streams in, only the blocks that
// changed are laid out again. Links open through LinkOpener (http and https only).
//
// Inside a scrolled list (the nearest Flickable above it) only the blocks within
// a screen of the visible part have views; the others are empty space of their
// last height (or an estimate until first shown), kept by the block model, so a
// long answer costs what is on screen; a table makes only its rows within that
// part too. When a block above the visible part changes height, or a table's
// row above it inside a table that reaches into it, the list scrolls by the
// same amount and the text in view stays put.
Item {
    id: view

    property alias text: blocks.text

    readonly property alias blockCount: blocks.count
    // The block model, for a view model that sets the text from C++.
    readonly property alias blocks: blocks
    // The system colour behind text views, for code.
    readonly property color textBackground: Theme.textBackground

    // The scrolled list the view sits in, found when the view is created.
    property Flickable viewport: null

    implicitHeight: linkNotice && linkNotice.visible ? linkNotice.y + linkNotice.height : blocks.contentHeight

    // The list's row that holds the view: the list moves it as rows come and go.
    property Item listRow: null
    // True once the list has let go of the row: its item lives on until deleted
    // later and still hears the list scroll, but may make no blocks any more.
    property bool released: false
    Component.onDestruction: released = true

    function findViewport() {
        for (let p = view; p.parent; p = p.parent) {
            const list = p.parent.parent
            if (list instanceof Flickable && list.contentItem === p.parent) {
                view.viewport = list
                view.listRow = p
                updateWindow()
                return true
            }
        }
        return false
    }
    // A list's row may be placed in the list only after it is complete.
    Component.onCompleted: if (!findViewport()) findAgain.start()
    Timer {
        id: findAgain
        interval: 0
        onTriggered: view.findViewport()
    }

    // Whether the list has placed the row that holds the view. While a list
    // view makes a row, the row is not yet where it will stand, and the list
    // places it by its height once made: what its blocks measure then moves
    // nothing on screen, and keeping the text still would scroll the list
    // for nothing.
    function rowPlaced(): bool {
        if (!viewport || !listRow)
            return false
        const list = viewport as ListView
        if (!list)
            return true
        const index = list.indexAt(listRow.x + 1, listRow.y + listRow.height / 2)
        return index >= 0 && list.itemAtIndex(index) === listRow
    }

    // Narrows the live blocks to those within a screen of the visible part.
    function updateWindow() {
        if (!viewport || released)
            return
        liveWindow.update()
    }
    LiveWindow {
        id: liveWindow
        onPlace: {
            if (!view.viewport || view.released)
                return
            const top = view.mapFromItem(view.viewport, 0, 0).y - view.viewport.height
            const bottom = top + 3 * view.viewport.height
            const height = blocks.contentHeight
            blocks.setWindow(top, bottom, top + 1.5 * view.viewport.height)
            if (blocks.count === 0 || bottom < 0 || top > height)
                blocks.setLiveRange(0, -1)
            else
                blocks.setLiveRange(top <= 0 ? 0 : blocks.blockAt(top),
                                    bottom >= height ? LiveWindow.ToTheEnd : blocks.blockAt(bottom))
        }
    }

    Connections {
        target: view.listRow
        function onYChanged() { view.updateWindow() }
    }
    Connections {
        target: view.viewport
        function onContentYChanged() { view.updateWindow() }
        function onHeightChanged() { view.updateWindow() }
        function onContentHeightChanged() { view.updateWindow() }
    }

    MarkdownBlockModel {
        id: blocks

        layoutWidth: view.width
        linkColor: Theme.accentText
        codeBackground: Theme.selectionBackground
        onLinkRefused: message => view.showLinkNotice(message)
        onContentHeightChanged: view.updateWindow()
        // A new text above the text under the reader's eye (a heading put
        // before the table they read): the list scrolls with it.
        onMovedUnderEye: delta => {
            if (view.viewport && !view.released && view.rowPlaced()
                    && view.mapToItem(view.viewport, 0, view.height).y > 0)
                view.viewport.contentY += delta
        }
    }

    // The live blocks, each at its place in the block model's layout.
    Repeater {
        model: blocks.liveBlocks

        delegate: MarkdownBlockLoader {
            id: block

            objectName: "markdown.block." + block.row
            width: view.width
            layout: blocks
            textBackground: view.textBackground
            onHeightChanged: {
                // Blocks also change height while the view is taken down.
                if (!block.item || !view || !blocks || view.released)
                    return
                const before = blocks.blockHeight(block.row)
                blocks.setBlockHeight(block.row, block.height)
                // Keep the text in view still when a block above it changes
                // (the list itself does so for whole rows above; a new text
                // tells it all at its end, movedUnderEye).
                const delta = block.height - before
                if (delta !== 0 && !blocks.refreshing() && view.rowPlaced()
                        && view.mapToItem(view.viewport, 0, block.blockTop + before).y <= 0
                        && view.mapToItem(view.viewport, 0, view.height).y > 0)
                    view.viewport.contentY += delta
            }
            // Inside a block that reaches into the visible part (a long table),
            // the same for a change above the visible top once it is laid out:
            // the rest stays put. A row made measures its cells one by one;
            // only what they add up to moves the list.
            property real movedAbove: 0
            onContentMoved: (y, delta) => {
                if (!view.released && view.rowPlaced()
                        && view.mapToItem(view.viewport, 0, block.y + y).y < 0
                        && view.mapToItem(view.viewport, 0, block.y + block.height).y > 0)
                    movedAbove += delta
            }
            onLaidOut: {
                const delta = movedAbove
                movedAbove = 0
                if (delta !== 0 && view.viewport && !view.released)
                    view.viewport.contentY += delta
            }
        }
    }

    // Why a link of the text was refused (not a web address; one that no
    // browser took is the window's LinkFailureAlert to tell). Made at the
    // first refusal: a long conversation has a view for every answer on
    // screen, and hardly any answer ever shows it.
    property InlineNotice linkNotice: null
    function showLinkNotice(message: string) {
        if (!linkNotice) {
            linkNoticeSlot.active = true
            linkNotice = linkNoticeSlot.object as InlineNotice
        }
        linkNotice.show(message)
    }
    OptionalItem {
        id: linkNoticeSlot
        active: false

        InlineNotice {
            objectName: "markdown.linkNotice"
            y: blocks.contentHeight > 0 ? blocks.contentHeight + blocks.spacing : 0
            width: view.width
        }
    }
}
