import Corvanta.Accounts
import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// "Sign in with a passkey" for the sign-in card: a bordered button the full
// width of the form, disabled while a sign-in runs. It signs in with the e-mail
// typed so far (none when the field is empty; the password is not used). It
// exists only while passkeys are enabled: place it with
//
//     PasskeySignInButton {
//         auth: app.auth
//         email: emailField.text
//     }
Button {
    id: control

    property AuthStore auth
    property string email

    objectName: "login.passkey"
    visible: auth !== null && auth.passkeysEnabled()
    enabled: auth !== null && !auth.isLoading
    text: qsTr("Sign in with a passkey")
    Layout.fillWidth: true
    width: parent ? parent.width : implicitWidth
    implicitWidth: leftPadding + rightPadding + contentItem.implicitWidth
    implicitHeight: topPadding + bottomPadding + contentItem.implicitHeight
    leftPadding: 16
    rightPadding: 16
    topPadding: 11
    bottomPadding: 11
    font.pixelSize: 14
    font.weight: Font.Medium
    Accessible.name: text

    onClicked: auth.startPasskeySignIn(email)

    // The label row, centred in whatever width the button gets.
    contentItem: Item {
        implicitWidth: children[0].implicitWidth
        implicitHeight: children[0].implicitHeight

        Row {
            anchors.centerIn: parent
            spacing: 8

            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "person.badge.key.fill"
                size: 15
                color: Theme.textPrimary
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: control.text
                textFormat: Text.PlainText
                font: control.font
                color: Theme.textPrimary
            }
        }
    }

    background: Rectangle {
        radius: 8
        opacity: control.enabled ? 1 : 0.45
        color: control.down ? Qt.darker(Theme.controlBackground, 1.08)
                            : control.hovered ? Qt.darker(Theme.controlBackground, 1.03) : Theme.controlBackground
        border.width: control.visualFocus ? 2 : 1
        border.color: control.visualFocus ? Theme.accent : Theme.separator
    }
}
