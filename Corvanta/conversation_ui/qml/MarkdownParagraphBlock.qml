import Corvanta.ConversationUi
import Corvanta.Kit
import QtQuick

// A paragraph of a markdown text: selectable, links open through the block model.
KitSelectableText {
    id: paragraph

    required property MarkdownBlockLoader block

    text: block.richText
    textFormat: TextEdit.RichText
    Accessible.name: block.plainText
    onLinkActivated: link => paragraph.block.layout.openLink(link)
}
