import Corvanta.ConversationUi
import QtQuick

// One block of a MarkdownView: loads the view for the block's kind (again when
// a streamed block turns into another kind) and hands it the block, whose
// roles the view reads. The Loader takes the height of its view.
Loader {
    id: block

    required property int row
    required property real blockTop
    required property int kind
    required property string content
    required property string marker
    required property int depth
    required property string lang
    required property list<string> headers
    required property list<string> headerTexts
    // A table's body rows, a row at a time; null for other blocks.
    required property MarkdownTableRowModel tableRows
    required property int columnCount
    required property string richText
    required property string plainText
    required property int fontSize
    required property int fontWeight
    required property int spaceAbove

    // The block model: links open through it, tables share out their widths with it.
    required property MarkdownBlockModel layout
    // The system colour behind text views, for code.
    required property color textBackground

    property bool ready: false

    // The block's content below `y` (from the block's top) moves by `delta`
    // when the block's view is next laid out (laidOut): a table's row was
    // measured at another height than the table held for it.
    signal contentMoved(y: real, delta: real)
    signal laidOut()

    function viewFile(): url {
        switch (kind) {
        case MarkdownBlockModel.Heading:
            return Qt.resolvedUrl("MarkdownHeadingBlock.qml")
        case MarkdownBlockModel.ListItem:
            return Qt.resolvedUrl("MarkdownListItemBlock.qml")
        case MarkdownBlockModel.Code:
            return Qt.resolvedUrl("MarkdownCodeBlock.qml")
        case MarkdownBlockModel.Table:
            return Qt.resolvedUrl("MarkdownTable.qml")
        case MarkdownBlockModel.Quote:
            return Qt.resolvedUrl("MarkdownQuoteBlock.qml")
        case MarkdownBlockModel.ThematicBreak:
            return Qt.resolvedUrl("MarkdownBreakBlock.qml")
        default:
            return Qt.resolvedUrl("MarkdownParagraphBlock.qml")
        }
    }
    function load() {
        setSource(viewFile(), {block: block})
    }

    y: blockTop
    Component.onCompleted: {
        ready = true
        load()
    }
    onKindChanged: if (ready) load()
    // A block that shows nothing has no height to report.
    onLoaded: if (implicitHeight === 0) layout.setBlockHeight(row, 0)
}
