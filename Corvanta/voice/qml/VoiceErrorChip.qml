import Corvanta.Kit
import Corvanta.Voice
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The composer's content while a voice error is set: the kit's inline error
// with its symbol, as a button. A click dismisses it; it also clears itself after 5 seconds.
Button {
    id: chip

    required property VoiceService voice
    readonly property string message: voice.lastError

    function dismiss() {
        voice.clearLastError();
    }

    objectName: "chat.voice.error"
    padding: 0
    topPadding: 8
    bottomPadding: 8
    leftPadding: 4
    rightPadding: 4
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: message
    Accessible.description: voice.dismissHint
    onClicked: dismiss()

    Timer {
        interval: 5000
        running: chip.visible && chip.message !== ""
        onTriggered: chip.dismiss()
    }

    background: Rectangle {
        radius: 8
        color: chip.hovered ? Theme.dangerWash : "transparent"
        border.width: chip.visualFocus ? 2 : 0
        border.color: Theme.accentText
    }

    contentItem: RowLayout {
        spacing: 10

        KitInlineError {
            objectName: "chat.voice.error.text"
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            symbol: true
            pixelSize: Theme.fontBody
            text: chip.message
            // The chip, a button, already says it.
            Accessible.ignored: true
        }
        KitText {
            Layout.leftMargin: 8
            text: chip.voice.dismissHint
            font.pixelSize: Theme.fontFootnote
            color: Theme.textSecondary
        }
    }
}
