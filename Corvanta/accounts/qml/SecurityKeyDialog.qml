import Corvanta.Accounts
import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The app's own security key dialog: shown while a passkey ceremony waits for
// the key. It asks for the key's PIN when the key has one, then asks for a
// touch; "Cancel" cancels the request on the key. Place one on every screen that
// starts a passkey ceremony:
//
//     SecurityKeyDialog { prompt: auth.passkeyPrompt }
BrandSheet {
    id: dialog

    property PasskeyPrompt prompt
    readonly property bool askingForPin: prompt !== null && prompt.stage === PasskeyPrompt.Pin

    fill: Theme.controlBackground
    closePolicy: Popup.NoAutoClose
    padding: 24
    width: 360
    z: 10  // above a sheet that started the ceremony
    visible: prompt !== null && prompt.active

    // A masked field is emptied with clear(): setting its text tells a screen
    // reader the text it replaces.
    onAskingForPinChanged: {
        pinField.clear()
        if (askingForPin)
            pinField.forceActiveFocus()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 14

        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: "person.badge.key.fill"
            size: 36
            color: Theme.accent
        }

        KitText {
            Layout.alignment: Qt.AlignHCenter
            text: dialog.prompt ? dialog.prompt.title : ""
            font.pixelSize: Theme.fontHeadline
            font.weight: Font.DemiBold
            Accessible.role: Accessible.Heading
        }

        KitText {
            objectName: "passkey.prompt.message"
            Layout.fillWidth: true
            text: dialog.prompt ? dialog.prompt.message : ""
            color: Theme.textSecondary
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }

        TextField {
            id: pinField
            objectName: "passkey.prompt.pin"
            Layout.fillWidth: true
            visible: dialog.askingForPin
            echoMode: TextInput.Password
            placeholderText: qsTr("PIN")
            font.pixelSize: Theme.fontBodyLarge
            Accessible.name: qsTr("Security key PIN")
            onAccepted: submit()

            function submit() {
                if (text !== "") {
                    const pin = text
                    clear()
                    dialog.prompt.submitPin(pin)
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 4
            spacing: 10

            Item { Layout.fillWidth: true }

            KitSecondaryButton {
                objectName: "passkey.prompt.cancel"
                title: qsTr("Cancel")
                onClicked: dialog.prompt.cancel()
            }

            KitPrimaryButton {
                objectName: "passkey.prompt.continue"
                visible: dialog.askingForPin
                title: qsTr("Continue")
                enabled: pinField.text !== ""
                onClicked: pinField.submit()
            }
        }
    }
}
