import Corvanta.Accounts
import Corvanta.AppShell
import Corvanta.Kit
import QtQuick

// The signed-in user's card at the bottom of the sidebar: initials, name and,
// with a subscription, the token line. A click opens the settings window.
Item {
    id: root

    readonly property signedInUser user: AppState.auth.currentUser
    readonly property string displayName: Shell.displayName(user.resolvedDisplayName === "" ? undefined
                                                                                             : user.resolvedDisplayName)
    readonly property string tokenLine: Shell.tokenLine(AppState.usage.hasSubscription, AppState.usage.totalRemaining,
                                                        AppState.usage.daysUntilReset)

    readonly property string tip: qsTr("Open Settings (%1)").arg(Shell.shortcutText("Ctrl+,"))

    // The widest the footer may be (the sidebar's width).
    property real maxWidth: 264
    // A long name or line is cut to one line within the sidebar.
    readonly property real lineWidth: Math.max(40, maxWidth - 24 - 20 - 30)

    objectName: "sidebar.user_menu"
    implicitWidth: card.width + 24
    implicitHeight: card.height + 20

    // The card: a plain rectangle that takes clicks, Space and Return (a
    // control would cost more to make than everything it shows). Its fill is
    // opaque: the conversations scroll under it.
    Rectangle {
        id: card

        function activate() {
            AppCommands.run(AppCommands.Settings)
        }

        x: 12
        y: 10
        width: content.implicitWidth + 20
        height: content.implicitHeight + 12
        radius: 14
        color: Theme.controlBackground
        border.width: 1
        border.color: Theme.separator
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: root.tokenLine === "" ? root.displayName : root.displayName + ", " + root.tokenLine
        Accessible.description: root.tip
        Accessible.focusable: true
        Accessible.onPressAction: activate()
        Keys.onPressed: event => {
            if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                event.accepted = true
                activate()
            }
        }

        MouseArea {
            id: mouse
            anchors.fill: parent
            hoverEnabled: true
            onClicked: card.activate()
        }

        // Made when the card is first hovered.
        KitToolTip {
            shown: mouse.containsMouse
            text: root.tip
        }

        Row {
            id: content
            x: 10
            y: 6
            spacing: 8

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 22
                height: 22
                radius: 11
                color: Theme.accent
                Text {
                    objectName: "sidebar.user_menu.initials"
                    anchors.centerIn: parent
                    text: Shell.initials(root.displayName)
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.fontCaption2
                    font.weight: Font.Bold
                    color: Theme.onAccent
                }
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                KitText {
                    objectName: "sidebar.user_menu.name"
                    width: Math.min(implicitWidth, root.lineWidth)
                    text: root.displayName
                    font.pixelSize: Theme.fontCallout
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                KitText {
                    objectName: "sidebar.user_menu.tokens"
                    visible: root.tokenLine !== ""
                    width: Math.min(implicitWidth, root.lineWidth)
                    text: root.tokenLine
                    font.pixelSize: Theme.fontCaption
                    // Text this small on the light glass reads at 4.5:1 only in the secondary shade.
                    color: Theme.dark ? Theme.textTertiary : Theme.textSecondary
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
        }
    }
}
