import Corvanta.Kit
import QtQuick

// A toolbar button: a symbol with its label (or the symbol alone, `iconOnly`,
// the label then being its accessible name), washed while hovered or pressed.
//
//     KitToolbarButton { iconName: "plus"; text: qsTr("New Chat"); tooltip: qsTr("New Chat (Ctrl+N)") }
KitButton {
    id: button

    property string iconName
    property bool iconOnly: false

    implicitHeight: 28
    implicitWidth: content.implicitWidth + 16
    hoverEnabled: true
    ringRadius: 7

    background: Rectangle {
        radius: 7
        color: button.down ? Theme.pressFill : button.hovered ? Theme.hoverFill : "transparent"
    }
    contentItem: Item {
        Row {
            id: content
            anchors.centerIn: parent
            spacing: 6
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: button.iconName
                size: 15
                color: Theme.textPrimary
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: !button.iconOnly
                text: button.text
                textFormat: Text.PlainText
                font.pixelSize: 13
                font.weight: Font.Medium
                color: Theme.textPrimary
            }
        }
    }
}
