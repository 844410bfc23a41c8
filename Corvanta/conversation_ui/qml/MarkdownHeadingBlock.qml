import Corvanta.ConversationUi
import Corvanta.Kit
import QtQuick

// A heading of a markdown text; levels 1 and 2 have more space above.
Item {
    id: heading

    required property MarkdownBlockLoader block

    implicitHeight: headingText.implicitHeight + block.spaceAbove

    KitText {
        id: headingText
        y: heading.block.spaceAbove
        width: parent.width
        text: heading.block.richText
        textFormat: Text.RichText
        wrapMode: Text.Wrap
        font.pixelSize: heading.block.fontSize
        font.weight: heading.block.fontWeight
        Accessible.role: Accessible.Heading
        Accessible.name: heading.block.plainText
        onLinkActivated: link => heading.block.layout.openLink(link)
    }
}
