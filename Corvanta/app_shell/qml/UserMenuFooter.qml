import Corvanta.AppShell
import Corvanta.Kit
import QtQuick
import QtQuick.Templates as T

// The signed-in user's card at the bottom of the sidebar: initials, name and,
// with a subscription, the token line. A click opens the settings window.
Item {
    id: root

    readonly property var user: AppState.auth.currentUser
    readonly property string displayName: Shell.displayName(user ? user.resolvedDisplayName : undefined)
    readonly property string tokenLine: Shell.tokenLine(AppState.usage.hasSubscription, AppState.usage.totalRemaining,
                                                        AppState.usage.daysUntilReset)

    readonly property string tip: qsTr("Open Settings (%1)").arg(Shell.shortcutText("Ctrl+,"))

    // The widest the footer may be (the sidebar's width).
    property real maxWidth: 264
    // A long name or line is cut to one line within the sidebar.
    readonly property real lineWidth: Math.max(40, maxWidth - 24 - 20 - 30)

    objectName: "sidebar.user_menu"
    implicitWidth: card.implicitWidth + 24
    implicitHeight: card.implicitHeight + 20

    T.AbstractButton {
        id: card
        x: 12
        y: 10
        leftPadding: 10
        rightPadding: 10
        topPadding: 6
        bottomPadding: 6
        implicitWidth: leftPadding + rightPadding + implicitContentWidth
        implicitHeight: topPadding + bottomPadding + implicitContentHeight
        hoverEnabled: true
        Accessible.role: Accessible.Button
        Accessible.name: root.tokenLine === "" ? root.displayName : root.displayName + ", " + root.tokenLine
        Accessible.description: root.tip
        onClicked: AppCommands.openSettings()

        // Made when the card is first hovered.
        KitToolTip {
            shown: card.hovered
            text: root.tip
        }

        background: Rectangle {
            radius: 14
            color: Qt.rgba(Theme.controlBackground.r, Theme.controlBackground.g, Theme.controlBackground.b, 0.82)
            border.width: 1
            border.color: Theme.separator
        }

        contentItem: Row {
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
                    font.pixelSize: 9
                    font.weight: Font.Bold
                    color: "white"
                }
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                KitText {
                    objectName: "sidebar.user_menu.name"
                    width: Math.min(implicitWidth, root.lineWidth)
                    text: root.displayName
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                KitText {
                    objectName: "sidebar.user_menu.tokens"
                    visible: root.tokenLine !== ""
                    width: Math.min(implicitWidth, root.lineWidth)
                    text: root.tokenLine
                    font.pixelSize: 10
                    color: Theme.textTertiary
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
        }
    }
}
