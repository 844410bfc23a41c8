import Corvanta.AppShell
import Corvanta.Kit
import QtQuick

// "Search" at the top of the sidebar: looks like a field, opens the quick
// switcher (as Go → "Find Conversation…" and Ctrl+K do).
KitButton {
    id: button

    objectName: "sidebar.search"
    text: qsTr("Search")
    implicitHeight: 30
    hoverEnabled: true
    tooltip: qsTr("Find a conversation or matter (%1)").arg(Shell.shortcutText(AppCommands.shortcut(AppCommands.FindConversation)))
    ringRadius: 7
    onClicked: AppCommands.run(AppCommands.FindConversation)

    background: Rectangle {
        radius: 7
        color: button.hovered ? Theme.controlBackground : Theme.glassControl
        border.width: 1
        border.color: Theme.separator
    }
    contentItem: Item {
        Icon {
            id: glass
            x: 9
            anchors.verticalCenter: parent.verticalCenter
            name: "magnifyingglass"
            size: 13
            color: Theme.textTertiary
        }
        Text {
            anchors.left: glass.right
            anchors.leftMargin: 7
            anchors.right: keyHint.left
            anchors.verticalCenter: parent.verticalCenter
            text: button.text
            textFormat: Text.PlainText
            font.pixelSize: Theme.fontBody
            color: Theme.textTertiary
            elide: Text.ElideRight
        }
        Text {
            id: keyHint
            anchors.right: parent.right
            anchors.rightMargin: 9
            anchors.verticalCenter: parent.verticalCenter
            text: Shell.shortcutText(AppCommands.shortcut(AppCommands.FindConversation))
            textFormat: Text.PlainText
            font.pixelSize: Theme.fontFootnote
            color: Theme.textTertiary
        }
    }
}
