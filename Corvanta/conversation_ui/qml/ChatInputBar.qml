pragma ComponentBehavior: Bound
import Corvanta.ChatEngine
import Corvanta.ConversationUi
import Corvanta.Kit
import Corvanta.Voice
import QtCore
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Layouts

// The composer at the foot of the chat: the documents being staged (one row
// each, up to 280 px, then scrolling, with a caption), and the panel with the
// text field, the attach button, the Speed/Accuracy pill and the send button.
// The draft belongs to the chat screen: it comes in as `input`, every edit goes
// out through `inputEdited`, and sending is the screen's `submitRequested`,
// asked for only while sending is possible. Return sends from the text field
// only; Shift+Return breaks the line. With `voice`, the microphone button
// dictates: while it records, transcribes or shows a voice error, that row
// takes the place of the text field and buttons (the draft stays), and a
// finished transcript is added to the draft through `inputEdited`.
// `replaceInput()` puts a new draft in as an edit of the field, which Undo
// (Ctrl+Z) takes back; the change goes out through `inputEdited` too.
//
//     ChatInputBar {
//         chat: activeChatStore
//         connected: eventBus.isConnected
//         input: screen.input
//         voice: VoiceService              // dictation (optional)
//         onInputEdited: text => screen.input = text
//         onSubmitRequested: screen.submit()
//     }
Column {
    id: bar

    required property ActiveChatStore chat
    property bool connected: false
    property bool reportMode: false
    property string input
    property VoiceService voice: null

    // "idle", or the voice row that takes the panel's place.
    readonly property string voiceState: voice ? voice.composerState : "idle"

    readonly property bool working: chat ? chat.isWorking : false
    readonly property bool canSend: Composer.canSend(connected, working, input)
    readonly property string placeholder: Composer.placeholder(connected, chat ? chat.hasRunningDelegates : false,
                                                               working, reportMode)
    readonly property bool inputFocused: editor.textArea.activeFocus

    signal inputEdited(string text)
    signal submitRequested

    // The submit rule of the text field and the send button.
    function submit() {
        if (canSend)
            submitRequested()
    }
    function focusInput() {
        editor.focusInput()
    }
    function replaceInput(text: string) {
        editor.replaceText(text)
    }

    objectName: "chat.composer"
    spacing: 6

    BrandCard {
        id: intakeStrip
        objectName: "chat.intakeStrip"
        visible: chips.count > 0
        width: bar.width
        padding: 16
        cornerRadius: 12
        shadow: true
        Accessible.role: Accessible.List
        Accessible.name: qsTr("Documents")

        Column {
            Layout.fillWidth: true
            spacing: 8

            KitList {
                id: chips
                objectName: "chat.intakeStrip.list"
                // From the card, not the column: the column is laid out after the
                // list is made, and a list with no width makes no rows.
                width: intakeStrip.width - 2 * intakeStrip.padding
                height: Math.min(contentHeight, Composer.intakeStripMaxHeight)
                interactive: contentHeight > height
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                spacing: 8
                model: bar.chat ? bar.chat.intakeChips : null
                ScrollBar.vertical: ScrollBar {
                    policy: ScrollBar.AsNeeded
                }

                delegate: IntakeChipRow {
                    required property string chipId
                    required filename
                    required status
                    required statusText
                    required errorMessage
                    required readingReasoning

                    width: chips.width - 4
                    autoExpandWhileReading: chips.count === 1
                    onRemove: bar.chat.removeIntakeChip(chipId)
                }
            }
            KitText {
                objectName: "chat.intakeStrip.caption"
                width: parent.width
                text: Composer.intakeCaption
                font.pixelSize: Theme.fontFootnote
                color: Theme.textTertiary
                wrapMode: Text.Wrap
            }
        }
    }

    // The panel: translucent glass in a rounded shape.
    Item {
        id: panel
        width: bar.width
        implicitHeight: content.implicitHeight + 20

        Rectangle {
            anchors.fill: parent
            radius: 24
            color: Theme.composerFill
            border.width: 1
            border.color: editor.textArea.activeFocus ? Theme.accentFocusBorder
                                                      : Theme.separator
        }

        Column {
            id: content
            x: 12
            y: 10
            width: panel.width - 24
            spacing: 6

            // The voice row in place of the editor while voice is in use.
            Column {
                objectName: "chat.voice.row"
                visible: bar.voiceState !== "idle"
                width: content.width

                OptionalItem {
                    active: bar.voiceState === "recording"
                    VoiceRecordingRow {
                        width: content.width
                        voice: bar.voice
                    }
                }
                OptionalItem {
                    active: bar.voiceState === "transcribing"
                    VoiceTranscribingRow {
                        width: content.width
                        voice: bar.voice
                    }
                }
                OptionalItem {
                    active: bar.voiceState === "error"
                    VoiceErrorChip {
                        width: content.width
                        voice: bar.voice
                    }
                }
            }

            BrandTextEditor {
                id: editor
                objectName: "chat.input"
                visible: bar.voiceState === "idle"
                width: content.width
                text: bar.input
                placeholder: bar.placeholder
                enabled: bar.connected && !bar.working
                accessibleName: qsTr("Message")
                onTextEdited: text => {
                    if (text !== bar.input)
                        bar.inputEdited(text)
                }
                onSubmitted: bar.submit()
            }

            RowLayout {
                visible: bar.voiceState === "idle"
                width: content.width
                spacing: 8

                KitRoundButton {
                    objectName: "chat.voiceMode"
                    visible: bar.voice !== null
                    iconName: "mic.fill"
                    enabled: !bar.working
                    tooltip: qsTr("Voice mode")
                    onClicked: bar.voice.startListening()
                }
                KitRoundButton {
                    objectName: "chat.attach"
                    iconName: "paperclip"
                    enabled: !bar.working
                    tooltip: Composer.attachHelp(bar.working)
                    accessibleName: qsTr("Attach a document")
                    onClicked: importer.open()
                }
                Item {
                    Layout.fillWidth: true
                }
                VerifierTogglePill {
                    chat: bar.chat
                }
                KitRoundButton {
                    objectName: "chat.submit"
                    iconName: "arrow.up"
                    prominent: enabled
                    enabled: bar.canSend
                    accessibleName: qsTr("Send")
                    onClicked: bar.submit()
                }
            }
        }
    }

    // A finished transcript goes into the draft, never sent by itself.
    Connections {
        target: bar.voice
        function onLiveTranscriptChanged() {
            const transcript = bar.voice.liveTranscript
            if (transcript === "")
                return
            const draft = bar.voice.mergedDraft(bar.input, transcript)
            bar.voice.liveTranscript = ""
            if (draft !== bar.input)
                bar.inputEdited(draft)
        }
    }

    // Any file can be chosen; PDF and text come first in the list.
    KitFileDialog {
        id: importer
        objectName: "chat.importer"
        // The window the composer is in now (it may be made before it has one).
        parentWindow: bar.Window.window
        currentFolder: StandardPaths.writableLocation(StandardPaths.HomeLocation)
        title: qsTr("Attach documents")
        fileMode: FileDialog.OpenFiles
        nameFilters: [qsTr("PDF documents (*.pdf)"), qsTr("Text files (*.txt)"), qsTr("All files (*)")]
        onAccepted: bar.chat.stageFileURLs(selectedFiles)
    }
}
