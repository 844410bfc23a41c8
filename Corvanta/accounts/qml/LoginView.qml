import Corvanta.Accounts
import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The sign-in screen: the branding panel on the left half, the sign-in card
// centred on the right half. It signs in through the auth store only and keeps
// nothing but the two field texts, which start empty every time it is shown.
Item {
    id: root

    // The AuthStore: isLoading, lastError, startLogin(email, password),
    // startPasskeySignIn(email). Its security key dialog is the root view's.
    required property AuthStore auth

    property string email: ""
    property string password: ""
    readonly property bool canSubmit: LoginForm.canSubmit(email, password, auth.isLoading)

    function submit() {
        if (canSubmit)
            auth.startLogin(email, password)
    }

    implicitWidth: 1280
    implicitHeight: 800

    // Ready to type the e-mail address as soon as the screen shows.
    Component.onCompleted: emailField.forceActiveFocus()

    RowLayout {
        anchors.fill: parent
        spacing: 0

        // ---- The branding panel --------------------------------------------
        Item {
            id: branding
            objectName: "login.branding"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            Layout.minimumWidth: 550
            clip: true

            BrandingBackdrop {
                anchors.fill: parent
            }

            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 48
                spacing: 0

                // The logo tile.
                Item {
                    Layout.preferredWidth: 105
                    Layout.preferredHeight: 95
                    Layout.bottomMargin: 48

                    // A soft shadow below the tile: black 25 %, blurred, 12 down.
                    BrandShadow {
                        anchors.fill: parent
                        radius: 12
                        offset: 16
                        layers: 6
                        step: 2
                        innerSpread: 0
                        strength: 0.035
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: 12
                        color: Theme.onAccent
                    }
                    Image {
                        anchors.centerIn: parent
                        width: 75
                        height: 75
                        sourceSize.width: 150
                        sourceSize.height: 150
                        source: "../images/corvanta-logo-dark.svg"
                        fillMode: Image.PreserveAspectFit
                        Accessible.role: Accessible.Graphic
                        Accessible.name: qsTr("Corvanta")
                    }
                }

                ColumnLayout {
                    Layout.maximumWidth: 480
                    Layout.fillWidth: true
                    spacing: 24

                    KitText {
                        Layout.fillWidth: true
                        text: qsTr("Your AI Legal Research Assistant")
                        font.pixelSize: Theme.fontDisplay
                        font.weight: Font.Bold
                        color: Theme.onAccent
                        wrapMode: Text.WordWrap
                        Accessible.role: Accessible.Heading
                    }
                    KitText {
                        Layout.fillWidth: true
                        text: qsTr("Get comprehensive legal opinions on Indian law with proper citations and case references in minutes, not hours.")
                        font.pixelSize: Theme.fontTitle3
                        color: Theme.onAccentSubtitle
                        wrapMode: Text.WordWrap
                        lineHeightMode: Text.FixedHeight
                        lineHeight: font.pixelSize * 1.22 + 4
                    }
                }

                Item {
                    Layout.fillHeight: true
                    Layout.minimumHeight: 24
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 20

                    KitText {
                        text: qsTr("Key Benefits").toUpperCase()
                        font.pixelSize: Theme.fontBody
                        font.weight: Font.DemiBold
                        font.letterSpacing: 1.5
                        color: Theme.onAccentCaption
                    }
                    GridLayout {
                        Layout.fillWidth: true
                        columns: 2
                        columnSpacing: 16
                        rowSpacing: 16

                        Repeater {
                            model: LoginForm.benefits
                            RowLayout {
                                id: benefit
                                required property loginBenefit modelData
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                Layout.minimumWidth: 10
                                Layout.alignment: Qt.AlignTop
                                spacing: 12

                                Rectangle {
                                    Layout.alignment: Qt.AlignTop
                                    implicitWidth: 36
                                    implicitHeight: 36
                                    radius: 8
                                    color: Theme.onAccentTile
                                    Icon {
                                        anchors.centerIn: parent
                                        name: benefit.modelData.icon
                                        size: 18
                                        color: Theme.onAccent
                                    }
                                }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    Layout.alignment: Qt.AlignTop
                                    spacing: 2
                                    KitText {
                                        Layout.fillWidth: true
                                        text: benefit.modelData.title
                                        font.pixelSize: Theme.fontBody
                                        font.weight: Font.DemiBold
                                        color: Theme.onAccent
                                    }
                                    KitText {
                                        Layout.fillWidth: true
                                        text: benefit.modelData.description
                                        font.pixelSize: Theme.fontFootnote
                                        color: Theme.onAccentDetail
                                        wrapMode: Text.WordWrap
                                    }
                                }
                            }
                        }
                    }
                }

                Item {
                    Layout.fillHeight: true
                    Layout.minimumHeight: 24
                }

                KitText {
                    text: qsTr("Trusted by legal professionals across India")
                    font.pixelSize: Theme.fontBody
                    color: Theme.onAccentCaption
                }
            }
        }

        // ---- The form panel -------------------------------------------------
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            Layout.minimumWidth: 550

            ColumnLayout {
                id: card
                anchors.centerIn: parent
                width: Math.min(420, parent.width - 64)
                spacing: 24

                // The back link.
                RowLayout {
                    Layout.fillWidth: true
                    Layout.bottomMargin: 4
                    KitLinkButton {
                        objectName: "login.backHome"
                        text: qsTr("← Back to home")
                        pixelSize: Theme.fontBody
                        onClicked: LinkOpener.openUrl(LoginForm.homeURL)
                    }
                    Item { Layout.fillWidth: true }
                }

                // The card.
                Item {
                    Layout.fillWidth: true
                    implicitHeight: cardColumn.implicitHeight

                    // Shadow: black 6 %, blurred 12, 4 down.
                    BrandShadow {
                        anchors.fill: parent
                        radius: 12
                        offset: 5
                        layers: 4
                        step: 1.5
                        innerSpread: 0
                        strength: 0.015
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: 12
                        color: Theme.signInCardFill
                        border.width: 1
                        border.color: Theme.separator
                    }

                    ColumnLayout {
                        id: cardColumn
                        anchors.left: parent.left
                        anchors.right: parent.right
                        spacing: 0

                        // Header.
                        ColumnLayout {
                            Layout.fillWidth: true
                            Layout.topMargin: 28
                            Layout.bottomMargin: 24
                            Layout.leftMargin: 28
                            Layout.rightMargin: 28
                            spacing: 6
                            KitText {
                                Layout.fillWidth: true
                                horizontalAlignment: Text.AlignHCenter
                                text: qsTr("Welcome to Corvanta")
                                font.pixelSize: Theme.fontTitle2
                                font.weight: Font.DemiBold
                                Accessible.role: Accessible.Heading
                            }
                            KitText {
                                Layout.fillWidth: true
                                horizontalAlignment: Text.AlignHCenter
                                wrapMode: Text.WordWrap
                                text: qsTr("Sign in to your account to continue")
                                font.pixelSize: Theme.fontBodyLarge
                                color: Theme.textSecondary
                            }
                        }

                        // Form.
                        ColumnLayout {
                            Layout.fillWidth: true
                            Layout.leftMargin: 28
                            Layout.rightMargin: 28
                            Layout.bottomMargin: 28
                            spacing: 20

                            // The error box.
                            KitInlineError {
                                objectName: "login.error"
                                Layout.fillWidth: true
                                visible: LoginForm.showsError(root.auth.lastError)
                                boxed: true
                                pixelSize: Theme.fontBody
                                text: root.auth.lastError
                            }

                            // Which server a sign-in goes to, when it is not the built-in one.
                            Rectangle {
                                objectName: "login.server"
                                Layout.fillWidth: true
                                visible: LoginForm.serverNotice !== ""
                                implicitHeight: serverRow.implicitHeight + 20
                                radius: 8
                                color: Theme.controlBackground
                                border.color: Theme.separator

                                RowLayout {
                                    id: serverRow
                                    anchors.fill: parent
                                    anchors.margins: 10
                                    spacing: 8
                                    Icon {
                                        Layout.alignment: Qt.AlignTop
                                        name: "info.circle"
                                        size: 14
                                        color: Theme.textSecondary
                                    }
                                    KitText {
                                        objectName: "login.serverText"
                                        Layout.fillWidth: true
                                        text: LoginForm.serverNotice
                                        font.pixelSize: Theme.fontCallout
                                        color: Theme.textSecondary
                                        wrapMode: Text.Wrap
                                    }
                                }
                            }

                            LabeledField {
                                label: qsTr("Email")
                                BrandTextField {
                                    id: emailField
                                    objectName: "login.email"
                                    Layout.fillWidth: true
                                    implicitHeight: 36
                                    font.pixelSize: Theme.fontBodyLarge
                                    placeholderText: qsTr("a@example.com")
                                    text: root.email
                                    onTextChanged: root.email = text
                                    inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                                    Accessible.name: qsTr("Email")
                                    onAccepted: root.submit()
                                }
                            }

                            LabeledField {
                                label: qsTr("Password")
                                BrandTextField {
                                    objectName: "login.password"
                                    Layout.fillWidth: true
                                    implicitHeight: 36
                                    font.pixelSize: Theme.fontBodyLarge
                                    text: root.password
                                    onTextChanged: root.password = text
                                    echoMode: TextInput.Password
                                    Accessible.name: qsTr("Password")
                                    onAccepted: root.submit()
                                }
                            }

                            // "Sign In".
                            KitPrimaryButton {
                                id: submitButton
                                objectName: "login.submit"
                                fullWidth: true
                                implicitHeight: 40
                                enabled: root.canSubmit
                                title: LoginForm.submitLabel(root.auth.isLoading)
                                busy: root.auth.isLoading
                                font.pixelSize: Theme.fontSubheadline
                                font.weight: Font.DemiBold
                                onClicked: root.submit()
                            }

                            // "Sign in with a passkey", while passkeys are enabled.
                            PasskeySignInButton {
                                Layout.fillWidth: true
                                implicitHeight: 40
                                auth: root.auth
                                email: root.email
                            }

                            // The web link.
                            KitLinkButton {
                                objectName: "login.webRecovery"
                                Layout.fillWidth: true
                                text: LoginForm.webLinkText
                                pixelSize: Theme.fontFootnote
                                centred: true
                                onClicked: LinkOpener.openUrl(LoginForm.loginURL)
                            }
                        }
                    }
                }

                KitText {
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    text: qsTr("By clicking continue, you agree to our Terms of Service and Privacy Policy.")
                    font.pixelSize: Theme.fontFootnote
                    color: Theme.textTertiary
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                }
            }
        }
    }

    // A label above its field.
    component LabeledField: ColumnLayout {
        id: labeledField
        property string label
        default property alias content: holder.data
        Layout.fillWidth: true
        spacing: 8
        KitText {
            text: labeledField.label
            font.pixelSize: Theme.fontBody
            font.weight: Font.Medium
            Accessible.ignored: true
        }
        ColumnLayout {
            id: holder
            Layout.fillWidth: true
            spacing: 0
        }
    }
}
