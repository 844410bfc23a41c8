import Corvanta.Kit
import QtQuick

// A borderless button that shows only a symbol, on a faint wash while the
// pointer is over it. Name it with `tooltip` (its tooltip) or `accessibleName`.
//
//     KitIconButton { iconName: "chevron.down"; tooltip: qsTr("Next match"); onClicked: find.next() }
KitButton {
    id: control

    property string iconName
    property color tint: Theme.textSecondary
    property real iconSize: 14

    implicitWidth: iconSize + 12
    implicitHeight: iconSize + 12
    padding: 6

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
    }
}
