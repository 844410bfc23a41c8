pragma ComponentBehavior: Bound
import Corvanta.DashboardBilling
import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The recent conversations beside the profile: "New chat", the first five
// conversations (or all of them) and the button that shows more or fewer.
BrandCard {
    padding: 20
    shadow: false
    id: root

    required property DashboardFacts facts

    signal openChat(string sessionId)
    signal newChat

    spacing: 12

    RowLayout {
        Layout.fillWidth: true
        spacing: 6
        Icon {
            name: "clock"
            size: 15
            color: Theme.accent
        }
        KitText {
            Layout.fillWidth: true
            text: qsTr("Recent chats")
            font.pixelSize: Theme.fontBody
            font.weight: Font.DemiBold
        }
        KitPrimaryButton {
            objectName: "dashboard.newChat"
            title: qsTr("New chat")
            iconName: "plus"
            onClicked: root.newChat()
        }
    }

    KitText {
        text: qsTr("RECENT")
        font.pixelSize: Theme.fontCaption2
        font.weight: Font.Bold
        font.letterSpacing: 1
        color: Theme.textTertiary
    }

    // The conversation list could not load: say so, with why and Retry.
    KitInlineError {
        objectName: "dashboard.recentChats.loadFailed"
        Layout.fillWidth: true
        boxed: true
        heading: qsTr("Couldn't load your conversations.")
        text: root.facts.recentFailure
        pixelSize: Theme.fontFootnote
        KitSmallButton {
            objectName: "dashboard.recentChats.retry"
            text: qsTr("Retry")
            onClicked: root.facts.retryRecent()
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 0
        Repeater {
            model: root.facts.recentChats
            delegate: AbstractButton {
                id: row
                required property recentChat modelData
                objectName: "dashboard.recentChat." + modelData.id
                Layout.fillWidth: true
                hoverEnabled: true
                focusPolicy: Qt.StrongFocus
                leftPadding: 8
                rightPadding: 8
                topPadding: 6
                bottomPadding: 6
                Accessible.role: Accessible.Button
                Accessible.name: modelData.title + ", " + modelData.time
                onClicked: root.openChat(modelData.id)

                background: Rectangle {
                    radius: 6
                    color: row.hovered || row.visualFocus ? Theme.accentHover
                                                          : "transparent"
                    Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.OutQuad } }
                }
                contentItem: RowLayout {
                    spacing: 8
                    Icon {
                        name: "bubble.left"
                        size: 11
                        color: row.hovered ? Theme.accent : Theme.textSecondary
                    }
                    KitText {
                        Layout.fillWidth: true
                        text: row.modelData.title
                        font.pixelSize: Theme.fontCallout
                        font.weight: Font.Medium
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    KitText {
                        text: row.modelData.time
                        font.pixelSize: Theme.fontCaption
                        color: Theme.textTertiary
                    }
                }
            }
        }
    }

    KitLinkButton {
        objectName: "dashboard.recentChats.showMore"
        visible: root.facts.showMoreVisible
        text: root.facts.showMoreText
        iconName: root.facts.showMoreIcon
        iconAfter: true
        pixelSize: Theme.fontFootnote
        emphasis: true
        onClicked: root.facts.toggleShowAllRecent()
    }
}
