import Corvanta.Accounts
import Corvanta.AppShell
import Corvanta.Kit
import QtQuick
import QtQuick.Layouts

// The main window's content: the main shell while a user is signed in, else the
// sign-in screen, over the brand canvas pattern. It runs the start-up sequence
// once when it comes on screen, presents the passkey enrolment sheet when the
// nudge asks for it, and shows the security key dialog of either face's passkey
// ceremonies.
Item {
    id: root

    readonly property bool signedIn: AppState.auth.isAuthenticated
    // The main shell's open screen, under its header, while a user is signed in.
    readonly property Item screenArea: (content.item as MainShellView)?.screenArea ?? null

    RootController {
        id: controller
        app: AppState
    }

    BrandCanvasPattern {
        anchors.fill: parent
    }

    // The notices above either face, which they push down: never over its
    // announcement or its toolbar.
    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // A settings file that could not be read was left alone: say which.
        ErrorBanner {
            objectName: "root.settingsNotice"
            message: AppState.settingsNotice
            onDismiss: AppState.dismissSettingsNotice()
        }

        // A sign-in whose session the keychain would not keep: said once, until dismissed.
        ErrorBanner {
            objectName: "root.sessionNotice"
            title: qsTr("Couldn't keep your session in the keyring")
            message: root.signedIn ? AppState.auth.sessionNotice : ""
            onDismiss: AppState.auth.dismissSessionNotice()
        }

        Loader {
            id: content
            objectName: "root.content"
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: root.signedIn ? shell : login
        }
    }

    Component {
        id: shell
        MainShellView {}
    }

    Component {
        id: login
        LoginView {
            auth: AppState.auth
        }
    }

    // Each presentation starts afresh; either outcome resolves the prompt.
    PasskeyEnrollmentSheet {
        id: passkeyEnrollment
        objectName: "passkey.enrollmentSheet"
        auth: AppState.auth
        onFinish: registered => controller.passkeyNudge.finishEnrollment(registered)
        onClosed: controller.passkeyNudge.showEnrollment = false
    }

    Connections {
        target: controller.passkeyNudge
        function onShowEnrollmentChanged() {
            if (controller.passkeyNudge.showEnrollment)
                passkeyEnrollment.open()
        }
    }

    SecurityKeyDialog {
        prompt: AppState.auth.passkeyPrompt
    }

    Component.onCompleted: {
        AppCommands.contentShown()
        controller.start()
    }
}
