import Corvanta.Kit
import QtQuick
import QtQuick.Layouts

// One group of a settings form: an optional title above a rounded card that
// holds the rows (the content), laid out top to bottom.
//
//     FormSection {
//         title: "Account"
//         KitText { text: "…" }
//     }
ColumnLayout {
    id: root

    property string title: ""
    default property alias rows: rowColumn.data

    Layout.fillWidth: true
    spacing: 6

    KitText {
        visible: root.title !== ""
        leftPadding: 4
        text: root.title
        font.pixelSize: Theme.fontBody
        font.weight: Font.DemiBold
        color: Theme.textSecondary
        Accessible.role: Accessible.Heading
        Accessible.ignored: root.title === ""
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: rowColumn.implicitHeight + 24
        radius: 10
        color: Theme.formFill
        border.width: 1
        border.color: Theme.separator

        ColumnLayout {
            id: rowColumn
            x: 14
            y: 12
            width: parent.width - 28
            spacing: 10
        }
    }
}
