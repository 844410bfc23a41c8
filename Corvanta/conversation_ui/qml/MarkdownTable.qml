pragma ComponentBehavior: Bound

import Corvanta.ConversationUi
import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic

// A markdown table: a header row on the control background, then a divider and
// a row per body row, framed and clipped to a rounded rectangle. Columns take
// their natural widths, shared out when they do not fit; no column is made
// narrower than a short word, so a table of many columns is wider than the
// card and scrolls sideways inside it, as a web page's does: a horizontal
// wheel or touchpad, Shift with the wheel, the scroll bar under it, or a cell
// or link taking the focus. The plain wheel still scrolls the conversation.
//
// The body rows come a row at a time from the block's MarkdownTableRowModel: as
// the table streams in, a new row makes only its own cells and a row that
// changed changes only its own. Only the rows within a quarter of a screen
// of the visible part have views; the others are empty space of their last
// height (or, until shown, the height their text wraps to at the column
// widths), kept by MarkdownTableRowModel, so a long table costs what is on
// screen. Its columns are as wide as the text of
// all their cells, made or not: they never change as rows scroll in, and
// while the table streams a column only widens.
Item {
    id: table

    // The table's block: its header cells as rich text, its body rows, and the
    // block model that shares out the column widths.
    required property MarkdownBlockLoader block
    readonly property list<string> headers: block.headerTexts
    readonly property MarkdownTableRowModel rows: block.tableRows
    readonly property int columnCount: block.columnCount
    readonly property MarkdownBlockModel layout: block.layout

    // Each column's natural width, from the text of all its cells (the
    // table's rows measure it without making their views); shared out by the
    // block model when they do not fit.
    readonly property var columnWidths: layout && rows ? layout.columnWidths(rows.naturalWidths, width) : []
    // The rows not made take the height their text wraps to at these widths,
    // once the table has its width (none is squeezed into no width first).
    function giveWidths() {
        const tableRows = table.rows
        if (tableRows && table.width > 0)
            tableRows.setColumnWidths(table.columnWidths)
    }
    onColumnWidthsChanged: giveWidths()
    onRowsChanged: giveWidths()
    readonly property real gridWidth: columnWidths.reduce((sum, w) => sum + w, 0)
    // Where each column starts.
    readonly property var columnLefts: columnWidths.reduce(
        (lefts, w) => lefts.concat([lefts[lefts.length - 1] + w]), [0])

    // Wider than the card: clipped to it, with a scroll bar under it.
    readonly property bool overflows: gridWidth > width + 0.5

    implicitHeight: grid.height + (overflows ? scrollBar.height + 4 : 0)

    function scrollSideways(delta: real) {
        scroller.contentX = Math.max(0, Math.min(scroller.contentWidth - scroller.width, scroller.contentX - delta))
    }

    // Makes the body rows within the window and lets the others go.
    function updateWindow() {
        if (rows)
            liveWindow.update()
    }
    LiveWindow {
        id: liveWindow
        onPlace: {
            const tableRows = table.rows
            if (!tableRows)
                return
            body.forceLayout()
            grid.forceLayout()
            const count = tableRows.count
            // The visible part and a quarter of a screen either side: five
            // cells a row make rows dearer than the blocks around them.
            const layout = table.layout
            const offset = table.block.y + grid.y + body.y
            const bounded = layout && isFinite(layout.windowTop) && isFinite(layout.windowBottom)
            const margin = bounded ? (layout.windowBottom - layout.windowTop) / 4 : 0
            const top = bounded ? layout.windowTop + margin - offset : -Infinity
            const bottom = bounded ? layout.windowBottom - margin - offset : Infinity
            if (count === 0 || bottom < 0 || top > body.height)
                tableRows.setLiveRange(0, -1)
            else
                tableRows.setLiveRange(top <= 0 ? 0 : tableRows.rowAt(top),
                                       bottom >= body.height ? LiveWindow.ToTheEnd : tableRows.rowAt(bottom))
        }
    }
    Component.onCompleted: {
        giveWidths()
        if (rows)
            rows.setBodyTop(body.y)
        updateWindow()
    }
    Connections {
        target: table.layout
        function onWindowChanged() { table.updateWindow() }
    }
    Connections {
        target: table.block
        function onYChanged() { table.updateWindow() }
    }

    Flickable {
        id: scroller

        objectName: "markdown.tableScroller"
        width: table.width
        height: grid.height
        contentWidth: table.gridWidth
        contentHeight: grid.height
        interactive: false
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: table.overflows
        FocusInView.enabled: table.overflows
        FocusInView.margin: 8
        ScrollBar.horizontal: ScrollBar {
            id: scrollBar
            objectName: "markdown.tableScrollBar"
            parent: table
            y: grid.height + 4
            width: table.width
            visible: table.overflows
            policy: table.overflows ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            Accessible.name: qsTr("Scroll the table sideways")
        }

        Column {
            id: grid
            width: table.gridWidth

            Item {
                // The header row's background, rounded at the top like the frame.
                width: parent.width
                height: headerRow.height
                clip: true

                Rectangle {
                    width: parent.width
                    height: parent.height + 8
                    radius: 8
                    color: Theme.controlBackground
                }
                Row {
                    id: headerRow

                    Repeater {
                        model: table.columnCount

                        delegate: Item {
                            id: headerCell

                            required property int index

                            width: table.columnWidths[index] ?? 0
                            height: headerText.implicitHeight + 2 * MarkdownTableRowModel.HeaderCellPadding

                            KitText {
                                id: headerText
                                x: MarkdownTableRowModel.CellPadding
                                y: MarkdownTableRowModel.HeaderCellPadding
                                width: parent.width - 2 * MarkdownTableRowModel.CellPadding
                                text: table.headers[headerCell.index] ?? ""
                                textFormat: Text.RichText
                                Accessible.name: table.block.headers[headerCell.index] ?? ""
                                wrapMode: Text.Wrap
                                font.weight: Font.DemiBold
                            }
                        }
                    }
                }
            }

            Column {
                id: body

                onHeightChanged: table.updateWindow()
                // The rows measured since the last layout have moved the ones below them now.
                onPositioningComplete: table.block.laidOut()
                // Where find scrolls to a row that has no view.
                onYChanged: if (table.rows) table.rows.setBodyTop(y)

                // The rows before the live ones.
                Item {
                    width: 1
                    height: table.rows ? table.rows.heightAbove : 0
                }
                Repeater {
                    model: table.rows

                    // A live row: its cells, each with its part of the divider above the row.
                    delegate: Item {
                        id: bodyRow

                        required property int row
                        required property list<string> cells
                        property real cellsHeight: 0

                        // The tallest cell, which the table's rows keep for the
                        // space the row takes once it is gone.
                        function measure() {
                            let tallest = 0
                            for (let i = 0; i < children.length; ++i)
                                tallest = Math.max(tallest, children[i].height)
                            cellsHeight = tallest
                            // A row still measures while its table lets its rows
                            // go (the block changed): nothing keeps its height then.
                            if (tallest <= 0 || !table.rows)
                                return
                            // The rows below move by what the row's height differs
                            // from what the table held for it.
                            const moved = table.rows.setRowHeight(row, tallest)
                            if (moved !== 0)
                                table.block.contentMoved(table.rows.rowTop(row), moved)
                        }

                        objectName: "markdown.tableRow." + row
                        width: table.gridWidth
                        height: cellsHeight

                        Repeater {
                            model: table.columnCount

                            delegate: Item {
                                id: cell

                                required property int index

                                x: table.columnLefts[index] ?? 0
                                width: table.columnWidths[index] ?? 0
                                height: cellText.implicitHeight + MarkdownTableRowModel.CellPaddingTop
                                        + MarkdownTableRowModel.CellPaddingBottom
                                onHeightChanged: bodyRow.measure()
                                Component.onCompleted: bodyRow.measure()

                                Rectangle {
                                    width: parent.width
                                    height: 1
                                    color: Theme.separator
                                }
                                KitSelectableText {
                                    id: cellText
                                    x: MarkdownTableRowModel.CellPadding
                                    y: MarkdownTableRowModel.CellPaddingTop
                                    width: parent.width - 2 * MarkdownTableRowModel.CellPadding
                                    text: bodyRow.cells[cell.index] ?? ""
                                    textFormat: TextEdit.RichText
                                    Accessible.name: cellText.getText(0, cellText.length)
                                    onLinkActivated: link => table.layout.openLink(link)
                                }
                            }
                        }
                    }
                }
                // The rows after them.
                Item {
                    width: 1
                    height: table.rows ? table.rows.heightBelow : 0
                }
            }
        }

        // The frame, over the content: the header row's background would hide it.
        Rectangle {
            width: table.gridWidth
            height: grid.height
            radius: 8
            color: "transparent"
            border.color: Theme.separator
            border.width: 1
        }
    }

    // A turn of the wheel or a touchpad's swipe that goes more sideways than
    // up or down, or Shift with the wheel, scrolls a wide table; any other goes
    // on to the conversation, however much it drifts sideways. The swipe's
    // main direction so far decides for each of its turns.
    SidewaysWheelArea {
        anchors.fill: scroller
        enabled: table.overflows
        onScrolled: pixels => table.scrollSideways(pixels)
    }
}
