pragma ComponentBehavior: Bound

import Corvanta.ConversationUi
import Corvanta.Kit
import QtQuick

// A markdown table: a header row on the control background, then a divider and
// a row per body row, framed and clipped to a rounded rectangle. Columns take
// their natural widths, shared out when they do not fit.
Item {
    id: table

    // The table's block: its header cells and its body rows as rich text (one
    // entry per column), and the block model that shares out the column widths.
    required property MarkdownBlockLoader block
    readonly property list<string> headers: block.headerTexts
    readonly property var cells: block.cells  // a list<string> per row; a list of lists has no QML type
    readonly property int columnCount: block.columnCount
    readonly property MarkdownBlockModel layout: block.layout

    // Natural width of each column: its widest cell, padding included. Numbers;
    // `var`, since qmllint (6.4) knows no array methods (reduce) on a list<real>.
    property var naturalWidths: []
    readonly property var columnWidths: layout ? layout.columnWidths(naturalWidths, width) : []
    readonly property real gridWidth: columnWidths.reduce((sum, w) => sum + w, 0)

    implicitHeight: grid.height

    function measure() {
        const widths = [];
        for (let column = 0; column < columnCount; ++column) {
            let widest = headerRepeater.itemAt(column) ? headerRepeater.itemAt(column).naturalWidth : 0;
            for (let row = 0; row < bodyRepeater.count; ++row) {
                const rowItem = bodyRepeater.itemAt(row);
                const cell = rowItem ? rowItem.cellAt(column) : null;
                if (cell)
                    widest = Math.max(widest, cell.naturalWidth);
            }
            widths.push(Math.ceil(widest));
        }
        naturalWidths = widths;
    }

    Timer {
        id: remeasure
        interval: 0
        onTriggered: table.measure()
    }
    onCellsChanged: remeasure.restart()
    onHeadersChanged: remeasure.restart()
    Component.onCompleted: measure()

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
                    id: headerRepeater
                    model: table.columnCount

                    delegate: Item {
                        id: headerCell

                        required property int index
                        readonly property real naturalWidth: headerText.implicitWidth + 20

                        width: table.columnWidths[index] ?? 0
                        height: headerText.implicitHeight + 16

                        KitText {
                            id: headerText
                            x: 10
                            y: 8
                            width: parent.width - 20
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

        Repeater {
            id: bodyRepeater
            model: table.cells

            delegate: Column {
                id: bodyRow

                required property list<string> modelData

                function cellAt(column) {
                    return cellRepeater.itemAt(column);
                }

                Rectangle {
                    width: table.gridWidth
                    height: 1
                    color: Theme.separator
                }
                Row {
                    Repeater {
                        id: cellRepeater
                        model: table.columnCount

                        delegate: Item {
                            id: cell

                            required property int index
                            readonly property real naturalWidth: cellText.implicitWidth + 20

                            width: table.columnWidths[index] ?? 0
                            height: cellText.implicitHeight + 16

                            KitSelectableText {
                                id: cellText
                                x: 10
                                y: 8
                                width: parent.width - 20
                                text: bodyRow.modelData[cell.index] ?? ""
                                textFormat: TextEdit.RichText
                                Accessible.name: cellText.getText(0, cellText.length)
                                onLinkActivated: link => table.layout.openLink(link)
                            }
                        }
                    }
                }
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
