import Corvanta.Kit
import Corvanta.Voice
import QtQuick
import QtQuick.Layouts

// The composer's content while a recording is uploaded and transcribed: the
// elapsed time, the recording's last levels dimmed under a highlight band that
// sweeps across every 1.4 s, and the stage ("Uploading…", then
// "Transcribing…", cross-faded). One element for a screen reader.
Item {
    id: row

    required property VoiceService voice

    objectName: "chat.voice.transcribing"
    implicitHeight: layout.implicitHeight + 16
    Accessible.role: Accessible.StaticText
    Accessible.name: voice.transcribingAccessibleName(voice.transcribeElapsed)

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.rightMargin: 4
        anchors.topMargin: 8
        anchors.bottomMargin: 8
        spacing: 12

        ElapsedTime {
            seconds: row.voice.transcribeElapsed
            voice: row.voice
            Accessible.ignored: true
        }

        Item {
            id: strip
            Layout.fillWidth: true
            Layout.preferredHeight: 32
            clip: true
            Accessible.ignored: true

            property real phase: 0

            WaveformVisualizer {
                anchors.fill: parent
                opacity: 0.35
                samples: row.voice.levelHistory
                bars: 50
                color: Theme.highlight
                maxBarHeight: 28
            }
            Rectangle {
                objectName: "chat.voice.transcribing.band"
                width: 28
                height: parent.height
                x: strip.phase * (strip.width + 28) - 28
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop {
                        position: 0
                        color: Theme.highlightBandEdge
                    }
                    GradientStop {
                        position: 0.5
                        color: Theme.highlightBand
                    }
                    GradientStop {
                        position: 1
                        color: Theme.highlightBandEdge
                    }
                }
            }
            FrameAnimation {
                running: strip.visible
                onTriggered: {
                    const t = Date.now() / 1000 - 978307200;
                    strip.phase = (t % 1.4) / 1.4;
                }
            }
        }

        Item {
            id: stage
            implicitWidth: Math.max(uploading.implicitWidth, transcribing.implicitWidth)
            implicitHeight: uploading.implicitHeight
            Accessible.ignored: true

            readonly property bool isUploading: row.voice.transcribeStage === VoiceService.Uploading

            KitText {
                id: uploading
                objectName: "chat.voice.stage.uploading"
                text: row.voice.stageLabel(VoiceService.Uploading)
                font.pixelSize: Theme.fontBody
                font.weight: Font.Medium
                color: Theme.highlight
                opacity: stage.isUploading ? 1 : 0
                Behavior on opacity  {
                    NumberAnimation {
                        duration: 180
                        easing.type: Easing.InOutQuad
                    }
                }
            }
            KitText {
                id: transcribing
                objectName: "chat.voice.stage.transcribing"
                text: row.voice.stageLabel(VoiceService.Processing)
                font.pixelSize: Theme.fontBody
                font.weight: Font.Medium
                color: Theme.highlight
                opacity: stage.isUploading ? 0 : 1
                Behavior on opacity  {
                    NumberAnimation {
                        duration: 180
                        easing.type: Easing.InOutQuad
                    }
                }
            }
        }
    }
}
