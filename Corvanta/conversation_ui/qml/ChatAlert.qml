import Corvanta.ConversationUi
import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Controls

// A modal alert over the window: a title, the message verbatim and "OK".
// It shows while `message` is not empty; however it is dismissed ("OK",
// Escape), it emits `dismissed()` and the owner clears its message.
//
//     ChatAlert { title: qsTr("Chat error"); message: store.lastError; onDismissed: store.clearLastError() }
BrandSheet {
    id: alert

    property string title
    property string message

    signal dismissed

    parent: Overlay.overlay
    width: Math.min(380, parent ? parent.width - 48 : 380)
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 20

    onMessageChanged: message !== "" ? open() : close()
    Component.onCompleted: if (message !== "") open()
    onClosed: if (message !== "") dismissed()

    contentItem: Column {
        spacing: 10
        Accessible.role: Accessible.AlertMessage
        Accessible.name: alert.title

        KitText {
            objectName: alert.objectName !== "" ? alert.objectName + ".title" : ""
            width: parent.width
            text: alert.title
            font.pixelSize: 14
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
        }
        KitText {
            objectName: alert.objectName !== "" ? alert.objectName + ".message" : ""
            width: parent.width
            text: alert.message
            color: Theme.textSecondary
            wrapMode: Text.Wrap
        }
        // The button at the trailing edge, 6 below the message.
        Row {
            width: parent.width
            topPadding: 6
            layoutDirection: Qt.RightToLeft

            BrandPrimaryButton {
                objectName: alert.objectName !== "" ? alert.objectName + ".ok" : ""
                title: qsTr("OK")
                focus: true
                onClicked: alert.close()
                Keys.onReturnPressed: alert.close()
                Keys.onEnterPressed: alert.close()
            }
        }
    }
}
