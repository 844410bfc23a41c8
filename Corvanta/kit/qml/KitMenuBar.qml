import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic

// A window's menu bar: its menus' titles on the window's glass over a thin
// rule, the open one on the accent's wash. Its menus are KitMenus.
MenuBar {
    id: bar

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
        contentItem: Text {
            text: barItem.text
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
