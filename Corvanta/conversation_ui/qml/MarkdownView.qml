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
// long answer costs what is on screen. When a block above the visible part
// changes height, the list scrolls by the same amount and the text in view
// stays put.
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
    property bool windowing: false
    property bool windowAgain: false

    implicitHeight: linkNotice.visible ? linkNotice.y + linkNotice.height : blocks.contentHeight

    // The list's row that holds the view: the list moves it as rows come and go.
    property Item listRow: null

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
    Component.onCompleted: if (!findViewport()) Qt.callLater(findViewport)

    // Narrows the live blocks to those within a screen of the visible part.
    function updateWindow() {
        if (!viewport)
            return
        if (windowing) {
            windowAgain = true
            return
        }
        windowing = true
        for (let round = 0; round < 4; ++round) {
            windowAgain = false
            const top = view.mapFromItem(viewport, 0, 0).y - viewport.height
            const bottom = top + 3 * viewport.height
            const height = blocks.contentHeight
            if (blocks.count === 0 || bottom < 0 || top > height)
                blocks.setLiveRange(0, -1)
            else
                blocks.setLiveRange(top <= 0 ? 0 : blocks.blockAt(top), bottom >= height ? 2147483647 : blocks.blockAt(bottom))
            if (!windowAgain)
                break
        }
        windowing = false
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
        linkColor: Theme.accent
        codeBackground: Theme.selectionBackground
        onLinkRefused: message => linkNotice.show(message)
        onContentHeightChanged: view.updateWindow()
    }

    // The live blocks, each at its place in the block model's layout.
    Repeater {
        id: repeater
        model: blocks.liveBlocks

        delegate: Loader {
            id: block

            required property int row
            required property real blockTop
            required property int kind
            required property string content
            required property string marker
            required property string lang
            required property var headers
            required property var cells
            required property int columnCount
            required property string richText
            required property string plainText
            required property int fontSize
            required property int fontWeight
            required property int spaceAbove

            objectName: "markdown.block." + row
            y: blockTop
            width: view.width
            height: item ? item.implicitHeight : 0
            onHeightChanged: {
                if (!item)
                    return
                const before = blocks.blockHeight(row)
                blocks.setBlockHeight(row, height)
                // Keep the text in view still when a block above it changes
                // (the list itself does so for whole rows above).
                const delta = height - before
                if (delta !== 0 && view.viewport
                        && view.mapToItem(view.viewport, 0, blockTop + before).y <= 0
                        && view.mapToItem(view.viewport, 0, view.height).y > 0)
                    view.viewport.contentY += delta
            }
            // A block that shows nothing has no height to report.
            onLoaded: if (item.implicitHeight === 0) blocks.setBlockHeight(row, 0)
            sourceComponent: {
                switch (kind) {
                case MarkdownBlockModel.Heading:
                    return headingView;
                case MarkdownBlockModel.ListItem:
                    return listItemView;
                case MarkdownBlockModel.Code:
                    return codeView;
                case MarkdownBlockModel.Table:
                    return tableView;
                case MarkdownBlockModel.Quote:
                    return quoteView;
                case MarkdownBlockModel.ThematicBreak:
                    return breakView;
                default:
                    return paragraphView;
                }
            }

            Component {
                id: headingView

                Item {
                    implicitHeight: headingText.implicitHeight + block.spaceAbove

                    KitText {
                        id: headingText
                        y: block.spaceAbove
                        width: parent.width
                        text: block.richText
                        textFormat: Text.RichText
                        wrapMode: Text.Wrap
                        font.pixelSize: block.fontSize
                        font.weight: block.fontWeight
                        Accessible.role: Accessible.Heading
                        Accessible.name: block.plainText
                        onLinkActivated: link => blocks.openLink(link)
                    }
                }
            }

            Component {
                id: paragraphView

                KitSelectableText {
                    text: block.richText
                    textFormat: TextEdit.RichText
                    Accessible.name: block.plainText
                    onLinkActivated: link => blocks.openLink(link)
                }
            }

            Component {
                id: listItemView

                Item {
                    implicitHeight: Math.max(markerText.implicitHeight, itemText.implicitHeight)

                    KitText {
                        id: markerText
                        text: block.marker
                        color: Theme.textSecondary
                        Accessible.ignored: true
                    }
                    KitSelectableText {
                        id: itemText
                        x: markerText.implicitWidth + 8
                        width: parent.width - x
                        text: block.richText
                        textFormat: TextEdit.RichText
                        Accessible.name: block.marker + " " + block.plainText
                        onLinkActivated: link => blocks.openLink(link)
                    }
                }
            }

            Component {
                id: codeView

                Column {
                    spacing: 4

                    KitText {
                        visible: block.lang !== ""
                        width: parent.width
                        leftPadding: 12
                        rightPadding: 12
                        text: block.lang
                        color: Theme.textTertiary
                        font.family: blocks.monospaceFamily
                        font.pixelSize: 11
                        elide: Text.ElideRight
                    }
                    Rectangle {
                        width: parent.width
                        height: codeText.implicitHeight + 24
                        radius: 8
                        color: view.textBackground
                        border.color: Theme.separator
                        border.width: 1

                        KitSelectableText {
                            id: codeText
                            x: 12
                            y: 12
                            width: parent.width - 24
                            text: block.content
                            font.family: blocks.monospaceFamily
                            font.pixelSize: 12
                            Accessible.name: block.content
                        }
                    }
                }
            }

            Component {
                id: quoteView

                Item {
                    implicitHeight: quoteText.implicitHeight

                    Rectangle {
                        width: 3
                        height: parent.height
                        color: Theme.accent
                    }
                    KitSelectableText {
                        id: quoteText
                        x: 3 + 12
                        width: parent.width - x
                        text: block.richText
                        textFormat: TextEdit.RichText
                        color: Theme.textSecondary
                        font.italic: true
                        Accessible.name: block.plainText
                        onLinkActivated: link => blocks.openLink(link)
                    }
                }
            }

            Component {
                id: tableView

                MarkdownTable {
                    headers: block.headers
                    cells: block.cells
                    columnCount: block.columnCount
                    layout: blocks
                }
            }

            Component {
                id: breakView

                Item {
                    implicitHeight: 6 + 1 + 6

                    Rectangle {
                        y: 6
                        width: parent.width
                        height: 1
                        color: Theme.separator
                    }
                }
            }
        }
    }

    // Why a link of the text did not open (not a web address, no browser).
    InlineNotice {
        id: linkNotice
        objectName: "markdown.linkNotice"
        y: blocks.contentHeight > 0 ? blocks.contentHeight + blocks.spacing : 0
        width: view.width
    }
}
