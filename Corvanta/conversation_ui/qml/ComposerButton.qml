import Corvanta.ConversationUi
import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic

// A round button of the composer: a symbol on translucent glass, or on the
// accent when `prominent` (the send button while sending is possible).
// `tooltip` shows on hover; the accessible name is `accessibleName`, else the
// tooltip.
Button {
    id: control

    property string iconName
    property bool prominent: false
    property string tooltip: ""
    property string accessibleName: ""

    implicitWidth: 30
    implicitHeight: 30
    padding: 0
    focusPolicy: Qt.StrongFocus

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
            size: 14
            weight: Font.DemiBold
            color: control.prominent ? "white" : Theme.textPrimary
            opacity: control.enabled ? (control.down ? 0.6 : 1) : 0.35
        }
    }

    background: Rectangle {
        radius: width / 2
        color: control.prominent ? (control.down ? Theme.accentDeep : Theme.accent)
                                 : Theme.dark ? Qt.rgba(1, 1, 1, control.hovered && control.enabled ? 0.14 : 0.08)
                                              : Qt.rgba(1, 1, 1, control.hovered && control.enabled ? 0.95 : 0.7)
        border.width: control.visualFocus ? 2 : control.prominent ? 0 : 1
        border.color: control.visualFocus ? Theme.accent : Theme.separator
    }
}
