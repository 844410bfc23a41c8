import Corvanta.Kit
import QtQuick

// A small capsule label: an optional icon (9 px, semibold) 4 px before the text
// (10 px, bold, letter spacing 0.5) on a translucent capsule tinted with
// `background`. `bordered` adds a thin outline in the foreground colour.
Item {
    id: root

    property string text
    property string icon: ""
    property color background: Theme.accentTint
    property color foreground: Theme.accentText
    property bool bordered: false

    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 6
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    // The glass under the tint.
    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Theme.dark ? Qt.rgba(1, 1, 1, 0.06) : Qt.rgba(1, 1, 1, 0.5)
    }
    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: root.background
        border.width: root.bordered ? 1 : 0
        border.color: Qt.rgba(root.foreground.r, root.foreground.g, root.foreground.b, 0.35)
    }

    Row {
        id: row
        x: 8
        y: 3
        spacing: 4

        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: root.icon !== ""
            name: root.icon
            size: 9
            weight: Font.DemiBold
            color: root.foreground
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            textFormat: Text.PlainText
            color: root.foreground
            font.pixelSize: 10
            font.weight: Font.Bold
            font.letterSpacing: 0.5
        }
    }
}
