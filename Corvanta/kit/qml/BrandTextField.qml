import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The single-line text field of every screen, in the rounded-border style: a
// thin separator border that becomes a 2 px ring while the field has focus,
// and a danger border while `invalid`. The size (font, padding, height) is the
// caller's; so is its Accessible.name, which is the `label` when it has one.
//
//     BrandTextField { implicitHeight: 34; placeholderText: qsTr("Title"); Accessible.name: qsTr("Title") }
//
// Any field may have a `label` above it and a `hint` below it (a validation
// note, which makes it `invalid`); both sit outside the rounded shape.
//
// A `formField` is a field of a form: it shows the form's `formText` and
// reports what is typed through `edited`; after each edit it shows what the
// form kept, which may be less than was typed (a GSTIN is cut to 15
// characters). It fills the width offered, and fields side by side in a row
// share it equally, however much is typed into each.
//
//     BrandTextField {
//         objectName: "profile.phone"
//         formField: true
//         label: qsTr("Phone")
//         formText: form.phone
//         onEdited: value => form.phone = value
//     }
TextField {
    id: field

    property bool invalid: hint !== ""
    // The ring's colour: the accent, or the brand colour of a screen drawn in it.
    property color ringColour: Theme.accentText
    // The fill: the control background, or a card's own control fill.
    property color fill: formField ? (Theme.dark ? Qt.rgba(1, 1, 1, 0.05) : "white") : Theme.controlBackground

    property string label: ""
    property string hint: ""
    property bool formField: false
    property string formText: ""
    readonly property alias labelText: labelText

    signal edited(string value)

    font.pixelSize: 13
    leftPadding: formField ? 8 : 10
    rightPadding: formField ? 8 : 10
    // The label and the hint sit outside the rounded shape, in the insets.
    topInset: label !== "" ? labelText.implicitHeight + 4 : 0
    bottomInset: hint !== "" ? hintText.implicitHeight + 4 : 0
    topPadding: 6 + topInset
    bottomPadding: 6 + bottomInset
    color: Theme.textPrimary
    placeholderTextColor: Theme.textTertiary
    selectionColor: Theme.accent
    selectedTextColor: "white"
    selectByMouse: true
    text: formText
    Layout.fillWidth: formField
    Layout.preferredWidth: formField ? 1 : -1
    Accessible.name: label
    Accessible.description: hint

    onTextEdited: {
        edited(text)
        if (formField && text !== formText)
            text = Qt.binding(() => field.formText)
    }

    background: Rectangle {
        radius: 7
        color: field.fill
        border.width: field.activeFocus ? 2 : 1
        border.color: field.invalid ? Theme.danger : field.activeFocus ? field.ringColour : Theme.separator
    }

    KitText {
        id: labelText
        visible: field.label !== ""
        text: field.label
        font.pixelSize: 11
        font.weight: Font.Medium
        color: Theme.textSecondary
        Accessible.ignored: true
    }
    KitText {
        id: hintText
        objectName: field.objectName === "" ? "" : field.objectName + ".hint"
        y: field.height - height
        visible: field.hint !== ""
        text: field.hint
        font.pixelSize: 11
        color: Theme.dangerText
    }
}
