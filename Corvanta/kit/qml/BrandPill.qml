pragma ComponentBehavior: Bound
import Corvanta.Kit
import QtQuick

// A small capsule label: an optional icon (9 px, semibold) 4 px before the text
// (10 px, bold, letter spacing 0.5) on a translucent capsule tinted with
// `background`. `bordered` adds a thin outline in the foreground colour.
// Drawn with as few items as it takes (rows show many): the glass, the tint
// over it, the text, and the icon only when there is one.
Rectangle {
    id: root

    property string text
    property string icon: ""
    property color background: Theme.accentTint
    property color foreground: Theme.accentText
    property bool bordered: false

    implicitWidth: label.x + label.implicitWidth + 8
    implicitHeight: label.implicitHeight + 6
    radius: height / 2
    // The glass under the tint.
    color: Theme.dark ? Qt.rgba(1, 1, 1, 0.06) : Qt.rgba(1, 1, 1, 0.5)
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: root.background
        border.width: root.bordered ? 1 : 0
        border.color: Qt.rgba(root.foreground.r, root.foreground.g, root.foreground.b, 0.35)
    }

    OptionalItem {
        active: root.icon !== ""
        Icon {
            x: 8
            y: (root.height - height) / 2
            name: root.icon
            size: 9
            weight: Font.DemiBold
            color: root.foreground
        }
    }

    Text {
        id: label
        x: root.icon !== "" ? 8 + 9 + 4 : 8
        y: 3
        text: root.text
        textFormat: Text.PlainText
        color: root.foreground
        font.pixelSize: 10
        font.weight: Font.Bold
        font.letterSpacing: 0.5
    }
}
