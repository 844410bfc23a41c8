import Corvanta.Kit
import QtQuick

// A bordered button at the small control size: an optional symbol, then the
// label, in 12 px medium. `tooltip` is its tooltip.
//
//     KitSmallButton { text: qsTr("Open"); iconName: "doc.text"; onClicked: card.open() }
KitButton {
    id: control

    property string iconName: ""
    property color tint: Theme.textPrimary

    implicitWidth: leftPadding + rightPadding + contentItem.implicitWidth
    implicitHeight: 24
    leftPadding: 9
    rightPadding: 9
    topPadding: 3
    bottomPadding: 3
    font.pixelSize: 12
    font.weight: Font.Medium

    contentItem: Row {
        spacing: 5
        opacity: control.enabled ? 1 : 0.4

        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: control.iconName !== ""
            name: control.iconName
            size: 12
            weight: Font.Medium
            color: control.tint
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            textFormat: Text.PlainText
            font: control.font
            color: control.tint
        }
    }

    background: Rectangle {
        radius: 6
        color: control.down ? Theme.selectionBackground
                            : control.hovered && control.enabled ? Theme.controlBackground : Theme.cardFill
        border.width: 1
        border.color: Theme.dark ? Qt.rgba(1, 1, 1, 0.16) : Qt.rgba(0, 0, 0, 0.16)
        opacity: control.enabled ? 1 : 0.6
    }
}
