import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic

// The single-line text field of every screen, in the rounded-border style: a
// thin separator border that becomes a 2 px ring while the field has focus,
// and a danger border while `invalid`. The size (font, padding, height) is the
// caller's; so is its Accessible.name.
//
//     BrandTextField { implicitHeight: 34; placeholderText: qsTr("Title"); Accessible.name: qsTr("Title") }
TextField {
    id: field

    property bool invalid: false
    // The ring's colour: the accent, or the brand colour of a screen drawn in it.
    property color ringColour: Theme.accent
    // The fill: the control background, or a card's own control fill.
    property color fill: Theme.controlBackground

    font.pixelSize: 13
    leftPadding: 10
    rightPadding: 10
    color: Theme.textPrimary
    placeholderTextColor: Theme.textTertiary
    selectionColor: Theme.accent
    selectedTextColor: "white"
    selectByMouse: true

    background: Rectangle {
        radius: 7
        color: field.fill
        border.width: field.activeFocus ? 2 : 1
        border.color: field.invalid ? Theme.danger : field.activeFocus ? field.ringColour : Theme.separator
    }
}
