import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T

// A small modal question over the window: the heading and the message centred,
// and the answers (KitAlertButton) stacked at full width below them. Escape or
// a click outside closes it (the owner decides what that means through
// `onClosed`). `headingText` and `messageText` are there to be named.
//
//     KitAlert {
//         heading: controller.deleteTitle
//         message: controller.deleteMessage
//         onClosed: controller.cancelDelete()
//         KitAlertButton { text: qsTr("Delete Chat"); destructive: true; onClicked: controller.confirmDelete() }
//         KitAlertButton { text: qsTr("Cancel"); onClicked: controller.cancelDelete() }
//     }
BrandSheet {
    id: alert

    property string heading
    property string message
    readonly property alias headingText: headingText
    readonly property alias messageText: messageText
    default property alias answers: answerColumn.data

    parent: T.Overlay.overlay
    width: 300
    fill: Theme.controlBackground
    focus: true
    padding: 20
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    contentItem: ColumnLayout {
        spacing: 12
        Accessible.role: Accessible.Dialog
        Accessible.name: alert.heading

        KitText {
            id: headingText
            Layout.fillWidth: true
            text: alert.heading
            font.pixelSize: 14
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        KitText {
            id: messageText
            Layout.fillWidth: true
            text: alert.message
            font.pixelSize: 12
            color: Theme.textSecondary
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        ColumnLayout {
            id: answerColumn
            Layout.fillWidth: true
            Layout.topMargin: 4
            spacing: 8
        }
    }
}
