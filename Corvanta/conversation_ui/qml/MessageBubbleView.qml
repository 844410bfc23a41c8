pragma ComponentBehavior: Bound

import Corvanta.ChatEngine
import Corvanta.ConversationUi
import Corvanta.Kit
import Corvanta.Voice
import QtQml.Models
import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T

// One message of the conversation. The user's own message is a bubble at the
// right (or, for answers loaded with the history, the answers' summary); every
// other message is the assistant's avatar beside a card of, in order: thinking,
// tool calls, live progress, the answer as markdown ("…" while an empty answer
// streams), generated documents, verification, delegated runs, shared files,
// the clarifying questions (the wizard, or the summary for questions from the
// history), then a footer with the time, read-aloud and the Helpful / Not
// helpful rating. A block is there only while it has something to show.
//
//     MessageBubbleView {
//         message: model.message   // a ChatMessage
//         chat: activeChatStore    // rating and clarifying answers
//         voice: voiceService      // read-aloud; the button hides without it
//     }
Item {
    id: root

    property chatMessage message
    required property ActiveChatStore chat
    property VoiceService voice
    property var presentedArtifact: null  // an artifactRef or null; a value type cannot be null in Qt 6.4

    readonly property real maxColumnWidth: 900
    readonly property color textBackground: Theme.textBackground
    readonly property alias bubble: bubble

    // Find in the conversation: the text to mark, and the current match's
    // block (-1 the user's text, -2 none in this message) and place.
    property string findText: ""
    property int findCurrentBlock: -2
    property int findCurrentOffset: -1
    // Marks as bright as a highlighter in both appearances, with dark text on them.
    readonly property color findColor: Theme.findMark
    readonly property color findCurrentColor: Theme.findMarkCurrent
    property MarkdownView answerItem: null

    // Where the match at `offset` of block `block` (-1: the user's text)
    // starts, from the top: in a table, its row's top.
    function matchY(block: int, offset: int): real {
        if (block < 0 || !answerItem)
            return 0
        return answerItem.mapToItem(root, 0, answerItem.blocks.matchTop(block, offset)).y
    }

    implicitHeight: layout.implicitHeight

    // The developer switch that opens the first artifact without a click, once
    // the view is on screen.
    function openFirstArtifactIfAsked() {
        if (bubble.opensFirstArtifact(presentedArtifact !== null))
            presentedArtifact = bubble.artifacts[0]
    }
    Component.onCompleted: Qt.callLater(openFirstArtifactIfAsked)

    // The message's context menu ("Copy", "Copy as Markdown"): a right click,
    // or the Menu key or Shift+F10 while the message has the focus. Made when
    // opened, at the pointer or at the top of the message.
    property MessageContextMenu contextMenu: null
    function openContextMenu(x, y) {
        if (!contextMenu) {
            messageMenuComponent.active = true
            contextMenu = messageMenuComponent.object as MessageContextMenu
        }
        contextMenu.popup(root, x, y)
    }
    // Copy for the Edit menu and Ctrl+C while the message has the focus.
    function copy() {
        bubble.copy()
    }
    activeFocusOnTab: true
    Accessible.role: Accessible.ListItem
    Accessible.name: bubble.isUser ? qsTr("Your message, %1").arg(bubble.timeText)
                                   : qsTr("Corvanta's answer, %1").arg(bubble.timeText)
    // From the keyboard, at the top of the message's own bubble or card.
    function openContextMenuByKey() {
        openContextMenu(bubble.isUser ? Math.max(0, root.width - 220) : 56, 28)
    }
    Keys.onMenuPressed: openContextMenuByKey()
    Keys.onPressed: event => {
        if (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier)) {
            openContextMenuByKey()
            event.accepted = true
        } else if (event.matches(StandardKey.Copy)) {
            bubble.copy()
            event.accepted = true
        }
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: eventPoint => root.openContextMenu(eventPoint.position.x, eventPoint.position.y)
    }
    OptionalItem {
        id: messageMenuComponent
        active: false
        MessageContextMenu {
            parent: root
            bubble: root.messageBubble
        }
    }
    // The focus ring of a focused message.
    Rectangle {
        objectName: "chat.bubble.focusRing"
        z: 2
        anchors.fill: parent
        anchors.margins: -4
        visible: root.activeFocus
        radius: 14
        color: "transparent"
        border.width: 2
        border.color: Theme.accentText
    }

    // The message's decisions, for the parts made on demand.
    readonly property MessageBubble messageBubble: bubble
    MessageBubble {
        id: bubble
        message: root.message
    }

    // Only the layout of the message's role is made: a streamed answer never
    // lays its text out in a hidden user bubble. Optional parts are made only
    // while they show, by OptionalItems (Qt 6.4 makes no bound component
    // through a Loader, and a Repeater keeps a delegate model even when empty). The
    // columns on the way to the row's height are StackedColumns: the list reads
    // the row's true height as soon as the row is made.
    StackedColumn {
        id: layout
        width: root.width

        // --- The user's message ------------------------------------------------
        OptionalItem {
            active: bubble.isUser

            StackedColumn {
                id: userColumn
                objectName: "chat.bubble.user"
                width: Math.min(root.maxColumnWidth, Math.max(0, root.width - 72))
                x: root.width - width
                spacing: 6

                OptionalItem {
                    active: bubble.showsAnswersSummary

                    ClarifyingAnswersSummary {
                        width: userColumn.width
                        content: bubble.content
                    }
                }

                Item {
                    id: userBubble
                    objectName: "chat.bubble.userText"
                    visible: !bubble.showsAnswersSummary
                    anchors.right: parent.right
                    width: Math.min(userText.implicitWidth, userColumn.width - 28) + 28
                    height: userText.height + 20

                    // The shadow: black at 10 %, 2 px down.
                    BrandShadow {
                        anchors.fill: parent
                        radius: 10
                        offset: 2
                        innerSpread: 0
                        strength: 0.035
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: 10
                        color: Theme.accent
                    }
                    KitText {
                        id: userText
                        x: 14
                        y: 10
                        width: Math.min(implicitWidth, userColumn.width - 28)
                        // Marked while a find matches; the service's text escaped by the finder.
                        readonly property bool marked: bubble.contentContains(root.findText)
                        text: marked ? bubble.markedContent(root.findText,
                                                            root.findCurrentBlock === -1 ? root.findCurrentOffset : -1,
                                                            root.findColor, root.findCurrentColor)
                                     : bubble.content
                        textFormat: marked ? Text.RichText : Text.PlainText
                        Accessible.name: bubble.content
                        color: Theme.onAccent
                        wrapMode: Text.Wrap
                        lineHeightMode: Text.FixedHeight
                        lineHeight: Math.ceil(userMetrics.lineSpacing) + 3
                        FontMetrics {
                            id: userMetrics
                            font.pixelSize: Theme.fontBody
                        }
                    }
                }

                KitText {
                    objectName: "chat.bubble.time"
                    anchors.right: parent.right
                    text: bubble.timeText
                    font.pixelSize: Theme.fontCaption
                    color: Theme.textTertiary
                }
            }
        }

        // --- Every other message -----------------------------------------------
        OptionalItem {
            active: !bubble.isUser

            Item {
                width: root.width
                implicitHeight: Math.max(avatar.height, card.implicitHeight)

                Rectangle {
                    id: avatar
                    objectName: "chat.bubble.avatar"
                    width: 32
                    height: 32
                    radius: 16
                    color: Theme.accent
                    Accessible.role: Accessible.Graphic
                    Accessible.name: qsTr("Corvanta")

                    Icon {
                        anchors.centerIn: parent
                        name: "sparkle"
                        size: 14
                        weight: Font.DemiBold
                        color: Theme.onAccent
                    }
                }

                Item {
                    id: card
                    objectName: "chat.bubble.card"
                    x: avatar.width + 12
                    width: Math.min(root.maxColumnWidth, Math.max(0, root.width - x - 72))
                    implicitHeight: items.implicitHeight + 32
                    height: implicitHeight
                    Accessible.role: Accessible.Grouping
                    Accessible.name: qsTr("Corvanta's answer")

                    // The shadow: black at 6 %, 3 px down.
                    BrandShadow {
                        anchors.fill: parent
                        radius: 12
                        offset: 3
                        strength: Theme.dark ? 0.06 : 0.02
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: 12
                        color: root.textBackground
                        border.width: Theme.dark ? 1 : 0
                        border.color: Theme.separator
                    }

                    StackedColumn {
                        id: items
                        objectName: "chat.bubble.items"
                        x: 16
                        y: 16
                        width: card.width - 32
                        spacing: 12

                        OptionalItem {
                            active: bubble.showsThinking

                            ThinkingBlock {
                                objectName: "chat.bubble.thinking"
                                width: items.width
                                thoughts: bubble.thinking
                            }
                        }
                        BrandDivider {
                            objectName: "chat.bubble.dividerAfterThinking"
                            visible: bubble.showsDividerAfterThinking
                        }
                        OptionalItem {
                            active: bubble.showsToolCalls

                            ToolCallsBlock {
                                objectName: "chat.bubble.toolCalls"
                                width: items.width
                                calls: bubble.toolCalls
                            }
                        }
                        OptionalItem {
                            active: bubble.showsLiveProgress

                            LiveProgressLine {
                                objectName: "chat.bubble.progress"
                                width: items.width
                                text: bubble.liveProgress
                            }
                        }
                        BrandDivider {
                            objectName: "chat.bubble.dividerAboveAnswer"
                            visible: bubble.showsDividerAboveAnswer
                        }
                        MarkdownView {
                            id: answerView
                            objectName: "chat.bubble.answer"
                            width: items.width
                            blocks.findText: root.findText
                            blocks.findCurrentBlock: root.findCurrentBlock
                            blocks.findCurrentOffset: root.findCurrentOffset
                            blocks.findColor: root.findColor
                            blocks.findCurrentColor: root.findCurrentColor
                            // The bubble sets the text on the view's model.
                            Component.onCompleted: {
                                bubble.answerBlocks = answerView.blocks
                                root.answerItem = answerView
                            }
                        }
                        OptionalItem {
                            active: bubble.showsArtifacts

                            ArtifactStrip {
                                objectName: "chat.bubble.artifacts"
                                width: items.width
                                artifacts: bubble.artifacts
                                onOpen: artifact => root.presentedArtifact = artifact
                            }
                        }
                        OptionalItem {
                            active: bubble.showsVerification

                            VerificationCard {
                                objectName: "chat.bubble.verification"
                                width: items.width
                                run: bubble.verification
                            }
                        }
                        // The lists' Repeaters only while they have rows:
                        // each keeps a delegate model even when empty.
                        OptionalItem {
                            active: (bubble.delegateRuns as KeyedValueModel).count > 0

                            Repeater {
                                model: bubble.delegateRuns

                                // `run` from the row.
                                DelegateProgressCard {
                                    width: items.width
                                }
                            }
                        }
                        OptionalItem {
                            active: (bubble.sharedFiles as KeyedValueModel).count > 0

                            Repeater {
                                model: bubble.sharedFiles

                                // `file` from the row.
                                FileCard {
                                    width: items.width
                                }
                            }
                        }
                        Column {
                            objectName: "chat.bubble.clarifying"
                            visible: bubble.showsClarifying
                            width: items.width

                            OptionalItem {
                                active: bubble.showsClarifying && bubble.showsClarifyingSummary

                                ClarifyingQuestionsSummary {
                                    width: items.width
                                    bundle: bubble.clarifyingBundle
                                }
                            }
                            OptionalItem {
                                active: bubble.showsClarifying && !bubble.showsClarifyingSummary

                                ClarifyingQuestionsWizard {
                                    width: items.width
                                    bundle: bubble.clarifyingBundle
                                    turnID: bubble.turnID
                                    onSubmitted: responses => {
                                        if (bubble.hasTurnID)
                                            root.chat.answerClarifyingQuestions(bubble.turnID, responses)
                                    }
                                    onCancelled: {
                                        if (bubble.hasTurnID)
                                            root.chat.dismissClarifyingQuestions(bubble.turnID)
                                    }
                                }
                            }
                        }
                        BrandDivider {}

                        // The footer: time, read-aloud, rating. Its height is
                        // given, not left to the row's layout at the next polish.
                        Row {
                            id: footer
                            objectName: "chat.bubble.footer"
                            height: Math.max(timeText.implicitHeight,
                                             root.voice !== null || bubble.showsRatings ? 20 : 0)
                            spacing: 10

                            KitText {
                                id: timeText
                                objectName: "chat.bubble.time"
                                anchors.verticalCenter: parent.verticalCenter
                                text: bubble.timeText
                                font.pixelSize: Theme.fontCaption
                                color: Theme.textTertiary
                            }
                            FooterButton {
                                objectName: "chat.bubble.readAloud"
                                readonly property readAloudLook readAloud: bubble.readAloudLook(
                                    bubble.messageID, root.voice ? root.voice.speakingMessageID : null,
                                    root.voice ? root.voice.isSpeaking : false, Blocks.reduceMotion)
                                visible: root.voice !== null
                                look: readAloud.button
                                lookScale: readAloud.scale
                                lookOpacity: readAloud.opacity
                                pulsing: readAloud.pulsing
                                onClicked: {
                                    if (readAloud.active)
                                        root.voice.stopSpeaking()
                                    else
                                        root.voice.speak(bubble.content, bubble.messageID,
                                                         bubble.hasTurnID ? bubble.turnID : null, "en-IN")
                                }
                            }
                            FooterButton {
                                objectName: "chat.bubble.rateUp"
                                visible: bubble.showsRatings
                                look: bubble.ratingLook("up", bubble.rating)
                                onClicked: root.chat.rateAnswer(bubble.turnID, "up")
                            }
                            FooterButton {
                                objectName: "chat.bubble.rateDown"
                                visible: bubble.showsRatings
                                look: bubble.ratingLook("down", bubble.rating)
                                onClicked: root.chat.rateAnswer(bubble.turnID, "down")
                            }
                        }
                    }
                }
            }
        }
    }

    // The artifact viewer, made while an artifact is presented.
    OptionalItem {
        active: root.presentedArtifact !== null

        ArtifactPreviewSheet {
            id: sheet
            parent: root.Overlay.overlay
            Component.onCompleted: sheet.show(root.presentedArtifact)
            onClosed: root.presentedArtifact = null
        }
    }

    // A borderless footer button: a symbol, filled and semibold when selected,
    // in the highlight colour then, else in the secondary text colour. Its
    // focus ring and its pulse are made only while they show: a long
    // conversation has three of these a message.
    component FooterButton: T.AbstractButton {
        id: control

        property buttonLook look
        // The read-aloud button grows, dims while it waits, and pulses.
        property real lookScale: 1
        property real lookOpacity: 1
        property bool pulsing: false
        // The pulse's share of the symbol's opacity: 1 at rest, so a stopped
        // pulse leaves the symbol at its look's opacity.
        property real pulse: 1
        // Once it has pulsed the pulse stays made, to end its beat when stopped.
        property bool pulsed: false
        onPulsingChanged: if (pulsing) pulsed = true

        implicitWidth: 20
        implicitHeight: 20
        focusPolicy: Qt.TabFocus
        Accessible.role: Accessible.Button
        Accessible.name: look.accessibleName

        Icon {
            id: symbol
            anchors.centerIn: parent
            name: control.look.symbol
            size: 12
            weight: control.look.semibold ? Font.DemiBold : Font.Normal
            color: control.look.highlighted ? Theme.highlight : Theme.textSecondary
            scale: control.lookScale
            opacity: control.lookOpacity * control.pulse * (control.down ? 0.6 : 1)
        }
        OptionalItem {
            active: control.pulsed

            SequentialAnimation {
                running: control.pulsing
                loops: Animation.Infinite
                alwaysRunToEnd: true
                // Down to 0.35 of the look's opacity and back.
                NumberAnimation {
                    target: control
                    property: "pulse"
                    to: 0.35
                    duration: 500
                    easing.type: Easing.InOutQuad
                }
                NumberAnimation {
                    target: control
                    property: "pulse"
                    to: 1
                    duration: 500
                    easing.type: Easing.InOutQuad
                }
            }
        }
        // The focus ring, from the keyboard only.
        OptionalItem {
            active: control.visualFocus

            Rectangle {
                width: control.width
                height: control.height
                radius: 4
                color: "transparent"
                border.width: 2
                border.color: Theme.accentText
            }
        }
    }
}
