import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// One labelled single-line field of a dashboard form: the label above a
// rounded field. `text` follows the form; `edited` reports what the user typed.
// Its width never follows its text: fields side by side in a row share it
// equally, however much is typed into each.
ColumnLayout {
    id: root

    property string label
    property string identifier: ""     // the field's objectName ("profile.firstName")
    property string text
    property string accessibleName: label
    property string hint: ""           // an inline note below the field (a validation hint)
    property bool monospaced: false
    property alias field: input

    signal edited(string text)

    spacing: 4
    Layout.fillWidth: true
    Layout.preferredWidth: 1

    KitText {
        id: labelText
        visible: root.label !== ""
        text: root.label
        font.pixelSize: 11
        font.weight: Font.Medium
        color: Theme.textSecondary
    }
    BrandTextField {
        id: input
        objectName: root.identifier
        Layout.fillWidth: true
        text: root.text
        invalid: root.hint !== ""
        fill: Theme.dark ? Qt.rgba(1, 1, 1, 0.05) : "white"
        font.family: root.monospaced ? "DejaVu Sans Mono" : labelText.font.family
        leftPadding: 8
        rightPadding: 8
        topPadding: 6
        bottomPadding: 6
        Accessible.name: root.accessibleName
        Accessible.description: root.hint
        onTextEdited: {
            root.edited(text)
            // The form may keep another text than the one typed (a GSTIN is cut
            // to 15 characters): show what it keeps.
            if (text !== root.text)
                text = Qt.binding(() => root.text)
        }
    }
    KitText {
        objectName: root.identifier === "" ? "" : root.identifier + ".hint"
        visible: root.hint !== ""
        text: root.hint
        font.pixelSize: 11
        color: Theme.danger
    }
}
