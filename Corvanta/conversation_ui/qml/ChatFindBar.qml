import Corvanta.ConversationUi
import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The find bar over the open conversation (Edit → "Find…", Ctrl+F): the field,
// "3 of 17", previous and next, and close. Return or F3 goes to the next
// match, Shift with either to the previous one; Escape closes (closeRequested).
//
//     ChatFindBar { finder: theFinder; onCloseRequested: … }
Rectangle {
    id: bar

    required property ConversationFinder finder
    readonly property alias text: field.text

    signal closeRequested

    function focusField() {
        field.forceActiveFocus(Qt.ShortcutFocusReason)
        field.selectAll()
    }
    function clear() {
        field.text = ""
    }

    objectName: "chat.findBar"
    implicitWidth: 420
    implicitHeight: 44
    radius: 10
    color: Theme.surface
    border.width: 1
    border.color: Theme.separator
    Accessible.role: Accessible.ToolBar
    Accessible.name: qsTr("Find in conversation")

    BrandShadow {
        z: -1
        anchors.fill: parent
        radius: bar.radius
        offset: 2
        strength: 0.05
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 6
        spacing: 4

        BrandTextField {
            id: field
            objectName: "chat.find.field"
            Layout.fillWidth: true
            implicitHeight: 30
            placeholderText: qsTr("Find in conversation")
            Accessible.name: qsTr("Find in conversation")
            Accessible.description: bar.finder.statusText
            onTextChanged: bar.finder.query = text
            Keys.onPressed: event => {
                if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_F3) {
                    if (event.modifiers & Qt.ShiftModifier)
                        bar.finder.previous()
                    else
                        bar.finder.next()
                    event.accepted = true
                } else if (event.key === Qt.Key_Escape) {
                    bar.closeRequested()
                    event.accepted = true
                }
            }
        }
        KitText {
            objectName: "chat.find.status"
            Layout.minimumWidth: 64
            horizontalAlignment: Text.AlignHCenter
            text: bar.finder.statusText
            font.pixelSize: 12
            color: bar.finder.count === 0 && field.text !== "" ? Theme.danger : Theme.textSecondary
        }
        KitIconButton {
            objectName: "chat.find.previous"
            iconName: "chevron.up"
            enabled: bar.finder.count > 0
            focusPolicy: Qt.StrongFocus
            tooltip: qsTr("Previous match (Shift+F3)")
            accessibleName: qsTr("Previous match")
            onClicked: bar.finder.previous()
        }
        KitIconButton {
            objectName: "chat.find.next"
            iconName: "chevron.down"
            enabled: bar.finder.count > 0
            focusPolicy: Qt.StrongFocus
            tooltip: qsTr("Next match (F3)")
            accessibleName: qsTr("Next match")
            onClicked: bar.finder.next()
        }
        KitIconButton {
            objectName: "chat.find.close"
            iconName: "xmark"
            focusPolicy: Qt.StrongFocus
            tooltip: qsTr("Close (Escape)")
            accessibleName: qsTr("Close find")
            onClicked: bar.closeRequested()
        }
    }
}
