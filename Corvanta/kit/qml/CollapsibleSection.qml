import Corvanta.Kit
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T

// A section that opens and closes under its title: a chevron and the title in
// small capitals; the content shows below while `expanded` is true. Space or
// Return on the focused title toggles it.
//
//     CollapsibleSection {
//         title: "ADDRESS"
//         expanded: false
//         BrandTextField { formField: true; ... }
//     }
ColumnLayout {
    id: root

    property string title
    property bool expanded: true
    // Space between the title and the content, and between the content's items.
    property real contentTopPadding: 8
    property real contentSpacing: 12
    default property alias content: body.data

    spacing: 0
    Layout.fillWidth: true

    T.AbstractButton {
        id: header
        objectName: root.objectName === "" ? "" : root.objectName + ".toggle"
        Layout.fillWidth: true
        implicitHeight: row.implicitHeight + 4
        focusPolicy: Qt.StrongFocus
        Accessible.role: Accessible.Button
        Accessible.name: root.title
        Accessible.description: root.expanded ? qsTr("Expanded") : qsTr("Collapsed")
        onClicked: root.expanded = !root.expanded

        contentItem: Item {}
        background: Rectangle {
            radius: 4
            color: "transparent"
            border.width: header.visualFocus ? 1 : 0
            border.color: Theme.accentText
        }
        Row {
            id: row
            y: 2
            spacing: 6
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: root.expanded ? "chevron.down" : "chevron.right"
                size: 10
                weight: Font.DemiBold
                color: Theme.textSecondary
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root.title
                textFormat: Text.PlainText
                font.pixelSize: 11
                font.weight: Font.Bold
                font.letterSpacing: 1
                color: Theme.textSecondary
            }
        }
    }

    ColumnLayout {
        id: body
        visible: root.expanded
        Layout.fillWidth: true
        Layout.topMargin: root.contentTopPadding
        spacing: root.contentSpacing
    }
}
