import Corvanta.ConversationUi
import Corvanta.Kit
import QtQuick

// Fenced code of a markdown text: its label, then the code in a framed box,
// placed at once so that the answer's height is true as soon as it is made.
// While a find matches in it, the block model's rich text shows the code with
// the matches marked.
StackedColumn {
    id: code

    required property MarkdownBlockLoader block

    spacing: 4

    KitText {
        visible: code.block.lang !== ""
        width: parent.width
        leftPadding: 12
        rightPadding: 12
        text: code.block.lang
        color: Theme.textTertiary
        font.family: code.block.layout?.monospaceFamily ?? ""
        font.pixelSize: 11
        elide: Text.ElideRight
    }
    Rectangle {
        width: parent.width
        height: codeText.implicitHeight + 24
        radius: 8
        color: code.block.textBackground
        border.color: Theme.separator
        border.width: 1

        KitSelectableText {
            id: codeText
            x: 12
            y: 12
            width: parent.width - 24
            // The block's rich text is empty unless a find marks the code.
            readonly property bool marked: code.block.richText !== ""
            text: marked ? code.block.richText : code.block.content
            textFormat: marked ? TextEdit.RichText : TextEdit.PlainText
            font.family: code.block.layout?.monospaceFamily ?? ""
            font.pixelSize: 12
            Accessible.name: code.block.content
        }
    }
}
