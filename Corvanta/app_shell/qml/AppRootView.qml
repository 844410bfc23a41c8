import Corvanta.Accounts
import Corvanta.AppShell
import Corvanta.Kit
import QtQuick

// The main window's content: the main shell while a user is signed in, else the
// sign-in screen, over the brand canvas pattern. It runs the start-up sequence
// once when it comes on screen.
Item {
    id: root

    readonly property bool signedIn: AppState.auth.isAuthenticated

    RootController {
        id: controller
        app: AppState
    }

    BrandCanvasPattern {
        anchors.fill: parent
    }

    Loader {
        id: content
        objectName: "root.content"
        anchors.fill: parent
        sourceComponent: root.signedIn ? shell : login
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

    Component.onCompleted: {
        AppCommands.contentShown()
        controller.start()
    }
}
