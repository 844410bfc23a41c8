import Corvanta.Kit
import QtQuick
import QtQuick.Templates as T

// A small icon button of a list row: the icon alone, on a faint accent square
// while hovered or focused by the keyboard, the square ringed (KitFocusRing)
// while focused. `help` says what it does to what ("Delete “Lease deed”"): its
// tooltip and its name for the screen reader. A click, Space or Return acts;
// Tab reaches it, a click does not take the focus from where it is.
T.AbstractButton {
    id: root

    property string iconName
    property string help
    property real iconSize: 12

    readonly property bool lit: hovered || activeFocus

    implicitWidth: 26
    implicitHeight: 26
    focusPolicy: Qt.TabFocus
    hoverEnabled: true
    opacity: enabled ? 1 : 0.35
    Accessible.role: Accessible.Button
    Accessible.name: help

    Accessible.onPressAction: root.clicked()
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()

    HoverHandler { cursorShape: Qt.PointingHandCursor }

    background: Rectangle {
        visible: root.lit
        // The wash lies inside the ring's middle line, as the ring does.
        anchors.fill: parent
        anchors.margins: root.activeFocus ? 0 : 0.75
        radius: root.activeFocus ? 6.75 : 6
        color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.1)
        KitFocusRing {
            shown: root.activeFocus
            radius: parent.radius
        }
    }

    contentItem: Item {
        Icon {
            anchors.centerIn: parent
            name: root.iconName
            size: root.iconSize
            color: root.lit ? Theme.accent : Theme.textSecondary
        }
    }

    KitToolTip {
        text: root.help
        shown: root.hovered
    }
}
