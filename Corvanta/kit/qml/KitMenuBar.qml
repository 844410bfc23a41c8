import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic

// A window's menu bar: its menus' titles on the window's glass over a thin
// rule, the open one on the accent's wash. Its menus are KitMenus. A title
// marks its key with "&" ("&Edit": Alt+E opens it); the bar stays in reach
// while a sheet shows over the window (MenuBarAccess).
MenuBar {
    id: bar

    readonly property MenuBarAccess access: MenuBarAccess {
        bar: bar
    }

    background: Rectangle {
        implicitHeight: 28
        color: Theme.glassControl
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.separator
        }
    }
    delegate: MenuBarItem {
        id: barItem
        // The title without its key's mark ("&&" is a plain "&").
        readonly property string title: barItem.text.replace(/&(.)/g, "$1")
        Accessible.name: title
        contentItem: Text {
            text: barItem.title
            textFormat: Text.PlainText
            font.pixelSize: Theme.fontBody
            color: Theme.textPrimary
        }
        background: Rectangle {
            color: barItem.highlighted ? Theme.accentWash : "transparent"
            radius: 4
        }
    }
}
