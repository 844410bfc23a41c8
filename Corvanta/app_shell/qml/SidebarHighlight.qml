import Corvanta.Kit
import QtQuick

// The rounded wash behind a sidebar row while it is hovered, focused or chosen:
// the accent's wash for the chosen row, a faint shade of the text otherwise.
Rectangle {
    property bool chosen: false

    x: 8
    width: Math.max(0, parent.width - 16)
    height: parent.height
    radius: 7
    color: chosen ? Theme.accentWash : Qt.rgba(Theme.textPrimary.r, Theme.textPrimary.g, Theme.textPrimary.b, 0.05)
}
