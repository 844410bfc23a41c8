import Corvanta.ConversationUi
import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic

// A borderless button that shows only a symbol. `tooltip` shows on hover; the
// accessible name is `accessibleName`, or the tooltip when that is empty.
Button {
    id: control

    property string iconName
    property color tint: Theme.textSecondary
    property real iconSize: 14
    property string tooltip: ""
    property string accessibleName: ""

    implicitWidth: iconSize + 12
    implicitHeight: iconSize + 12
    padding: 6

    Accessible.name: accessibleName !== "" ? accessibleName : tooltip
    Accessible.description: tooltip
    KitToolTip {
        text: control.tooltip
        shown: control.hovered
    }

    contentItem: Item {
        Icon {
            anchors.centerIn: parent
            name: control.iconName
            size: control.iconSize
            weight: Font.Medium
            color: control.tint
            opacity: control.enabled ? (control.down ? 0.6 : 1) : 0.35
        }
    }

    background: Rectangle {
        radius: 6
        color: control.hovered && control.enabled ? (Theme.dark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0, 0, 0, 0.05))
                                                  : "transparent"
        border.width: control.visualFocus ? 2 : 0
        border.color: Theme.accent
    }
}
