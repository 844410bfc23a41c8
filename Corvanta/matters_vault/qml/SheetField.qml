import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic

// A single-line text field of a sheet, at the large control size.
TextField {
    id: field
    implicitHeight: 34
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
        color: Theme.controlBackground
        border.width: field.activeFocus ? 2 : 1
        border.color: field.activeFocus ? Theme.accent : Theme.separator
    }
}
