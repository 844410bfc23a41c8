import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic

// A context or pull-down menu of the board: rounded, on the surface colour,
// with MenuEntry items and thin separators; named by its `title`.
KitMenu {
    id: menu
    padding: 4
    delegate: MenuEntry {}
    background: Rectangle {
        implicitWidth: 240
        radius: 8
        color: Theme.surface
        border.width: 1
        border.color: Theme.separator
    }
}
