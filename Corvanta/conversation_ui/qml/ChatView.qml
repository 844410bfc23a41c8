pragma ComponentBehavior: Bound

import Corvanta.Assistance
import Corvanta.ChatEngine
import Corvanta.ConversationUi
import Corvanta.Kit
import Corvanta.Voice
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T

// The chat screen: the open conversation's messages from top to bottom, the
// composer below them and a "Scroll to latest" button while the list does not
// follow its end. The list follows the newest text until the reader scrolls
// towards the start (wheel, drag, scroll bar, Up, PageUp, Home), and again once
// they come back within 80 px of the end, press End or the button; it scrolls
// to the end whenever a message comes or goes (ChatScrollFollower).
// Sending takes the draft, clears it at once and hands the text, untrimmed, to
// the chat store; a send that fails gives its text back to an empty draft. The
// chat store's error shows as the "Chat error" alert, cleared when dismissed.
// A prompt that the side assistant hands over replaces the draft, as an edit
// that Undo takes back. In report mode the draft is filed as an issue report
// instead, with the banner above the composer; a report that fails gives its
// text back beside the draft (held by the store while no chat screen shows),
// and one that is filed leaves a short note where the banner was.
//
//     ChatView {
//         chat: appState.activeChat        // ActiveChatStore
//         eventBus: appState.eventBus      // isConnected
//         ovia: appState.ovia              // prompts and report mode (optional)
//         sessions: appState.sessionList   // the report's matter (with ovia)
//         voice: VoiceService              // read-aloud and dictation (optional)
//     }
Item {
    id: screen

    required property ActiveChatStore chat
    property EventBus eventBus
    property OviaStore ovia: null
    property SessionListStore sessions: null
    property VoiceService voice: null

    // The composer's draft and its focus: the screen's own, never stored.
    property string input: ""
    readonly property bool inputFocused: composer.inputFocused
    readonly property bool connected: eventBus ? eventBus.isConnected : false
    readonly property alias following: follower.following
    readonly property alias messageList: list
    // The window's layer for popups, which the alerts need before they are shown.
    readonly property Item overlayLayer: T.Overlay.overlay

    function submit() {
        const text = input
        input = ""
        if (ovia && ovia.reportMode)
            ovia.submitChatReport(text, chat, sessions)
        else
            chat.sendText(text)
    }
    function focusInput() {
        composer.focusInput()
    }

    // Find in the conversation (Edit → "Find…", Ctrl+F): the bar at the top,
    // its matches marked in the messages and the current one scrolled to.
    property bool findOpen: false
    readonly property alias finder: finder
    // The bar is made the first time find opens, and kept with its text.
    property bool findBarMade: false
    readonly property ChatFindBar findBar: findBarSlot.object as ChatFindBar
    function openFind() {
        findBarMade = true
        findOpen = true
        findBar.focusField()
        findBar.searchNow()
    }
    function closeFind() {
        findOpen = false
        findBar.cancelSearch()
        finder.query = ""
        focusInput()
    }
    // Scrolls the current match into view: its message, then its block
    // within a long answer (in a table, its row), a third of the way down
    // the list.
    function revealMatch() {
        const row = finder.currentRow
        if (row < 0)
            return
        // The reader looks at the match now, not at the end.
        follower.release()
        list.positionViewAtIndex(row, ListView.Contain)
        // The row's message view: an inline component's type does not cast.
        const item = list.itemAtIndex(row)
        const message = item && item.children.length > 0 ? item.children[0] as MessageBubbleView : null
        if (!message)
            return
        // Again while the list moves under it: rows let go or made at the new
        // place change the list's estimate of where its content starts. In
        // the find tests (long tables, many answers) the match showed once
        // the list had put its row in view in 34 of 38 reveals, and after one
        // move more in the other 4; two more moves are a spare, past which
        // the match is left near the view.
        for (let round = 0; round < 3; ++round) {
            const y = item.y + message.y + message.matchY(finder.currentBlock, finder.currentOffset)
            if (y >= list.contentY && y + 40 <= list.contentY + list.height)
                return
            list.contentY = follower.inContent(y - list.height / 3)
        }
    }

    ConversationFinder {
        id: finder
        messages: screen.chat ? screen.chat.messages : null
        onCurrentChanged: if (screen.findOpen) screen.revealMatch()
    }
    Shortcut {
        sequences: ["F3"]
        enabled: screen.findOpen
        onActivated: screen.findBar.next()
    }
    Shortcut {
        sequences: ["Shift+F3"]
        enabled: screen.findOpen
        onActivated: screen.findBar.previous()
    }

    objectName: "screen.chat"
    Accessible.role: Accessible.Pane
    Accessible.name: qsTr("Chat")

    KitList {
        id: list
        objectName: "chat.messages"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        // While the find bar shows, the list starts below it: nothing it shows
        // (a match, a wide table's right-hand cells) lies under the bar.
        anchors.topMargin: screen.findOpen ? 60 : 0
        anchors.bottom: composer.top
        anchors.bottomMargin: 8
        clip: true
        spacing: 16
        topMargin: 24
        // While the report banner or its notice floats over the list's foot, the
        // list ends above it, so the last message's footer stays readable.
        bottomMargin: 24 + (overlay.height > 0 ? Math.max(0, list.y + list.height - overlay.y) : 0)
        boundsBehavior: Flickable.StopAtBounds
        model: screen.chat ? screen.chat.messages : null
        Accessible.role: Accessible.List
        Accessible.name: qsTr("Messages")
        // A page: the list's height less a line's worth, which stays in view.
        readonly property real page: Math.max(40, height - 40)
        ScrollBar.vertical: ScrollBar {
            id: scrollBar
            objectName: "chat.scrollBar"
            policy: ScrollBar.AsNeeded

            // A click on the track beyond the handle moves a page towards it,
            // as PageUp and PageDown do (the bar itself would jump to the
            // place clicked, through the list's estimates); the handle drags.
            MouseArea {
                anchors.fill: parent
                onPressed: mouse => {
                    const handle = scrollBar.contentItem
                    if (!handle || (mouse.y >= handle.y && mouse.y < handle.y + handle.height)) {
                        mouse.accepted = false
                        return
                    }
                    follower.scrollBy(mouse.y < handle.y ? -list.page : list.page)
                }
            }
        }
        // The reader's keys, from the list or a message in it: a page or the
        // whole way (Ctrl too for Home and End); End comes back to the end. The
        // arrow keys scroll a line from the list or a message itself, and do
        // nothing on a control in a message.
        Keys.onPressed: event => {
            const ctrlOnly = (event.modifiers & ~Qt.KeypadModifier) === Qt.ControlModifier
            const plain = (event.modifiers & ~Qt.KeypadModifier) === Qt.NoModifier
            const focus = list.Window.activeFocusItem
            const onText = focus === list || focus instanceof MessageBubbleView
            const page = list.page
            let by = 0
            if (plain && onText && event.key === Qt.Key_Up)
                by = -40
            else if (plain && onText && event.key === Qt.Key_Down)
                by = 40
            else if (plain && event.key === Qt.Key_PageUp)
                by = -page
            else if (plain && event.key === Qt.Key_PageDown)
                by = page
            else if ((plain || ctrlOnly) && event.key === Qt.Key_Home)
                by = -Infinity
            else if ((plain || ctrlOnly) && event.key === Qt.Key_End)
                follower.pinToEnd()
            else
                return
            if (by !== 0)
                follower.scrollBy(by)
            event.accepted = true
        }

        delegate: ChatRow {}

        // A click on the conversation's background (beside a message, between
        // messages) gives the list the keyboard focus, so the reader's keys
        // scroll it from there; a control or text in a message that takes the
        // click keeps it.
        TapHandler {
            onTapped: list.takeKeys()
        }
        // The list's ring while it holds the focus itself, not a control in a
        // message (as the PDF preview's page area).
        KitFocusRing {
            objectName: "chat.messages.focusRing"
            parent: list
            anchors.margins: 1
            radius: 8
            shown: list.activeFocus && list.Window.activeFocusItem === list
        }
        // The list keeps the last control in it that had the focus as its
        // own, and gives that the focus back: the list takes it from there.
        function takeKeys() {
            list.forceActiveFocus(Qt.MouseFocusReason)
            // Each step takes the focus one focus scope out (a table's rows
            // are a list of their own, and a list is a focus scope). In the
            // chat view's tests the list held the focus itself at the first
            // look; no message nests scopes near 8 deep, and the bound stops a
            // control that takes the focus back as it loses it.
            for (let step = 0; step < 8 && list.activeFocus; ++step) {
                const inner = list.Window.activeFocusItem
                if (!inner || inner === list)
                    break
                inner.focus = false
            }
        }
    }

    // One message of the list, with the find marks of its row.
    component ChatRow: Item {
        id: row
        required property chatMessage message
        required property int index
        readonly property bool holdsCurrentMatch: finder.currentRow === index
        width: list.width
        implicitHeight: messageView.implicitHeight

        MessageBubbleView {
            id: messageView
            x: 32
            width: row.width - 64
            message: row.message
            chat: screen.chat
            voice: screen.voice
            findText: finder.query
            findCurrentBlock: row.holdsCurrentMatch ? finder.currentBlock : -2
            findCurrentOffset: row.holdsCurrentMatch ? finder.currentOffset : -1
        }
    }

    OptionalItem {
        id: findBarSlot
        active: screen.findBarMade

        ChatFindBar {
            visible: screen.findOpen
            y: 8
            x: screen.width - width - 24
            width: Math.min(440, screen.width - 48)
            finder: finder
            onCloseRequested: screen.closeFind()
        }
    }

    ChatScrollFollower {
        id: follower
        flickable: list
        scrollBar: scrollBar
        model: screen.chat ? screen.chat.messages : null
    }

    ChatInputBar {
        id: composer
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.bottomMargin: 12
        chat: screen.chat
        connected: screen.connected
        reportMode: screen.ovia ? screen.ovia.reportMode : false
        input: screen.input
        voice: screen.voice
        onInputEdited: text => screen.input = text
        onSubmitRequested: screen.submit()
    }

    // Above the composer, at the trailing edge.
    ScrollToLatestButton {
        id: scrollButton
        objectName: "chat.scrollToBottom"
        anchors.right: parent.right
        anchors.rightMargin: 28
        y: Math.min(parent.height - 140, composer.y - 8) - height
        shown: !follower.following
        // The button goes as the list reaches its end, so the keyboard goes
        // on where the latest answer leads: the composer, always in view.
        onClicked: {
            follower.scrollToLatest()
            screen.focusInput()
        }
    }

    // Report mode: the banner floats above the composer, made while report
    // mode is on; the note that a report was sent takes its place.
    Column {
        id: overlay
        objectName: "reportMode.bannerOverlay"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.bottomMargin: 160

        OptionalItem {
            active: screen.ovia !== null && screen.ovia.reportMode

            ReportModeBanner {
                width: parent ? parent.width : 0
                ovia: screen.ovia
            }
        }
        OptionalItem {
            active: screen.ovia !== null && screen.ovia.reportSent

            ReportSentNotice {
                width: parent ? parent.width : 0
                ovia: screen.ovia
            }
        }
    }

    // The alerts are made while they have something to say.
    OptionalItem {
        active: screen.ovia !== null && screen.ovia.reportMode && screen.ovia.lastError !== ""

        KitAlert {
            objectName: "chat.reportErrorAlert"
            parent: screen.overlayLayer
            notice: true
            heading: qsTr("Couldn't file the report")
            message: screen.ovia ? screen.ovia.lastError : ""
            onDismissed: screen.ovia.clearLastError()
        }
    }
    OptionalItem {
        active: screen.chat !== null && screen.chat.lastError !== ""

        KitAlert {
            objectName: "chat.errorAlert"
            parent: screen.overlayLayer
            notice: true
            heading: qsTr("Chat error")
            message: screen.chat ? screen.chat.lastError : ""
            onDismissed: screen.chat.clearLastError()
        }
    }

    // A failed send hands its text back.
    Connections {
        target: screen.chat
        function onPendingInputChanged() {
            const restored = Composer.restoredDraft(screen.input, screen.chat.pendingInput)
            if (restored !== null) {
                screen.input = restored
                screen.chat.pendingInput = ""
            }
        }
    }

    // The side assistant's prompt replaces the draft and focuses it; a report
    // that failed hands its text back, beside whatever the draft holds now.
    function takeReturnedReport() {
        if (!ovia || ovia.returnedDraft === "")
            return
        composer.replaceInput(Composer.draftWithReport(input, ovia.returnedDraft))
        ovia.returnedDraft = ""
    }
    Component.onCompleted: takeReturnedReport()
    Connections {
        target: screen.ovia
        function onReturnedDraftChanged() {
            screen.takeReturnedReport()
        }
        function onPendingPromptChanged() {
            const prompt = Composer.adoptedPrompt(screen.ovia.pendingPrompt)
            if (prompt === null)
                return
            composer.replaceInput(prompt)
            screen.focusInput()
            screen.ovia.pendingPrompt = null
        }
    }

    // "Scroll to latest": a white arrow on an accent circle with a soft shadow,
    // scaling and fading in and out.
    component ScrollToLatestButton: KitRoundButton {
        property bool shown: false

        width: 36
        height: 36
        visible: opacity > 0
        opacity: shown ? 1 : 0
        scale: shown ? 1 : 0.00001
        enabled: shown
        Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.OutQuad } }
        Behavior on scale { NumberAnimation { duration: 200; easing.type: Easing.OutQuad } }
        prominent: true
        iconName: "arrow.down"
        iconSize: 13
        accessibleName: qsTr("Scroll to latest")

        // Under the button's own background.
        BrandShadow {
            z: -2
            anchors.fill: parent
            radius: width / 2
            offset: 2
            strength: 0.06
        }
    }
}
