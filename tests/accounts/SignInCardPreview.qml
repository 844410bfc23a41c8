import Corvanta.Accounts
import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The sign-in card's form with the passkey button in its place, between
// "Sign In" and the web link, for the screenshot and the button's tests.
Item {
    id: root

    required property AuthStore auth
    property alias email: emailField.text

    width: 640
    height: 640

    WindowBackground { anchors.fill: parent }

    BrandCard {
        anchors.centerIn: parent
        width: 420
        padding: 28

        ColumnLayout {
            width: 420 - 56
            spacing: 20

            KitText {
                Layout.alignment: Qt.AlignHCenter
                text: "Welcome to Corvanta"
                font.pixelSize: 20
                font.weight: Font.DemiBold
            }
            KitText {
                Layout.fillWidth: true
                visible: root.auth.lastError !== ""
                text: root.auth.lastError
                color: Theme.danger
                wrapMode: Text.WordWrap
            }
            TextField {
                id: emailField
                objectName: "login.email"
                Layout.fillWidth: true
                placeholderText: "a@example.com"
                font.pixelSize: 14
            }
            TextField {
                objectName: "login.password"
                Layout.fillWidth: true
                echoMode: TextInput.Password
                font.pixelSize: 14
            }
            BrandPrimaryButton {
                objectName: "login.submit"
                fullWidth: true
                title: "Sign In"
                topPadding: 11
                bottomPadding: 11
                font.pixelSize: 14
                enabled: false
            }
            PasskeySignInButton {
                auth: root.auth
                email: emailField.text
            }
            KitText {
                Layout.fillWidth: true
                text: "Need an account or lost your password? Continue on corvanta.app \u2192"
                font.pixelSize: 11
                color: Theme.textSecondary
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
            }
        }
    }

    SecurityKeyDialog { prompt: root.auth.passkeyPrompt }
}
