pragma ComponentBehavior: Bound
import Corvanta.Accounts
import Corvanta.AppShell
import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The Appearance page: the theme, written as soon as it is chosen.
SettingsPage {
    id: root

    required property SettingsController settings

    FormSection {
        title: qsTr("Appearance")
        ColumnLayout {
            objectName: "settings.appearance"
            Layout.fillWidth: true
            spacing: 6
            Accessible.role: Accessible.Grouping
            Accessible.name: qsTr("Theme")
            KitText { text: qsTr("Theme"); font.pixelSize: Theme.fontBody }
            Repeater {
                model: [
                    { value: "system", text: qsTr("Match system") },
                    { value: "light", text: qsTr("Light") },
                    { value: "dark", text: qsTr("Dark") }
                ]
                delegate: RadioButton {
                    id: option
                    required property var modelData  // one of the literals above, no C++ value
                    objectName: "settings.appearance." + modelData.value
                    text: modelData.text
                    font.pixelSize: Theme.fontBody
                    checked: (Preferences.appearance === "light" || Preferences.appearance === "dark"
                              ? Preferences.appearance : "system") === modelData.value
                    Accessible.name: text
                    onToggled: Preferences.appearance = modelData.value
                    indicator: Rectangle {
                        x: option.leftPadding
                        y: (option.height - height) / 2
                        implicitWidth: 16
                        implicitHeight: 16
                        radius: 8
                        color: option.checked ? Theme.accent : Theme.controlBackground
                        border.width: option.checked ? 0 : 1
                        border.color: option.visualFocus ? Theme.accentText : Theme.textTertiary
                        Rectangle {
                            anchors.centerIn: parent
                            width: 6
                            height: 6
                            radius: 3
                            color: Theme.onAccent
                            visible: option.checked
                        }
                    }
                    contentItem: Text {
                        leftPadding: option.indicator.width + 8
                        text: option.text
                        textFormat: Text.PlainText
                        font: option.font
                        color: Theme.textPrimary
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }
        }
        SettingsCaption { text: root.settings.appearanceCaption }
    }
}
