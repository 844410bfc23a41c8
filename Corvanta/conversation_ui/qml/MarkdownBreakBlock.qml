import Corvanta.ConversationUi
import Corvanta.Kit
import QtQuick

// A thematic break of a markdown text: a hairline.
Item {
    required property MarkdownBlockLoader block

    implicitHeight: 6 + 1 + 6

    Rectangle {
        y: 6
        width: parent.width
        height: 1
        color: Theme.separator
    }
}
