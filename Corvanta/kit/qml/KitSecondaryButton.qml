import Corvanta.Kit
import QtQuick
import QtQuick.Layouts

// The bordered button: the title (and an optional icon 6 px before it) in the
// accent colour, or the danger colour when `destructive`, or the primary text
// colour on the control background when `neutral`, on a light tint of that
// colour with a thin border.
// `iconAfter` puts the icon after the title. `fullWidth` stretches it to the width offered. Connect `onClicked` for the action.
KitButton {
    id: control

    property alias title: control.text
    property string iconName: ""
    property bool destructive: false
    property bool neutral: false
    property bool fullWidth: false
    property bool iconAfter: false
    readonly property color tint: destructive ? Theme.danger : neutral ? Theme.textPrimary : Theme.accent
    // The tone's text colour: readable on the tint in both appearances.
    readonly property color labelColour: destructive ? Theme.dangerText : neutral ? Theme.textPrimary : Theme.accentText

    width: fullWidth && parent ? parent.width : implicitWidth
    Layout.fillWidth: fullWidth
    implicitWidth: leftPadding + rightPadding + contentItem.implicitWidth
    implicitHeight: topPadding + bottomPadding + contentItem.implicitHeight
    leftPadding: 14
    rightPadding: 14
    topPadding: 7
    bottomPadding: 7
    font.pixelSize: 13
    font.weight: Font.Medium
    ringRadius: 7
    ringColour: Qt.rgba(labelColour.r, labelColour.g, labelColour.b, 0.8)
    Accessible.description: destructive ? qsTr("Destructive") : ""

    contentItem: Item {
        implicitWidth: label.implicitWidth
        implicitHeight: label.implicitHeight

        Row {
            id: label
            anchors.centerIn: parent
            spacing: 6
            layoutDirection: control.iconAfter ? Qt.RightToLeft : Qt.LeftToRight

            Icon {
                anchors.verticalCenter: parent.verticalCenter
                visible: control.iconName !== ""
                name: control.iconName
                size: 13
                weight: Font.DemiBold
                color: control.labelColour
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: control.text
                textFormat: Text.PlainText
                font: control.font
                color: control.labelColour
            }
        }
    }

    background: Rectangle {
        radius: 7
        opacity: control.enabled ? 1 : 0.45
        // Neutral: the control background, as a text field's; else a wash of the tone.
        color: control.neutral ? (control.down ? Qt.darker(Theme.controlBackground, 1.08)
                                               : control.hovered ? Qt.darker(Theme.controlBackground, 1.03)
                                                                 : Theme.controlBackground)
                               : Qt.rgba(control.tint.r, control.tint.g, control.tint.b,
                                         control.down ? 0.22 : control.hovered ? 0.15 : 0.10)
        border.width: 1
        border.color: control.neutral ? Theme.separator : Qt.rgba(control.tint.r, control.tint.g, control.tint.b, 0.3)
    }
}
