import Corvanta.ConversationUi
import Corvanta.Kit
import QtQuick

// A quote of a markdown text: a bar, then the text in italics.
Item {
    id: quote

    required property MarkdownBlockLoader block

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
        text: quote.block.richText
        textFormat: TextEdit.RichText
        color: Theme.textSecondary
        font.italic: true
        Accessible.name: quote.block.plainText
        onLinkActivated: link => quote.block.layout.openLink(link)
    }
}
