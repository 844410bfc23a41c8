import Corvanta.Kit
import QtQuick

// The rounded wash behind a sidebar row while it is hovered, focused or chosen:
// the accent's wash for the chosen row, a faint shade of the text otherwise;
// with `focusRing` (the keyboard has put the focus on the row), the kit's
// focus ring along its edge, so the chosen row shows the focus too.
// Made by the row while it shows (see SidebarListRow.qml): it spans the item
// it is placed in, and reads no size once let go (it then has no parent).
Rectangle {
    id: highlight

    property bool chosen: false
    property bool focusRing: false

    x: 8
    width: parent ? Math.max(0, parent.width - 16) : 0
    height: parent ? parent.height : 0
    radius: 7
    color: chosen ? Theme.accentWash : Theme.hoverFill

    KitFocusRing {
        shown: highlight.focusRing
        radius: 7
        border.width: 2
    }
}
