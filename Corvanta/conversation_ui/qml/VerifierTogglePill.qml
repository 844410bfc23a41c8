pragma ComponentBehavior: Bound

import Corvanta.ChatEngine
import Corvanta.ConversationUi
import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T

// How the agent answers: Accuracy (every artifact is fact-checked in a second
// pass) or Speed. The choice is the stored setting "chat.verifierEnabled"
// (Accuracy when absent); each time the pill comes on screen, and on each
// effective click, it is copied into the chat store's `verifierEnabled`.
// One accessible element and one Tab stop, "Response mode", valued "Accuracy"
// or "Speed": Space switches, Left chooses Accuracy and Right Speed.
//
//     VerifierTogglePill { chat: activeChatStore }
Item {
    id: root

    required property ActiveChatStore chat
    // The stored setting as last read.
    property bool accuracy: true

    function select(accuracy) {
        Composer.selectVerifier(accuracy, chat)
        root.accuracy = Composer.storedVerifier()
    }
    function appear() {
        root.accuracy = Composer.storedVerifier()
        Composer.mirrorVerifier(chat)
    }

    objectName: "chat.verifierToggle"
    implicitWidth: row.implicitWidth + 4
    implicitHeight: row.implicitHeight + 4
    Component.onCompleted: appear()
    onVisibleChanged: if (visible) appear()

    Accessible.role: Accessible.Button
    Accessible.name: qsTr("Response mode")
    Accessible.description: Composer.verifierValue(accuracy)
    Accessible.onPressAction: select(!accuracy)
    activeFocusOnTab: true
    Keys.onSpacePressed: select(!accuracy)
    Keys.onLeftPressed: select(true)
    Keys.onRightPressed: select(false)
    KitToolTip {
        text: Composer.verifierHelp(root.accuracy)
        shown: hover.hovered
    }

    HoverHandler {
        id: hover
    }

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Theme.controlBackground
        border.width: root.activeFocus ? 2 : 1
        border.color: root.activeFocus ? Theme.accentText : Theme.separator
    }

    Row {
        id: row
        x: 2
        y: 2
        spacing: 2

        Repeater {
            model: [
                { title: qsTr("Accuracy"), symbol: "checkmark.shield.fill", accuracy: true },
                { title: qsTr("Speed"), symbol: "bolt.fill", accuracy: false }
            ]

            T.AbstractButton {
                id: segment

                required property var modelData  // one of the two literals above, no C++ value
                readonly property bool selected: modelData.accuracy === root.accuracy
                readonly property string tone: modelData.accuracy ? "highlight" : "success"
                // The tone's text on its wash: readable in both appearances.
                readonly property color tint: Theme.toneColour(tone, Theme.dark)

                objectName: "chat.verifierToggle." + modelData.title.toLowerCase()
                implicitWidth: implicitContentWidth + leftPadding + rightPadding
                implicitHeight: implicitContentHeight + topPadding + bottomPadding
                leftPadding: 9
                rightPadding: 9
                topPadding: 4
                bottomPadding: 4
                focusPolicy: Qt.NoFocus
                Accessible.ignored: true
                onClicked: root.select(modelData.accuracy)

                background: Rectangle {
                    radius: height / 2
                    color: segment.selected ? Theme.toneWash(segment.tone, Theme.dark) : "transparent"
                }
                contentItem: Row {
                    spacing: 4

                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: segment.modelData.symbol
                        size: 10
                        weight: Font.DemiBold
                        color: segment.selected ? segment.tint : Theme.textSecondary
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: segment.modelData.title.toUpperCase()
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.fontCaption
                        font.weight: Font.Bold
                        color: segment.selected ? segment.tint : Theme.textSecondary
                    }
                }
            }
        }
    }
}
