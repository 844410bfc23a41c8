pragma ComponentBehavior: Bound
import Corvanta.Kit
import QtQuick

// A small icon button of a list row or a column's header: the icon alone, on a
// faint accent square while hovered or focused by the keyboard, the square
// ringed while focused. `tooltip` says what it does to what ("Delete “Lease
// deed”"): its tooltip and its name for the screen reader. A click, Space or
// Return acts; Tab reaches it, a click does not take the focus from where it is
// (set `focusPolicy: Qt.StrongFocus` where it should).
//
//     KitRowButton { iconName: "trash"; tooltip: qsTr("Delete “%1”").arg(title); onClicked: confirm.open() }
KitButton {
    id: root

    property string iconName
    property real iconSize: 12
    property int iconWeight: Font.Normal
    property real side: 26
    property real cornerRadius: 6

    readonly property bool lit: hovered || ringShown

    implicitWidth: side
    implicitHeight: side
    padding: (side - iconSize) / 2
    focusPolicy: Qt.TabFocus
    hoverEnabled: true
    opacity: enabled ? 1 : 0.35
    ringWidth: 1.5
    ringRadius: cornerRadius + 0.75

    HoverHandler { cursorShape: Qt.PointingHandCursor }

    // The wash, made while the button is lit: a list's rows hold many
    // buttons, seldom hovered.
    OptionalItem {
        active: root.lit
        Rectangle {
            z: -1
            // The wash lies inside the ring's middle line, as the ring does.
            anchors.fill: parent
            anchors.margins: root.ringShown ? 0 : 0.75
            radius: root.ringShown ? root.ringRadius : root.cornerRadius
            color: Theme.accentTint
        }
    }

    // The icon itself is the content, centred by the padding.
    contentItem: Icon {
        name: root.iconName
        size: root.iconSize
        weight: root.iconWeight
        color: root.lit ? Theme.accent : Theme.textSecondary
    }
}
