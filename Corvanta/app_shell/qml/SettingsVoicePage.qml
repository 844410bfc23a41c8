import Corvanta.Accounts
import Corvanta.AppShell
import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The Voice page: the read-aloud speed, the spoken summary and the test phrase.
SettingsPage {
    id: root

    required property SettingsController settings

    FormSection {
        title: qsTr("Read-aloud")
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6
            KitText { text: qsTr("Speed"); font.pixelSize: Theme.fontBody }
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                KitText { text: qsTr("Slow"); font.pixelSize: Theme.fontFootnote; color: Theme.textTertiary }
                Slider {
                    id: speed
                    objectName: "settings.voice.speed"
                    Layout.fillWidth: true
                    from: 0.3
                    to: 0.7
                    // The arrow keys' step; a drag stays unrounded.
                    stepSize: 0.05
                    value: Preferences.voiceSpeed
                    Accessible.name: qsTr("Read-aloud speed")
                    onMoved: Preferences.voiceSpeed = value
                    background: Rectangle {
                        x: speed.leftPadding
                        y: speed.topPadding + speed.availableHeight / 2 - height / 2
                        width: speed.availableWidth
                        height: 4
                        radius: 2
                        color: Theme.separator
                        Rectangle {
                            width: speed.visualPosition * parent.width
                            height: parent.height
                            radius: 2
                            color: Theme.accent
                        }
                    }
                    handle: Rectangle {
                        x: speed.leftPadding + speed.visualPosition * (speed.availableWidth - width)
                        y: speed.topPadding + speed.availableHeight / 2 - height / 2
                        implicitWidth: 18
                        implicitHeight: 18
                        radius: 9
                        color: Theme.onAccent
                        border.width: speed.visualFocus ? 2 : 1
                        border.color: speed.visualFocus ? Theme.accentText : Theme.separator
                    }
                }
                KitText { text: qsTr("Fast"); font.pixelSize: Theme.fontFootnote; color: Theme.textTertiary }
            }
        }
        SettingsRowDivider {}
        SettingsSwitchRow {
            objectName: "settings.voice.autoSummarize"
            title: qsTr("Speak completion summary")
            caption: qsTr("When a research task takes more than two minutes, Corvanta reads a short summary "
                          + "out loud \u2014 including while you're using the app.")
            checked: Preferences.autoSummarize
            onToggled: Preferences.autoSummarize = checked
        }
    }
    FormSection {
        KitSecondaryButton {
            objectName: "settings.voice.test"
            title: qsTr("Test voice")
            iconName: "speaker.wave.2"
            enabled: root.settings.canTestVoice
            onClicked: root.settings.testVoice()
        }
        // A test that could not be spoken says why, as the chat does.
        KitInlineError {
            objectName: "settings.voice.problem"
            Layout.fillWidth: true
            symbol: true
            pixelSize: Theme.fontCallout
            text: root.settings.voiceProblem
        }
    }
}
