import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T

// A small modal alert over the window, in two forms.
//
// A question (the default): the heading and the message centred, and the
// answers (KitAlertButton) stacked at full width below them. Escape or a click
// outside closes it (the owner decides what that means through `onClosed`).
//
//     KitAlert {
//         heading: controller.deleteTitle
//         message: controller.deleteMessage
//         onClosed: controller.cancelDelete()
//         KitAlertButton { text: qsTr("Delete Chat"); destructive: true; onClicked: controller.confirmDelete() }
//         KitAlertButton { text: qsTr("Cancel"); onClicked: controller.cancelDelete() }
//     }
//
// (It opens on Cancel: Enter never presses a destructive answer unless it has
// the focus.)
//
// A `notice`: the heading and the message as they stand, and "OK" at the
// trailing edge. It shows while `message` is not empty; however it is dismissed
// ("OK", Escape) it emits `dismissed()`, and the owner clears its message.
//
//     KitAlert { notice: true; heading: qsTr("Chat error"); message: store.lastError; onDismissed: store.clearLastError() }
//
// The texts and "OK" are named "<objectName>.title", ".message" and ".ok";
// `headingText` and `messageText` are there to be named otherwise.
//
// The alert opens with the focus on its default answer, which Enter (Return or
// the keypad's) presses: a notice's "OK", else the answer named by
// `defaultButton`, else the first answer that is not `destructive` (what can't
// be undone is never the default). Tab moves among the answers, and Enter
// presses the focused one.
BrandSheet {
    id: alert

    property string heading
    property string message
    property bool notice: false
    readonly property alias headingText: headingText
    readonly property alias messageText: messageText
    default property alias answers: answerColumn.data
    // The answer Enter presses; none: the first answer that is not destructive.
    property T.AbstractButton defaultButton: null
    // The answer the alert opens on, and that Enter presses: a notice's "OK",
    // else `defaultButton`, else the first answer (what follows the notice's
    // row of "OK" and can be toggled: a button) that is not destructive.
    function enterButton() {
        if (notice)
            return okButton
        if (defaultButton)
            return defaultButton
        for (let i = 0; i < answerColumn.children.length; ++i) {
            const answer = answerColumn.children[i]
            const alertButton = answer as KitAlertButton
            if (typeof answer.toggle === "function" && !(alertButton && alertButton.destructive))
                return answer
        }
        return null
    }
    function pressEnterButton(event: KeyEvent) {
        const button = alert.enterButton()
        event.accepted = button !== null && button.enabled && button.visible
        if (event.accepted)
            button.clicked()
    }

    signal dismissed

    parent: T.Overlay.overlay
    width: notice ? Math.min(380, parent ? parent.width - 48 : 380) : 300
    fill: notice ? Theme.surface : Theme.controlBackground
    focus: true
    padding: 20
    closePolicy: notice ? Popup.CloseOnEscape : Popup.CloseOnEscape | Popup.CloseOnPressOutside

    onMessageChanged: if (notice) message !== "" ? open() : close()
    Component.onCompleted: if (notice && message !== "") open()
    onClosed: if (notice && message !== "") dismissed()
    onOpened: {
        const button = enterButton()
        if (button)
            button.forceActiveFocus(Qt.PopupFocusReason)
    }

    contentItem: ColumnLayout {
        spacing: alert.notice ? 10 : 12
        Accessible.role: alert.notice ? Accessible.AlertMessage : Accessible.Dialog
        Accessible.name: alert.heading
        // What has the focus and does not take Enter itself lets it through.
        Keys.onReturnPressed: event => alert.pressEnterButton(event)
        Keys.onEnterPressed: event => alert.pressEnterButton(event)

        KitText {
            id: headingText
            objectName: alert.objectName !== "" ? alert.objectName + ".title" : ""
            Layout.fillWidth: true
            text: alert.heading
            font.pixelSize: 14
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
            horizontalAlignment: alert.notice ? Text.AlignLeft : Text.AlignHCenter
        }
        KitText {
            id: messageText
            objectName: alert.objectName !== "" ? alert.objectName + ".message" : ""
            Layout.fillWidth: true
            text: alert.message
            font.pixelSize: alert.notice ? 13 : 12
            color: Theme.textSecondary
            wrapMode: Text.Wrap
            horizontalAlignment: alert.notice ? Text.AlignLeft : Text.AlignHCenter
        }
        ColumnLayout {
            id: answerColumn
            Layout.fillWidth: true
            Layout.topMargin: alert.notice ? 6 : 4
            spacing: 8

            // A notice's "OK", at the trailing edge.
            Row {
                Layout.fillWidth: true
                visible: alert.notice
                layoutDirection: Qt.RightToLeft

                KitPrimaryButton {
                    id: okButton
                    objectName: alert.objectName !== "" ? alert.objectName + ".ok" : ""
                    title: qsTr("OK")
                    focus: alert.notice
                    onClicked: alert.close()
                }
            }
        }
    }
}
