import Corvanta.Kit
import QtQuick
import QtQuick.Layouts

// An answer of a KitAlert: the full width, its label centred; filled red when
// `destructive`, else bordered.
KitButton {
    id: button

    property bool destructive: false

    Layout.fillWidth: true
    implicitHeight: 30
    ringRadius: 7

    contentItem: Text {
        text: button.text
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: 13
        font.weight: Font.Medium
        color: button.destructive ? "white" : Theme.textPrimary
    }
    background: Rectangle {
        radius: 7
        color: button.destructive ? (button.down ? Qt.darker(Theme.danger, 1.15) : Theme.danger)
                                  : button.down ? Theme.selectionBackground : Theme.controlBackground
        border.width: button.destructive ? 0 : 1
        border.color: Theme.separator
    }
}
