import Corvanta.AppShell
import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T

// "Delete Chat" asks first: the conversation's title, what deleting means,
// Delete Chat and Cancel. Made while a deletion awaits its answer.
Popup {
    id: dialog

    required property SidebarController controller

    objectName: "sidebar.deleteDialog"
    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: 300
    modal: true
    focus: true
    visible: true
    padding: 20
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: controller.cancelDelete()

    background: Rectangle {
        radius: 12
        color: Theme.controlBackground
        border.width: 1
        border.color: Theme.separator
    }

    contentItem: ColumnLayout {
        spacing: 12
        Accessible.role: Accessible.Dialog
        Accessible.name: dialog.controller.deleteTitle

        KitText {
            objectName: "sidebar.deleteTitle"
            Layout.fillWidth: true
            text: dialog.controller.deleteTitle
            font.pixelSize: 14
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        KitText {
            objectName: "sidebar.deleteMessage"
            Layout.fillWidth: true
            text: dialog.controller.deleteMessage
            font.pixelSize: 12
            color: Theme.textSecondary
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.topMargin: 4
            spacing: 8
            DialogButton {
                objectName: "sidebar.deleteConfirm"
                text: "Delete Chat"
                destructive: true
                onClicked: dialog.controller.confirmDelete()
            }
            DialogButton {
                objectName: "sidebar.deleteCancel"
                text: "Cancel"
                onClicked: dialog.controller.cancelDelete()
            }
        }
    }

    // A full-width dialog button with its label centred: filled red when
    // destructive, else bordered.
    component DialogButton: T.Button {
        id: dialogButton
        property bool destructive: false
        Layout.fillWidth: true
        implicitHeight: 30
        Accessible.role: Accessible.Button
        Accessible.name: text
        contentItem: Text {
            text: dialogButton.text
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: 13
            font.weight: Font.Medium
            color: dialogButton.destructive ? "white" : Theme.textPrimary
        }
        background: Rectangle {
            radius: 7
            color: dialogButton.destructive ? (dialogButton.down ? Qt.darker(Theme.danger, 1.15) : Theme.danger)
                                            : dialogButton.down ? Theme.selectionBackground : Theme.controlBackground
            border.width: dialogButton.destructive ? 0 : 1
            border.color: Theme.separator
        }
    }
}
