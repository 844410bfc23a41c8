import Corvanta.ConversationUi
import Corvanta.Kit
import QtQuick

// A paragraph of a markdown text: selectable, links open through the block model.
// The text sits in a plain item: the block's Loader reads its item's natural
// width, which for the text itself would mean laying it out a second time,
// unwrapped.
Item {
    id: paragraph

    required property MarkdownBlockLoader block

    implicitHeight: paragraphText.implicitHeight

    KitSelectableText {
        id: paragraphText
        width: parent.width
        text: paragraph.block.richText
        textFormat: TextEdit.RichText
        Accessible.name: paragraph.block.plainText
        onLinkActivated: link => paragraph.block.layout.openLink(link)
    }
}
