import Corvanta.ConversationUi
import Corvanta.Kit
import QtQuick

// A message's context menu: "Copy" (formatted text and its markdown) and
// "Copy as Markdown", which a screen reader hears as "Message actions". Made
// when the message asks for it.
KitMenu {
    id: menu

    required property MessageBubble bubble

    objectName: "chat.messageMenu"
    title: qsTr("Message actions")

    KitMenuItem {
        objectName: "chat.messageMenu.copy"
        text: qsTr("Copy")
        onTriggered: menu.bubble.copy()
    }
    KitMenuItem {
        objectName: "chat.messageMenu.copyMarkdown"
        text: qsTr("Copy as Markdown")
        onTriggered: menu.bubble.copyMarkdown()
    }
}
