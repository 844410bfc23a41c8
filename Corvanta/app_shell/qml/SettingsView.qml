pragma ComponentBehavior: Bound
import Corvanta.Accounts
import Corvanta.AppShell
import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T

// The settings window's content: the sections on the left, the selected
// section's page on the right. Each control writes its setting as soon as it
// changes; the update check and the read-aloud test go to their services.
Item {
    id: root

    required property AuthStore auth
    readonly property SettingsController settings: settingsController

    objectName: "screen.settings"
    implicitWidth: 760
    implicitHeight: 520
    Accessible.role: Accessible.Pane
    Accessible.name: qsTr("Settings")

    // Builds the selected page anew (the window calls it each time it is shown,
    // so the passkey list is loaded again).
    function rebuildPage() {
        page.active = false
        page.active = true
    }

    SettingsController {
        id: settingsController
        auth: root.auth
        onSelectionChanged: detail.contentY = 0
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        // ---- Sidebar ---------------------------------------------------------
        Rectangle {
            Layout.fillHeight: true
            Layout.preferredWidth: Math.max(200, Math.min(260, root.width * 0.29))
            color: Qt.rgba(Theme.controlBackground.r, Theme.controlBackground.g, Theme.controlBackground.b, 0.45)

            Rectangle {
                anchors.right: parent.right
                width: 1
                height: parent.height
                color: Theme.separator
            }

            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 10
                anchors.topMargin: 16
                spacing: 2

                KitText {
                    leftPadding: 8
                    bottomPadding: 4
                    text: qsTr("App")
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    color: Theme.textTertiary
                    Accessible.role: Accessible.Heading
                }

                Repeater {
                    model: settingsController.sections
                    delegate: T.ItemDelegate {
                        id: sectionRow
                        required property var modelData
                        readonly property bool selected: settingsController.selection === modelData.raw
                        objectName: "settings.sidebar." + modelData.raw
                        Layout.fillWidth: true
                        implicitHeight: 30
                        leftPadding: 8
                        rightPadding: 8
                        hoverEnabled: true
                        text: modelData.text
                        Accessible.role: Accessible.PageTab
                        Accessible.name: text
                        Accessible.selectable: true
                        Accessible.selected: selected
                        onClicked: settingsController.selection = modelData.raw

                        contentItem: RowLayout {
                            spacing: 8
                            Icon {
                                name: sectionRow.modelData.symbol
                                size: 15
                                color: !sectionRow.selected ? Theme.textSecondary
                                                            : Theme.dark ? Qt.lighter(Theme.accent, 2.3) : Theme.accent
                            }
                            Text {
                                Layout.fillWidth: true
                                text: sectionRow.text
                                textFormat: Text.PlainText
                                font.pixelSize: 13
                                font.weight: sectionRow.selected ? Font.DemiBold : Font.Normal
                                color: Theme.textPrimary
                                elide: Text.ElideRight
                            }
                        }
                        background: Rectangle {
                            radius: 6
                            color: sectionRow.selected ? Theme.accentWash
                                                       : sectionRow.hovered ? Theme.selectionBackground : "transparent"
                            border.width: sectionRow.visualFocus ? 2 : 0
                            border.color: Theme.accent
                        }
                    }
                }

                Item { Layout.fillHeight: true }
            }
        }

        // ---- Detail ----------------------------------------------------------
        Flickable {
            id: detail
            objectName: "settings.detail"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: pageColumn.implicitHeight + 48
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: pageColumn
                x: 28
                y: 24
                width: detail.width - 56
                spacing: 16

            // The page's header.
            ColumnLayout {
                Layout.fillWidth: true
                Layout.topMargin: 4
                spacing: 4
                KitText {
                    objectName: "settings.pageTitle"
                    text: settingsController.pageTitle
                    font.pixelSize: 28
                    font.weight: Font.Bold
                    Accessible.role: Accessible.Heading
                }
                KitText {
                    objectName: "settings.pageSubtitle"
                    visible: text !== ""
                    text: settingsController.pageSubtitle
                    font.pixelSize: 12
                    color: Theme.textSecondary
                }
            }

            // The selected page, built anew whenever the selection changes.
            ColumnLayout {
                id: page
                Layout.fillWidth: true
                spacing: 0
                Repeater {
                    model: settingsController.selection === "appearance" ? 1 : 0
                    delegate: appearancePage
                }
                Repeater {
                    model: settingsController.selection === "voice" ? 1 : 0
                    delegate: voicePage
                }
                Repeater {
                    model: settingsController.selection === "notifications" ? 1 : 0
                    delegate: notificationsPage
                }
                Repeater {
                    model: settingsController.selection === "about" ? 1 : 0
                    delegate: aboutPage
                }
                Repeater {
                    model: settingsController.selection === "profile" ? 1 : 0
                    delegate: profilePage
                }
            }
            }
        }
    }

    // ---- Pages ---------------------------------------------------------------

    Component {
        id: profilePage
        Page {
            FormSection {
                title: qsTr("Account")
                ValueRow { label: qsTr("Name"); value: settingsController.accountName; valueName: "settings.profile.name" }
                RowDivider {}
                ValueRow { label: qsTr("Email"); value: settingsController.accountEmail; valueName: "settings.profile.email" }
                RowDivider {}
                ValueRow { label: qsTr("Role"); value: settingsController.accountRole; valueName: "settings.profile.role" }
            }
            // Decided when the page is built.
            Repeater {
                model: root.auth.passkeysEnabled() ? 1 : 0
                delegate: PasskeySettingsSection {
                    objectName: "settings.profile.passkeys"
                    Layout.fillWidth: true
                    auth: root.auth
                }
            }
            FormSection {
                BrandSecondaryButton {
                    objectName: "settings.profile.signOut"
                    title: qsTr("Sign out")
                    destructive: true
                    onClicked: settingsController.signOut()
                }
                Caption { text: qsTr("You'll be returned to the login screen.") }
            }
        }
    }

    Component {
        id: appearancePage
        Page {
            FormSection {
                title: qsTr("Appearance")
                ColumnLayout {
                    objectName: "settings.appearance"
                    Layout.fillWidth: true
                    spacing: 6
                    Accessible.role: Accessible.Grouping
                    Accessible.name: qsTr("Theme")
                    KitText { text: qsTr("Theme"); font.pixelSize: 13 }
                    Repeater {
                        model: [
                            { value: "system", text: qsTr("Match system") },
                            { value: "light", text: qsTr("Light") },
                            { value: "dark", text: qsTr("Dark") }
                        ]
                        delegate: RadioButton {
                            id: option
                            required property var modelData
                            objectName: "settings.appearance." + modelData.value
                            text: modelData.text
                            font.pixelSize: 13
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
                                border.color: option.visualFocus ? Theme.accent : Theme.textTertiary
                                Rectangle {
                                    anchors.centerIn: parent
                                    width: 6
                                    height: 6
                                    radius: 3
                                    color: "white"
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
                Caption { text: settingsController.appearanceCaption }
            }
        }
    }

    Component {
        id: voicePage
        Page {
            FormSection {
                title: qsTr("Read-aloud")
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    KitText { text: qsTr("Speed"); font.pixelSize: 13 }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 10
                        KitText { text: qsTr("Slow"); font.pixelSize: 11; color: Theme.textTertiary }
                        Slider {
                            id: speed
                            objectName: "settings.voice.speed"
                            Layout.fillWidth: true
                            from: 0.3
                            to: 0.7
                            stepSize: 0
                            value: Preferences.voiceSpeed
                            Accessible.name: qsTr("Speed")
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
                                color: "white"
                                border.width: speed.visualFocus ? 2 : 1
                                border.color: speed.visualFocus ? Theme.accent : Theme.separator
                            }
                        }
                        KitText { text: qsTr("Fast"); font.pixelSize: 11; color: Theme.textTertiary }
                    }
                }
                RowDivider {}
                SwitchRow {
                    objectName: "settings.voice.autoSummarize"
                    title: qsTr("Speak completion summary")
                    caption: qsTr("When a research task takes more than two minutes, Corvanta reads a short summary "
                                  + "out loud \u2014 including while you're using the app.")
                    checked: Preferences.autoSummarize
                    onToggled: Preferences.autoSummarize = checked
                }
            }
            FormSection {
                BrandSecondaryButton {
                    objectName: "settings.voice.test"
                    title: qsTr("Test voice")
                    iconName: "speaker.wave.2"
                    enabled: settingsController.canTestVoice
                    onClicked: settingsController.testVoice()
                }
            }
        }
    }

    Component {
        id: notificationsPage
        Page {
            FormSection {
                title: qsTr("Alerts")
                SwitchRow {
                    objectName: "settings.notifications.researchComplete"
                    title: qsTr("Research complete")
                    caption: qsTr("Notify me when a long-running research task finishes.")
                    checked: Preferences.notifyOnComplete
                    onToggled: Preferences.notifyOnComplete = checked
                }
            }
        }
    }

    Component {
        id: aboutPage
        Page {
            // The application's identity, centred.
            Item {
                objectName: "settings.about.identity"
                Layout.fillWidth: true
                implicitHeight: identity.implicitHeight + 24
                Column {
                    id: identity
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 12
                    spacing: 16
                    Rectangle {
                        objectName: "settings.about.logo"
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 72
                        height: 72
                        radius: 18
                        color: Theme.dark ? "white" : "transparent"
                        Image {
                            anchors.fill: parent
                            anchors.margins: Theme.dark ? 12 : 0
                            source: "qrc:/Corvanta/Accounts/images/corvanta-logo-dark.svg"
                            sourceSize.width: 144
                            sourceSize.height: 144
                            fillMode: Image.PreserveAspectFit
                            smooth: true
                            Accessible.ignored: true
                        }
                    }
                    KitText {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "Corvanta"
                        font.pixelSize: 22
                        font.weight: Font.Bold
                        Accessible.role: Accessible.Heading
                    }
                }
            }
            FormSection {
                ValueRow { label: qsTr("Version"); value: settingsController.appVersion; valueName: "settings.about.version" }
                RowDivider {}
                BrandSecondaryButton {
                    objectName: "settings.about.checkForUpdates"
                    title: "Check for Updates\u2026"
                    enabled: UpdaterManager.canCheckForUpdates
                    onClicked: UpdaterManager.controller.updater.checkForUpdates()
                }
                RowDivider {}
                T.AbstractButton {
                    id: siteLink
                    objectName: "settings.about.website"
                    text: settingsController.siteDomain
                    hoverEnabled: true
                    implicitWidth: contentItem.implicitWidth
                    implicitHeight: contentItem.implicitHeight
                    Accessible.role: Accessible.Link
                    Accessible.name: text
                    onClicked: settingsController.openSite()
                    contentItem: Text {
                        text: siteLink.text
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        font.underline: siteLink.hovered || siteLink.visualFocus
                        color: Theme.dark ? Qt.lighter(Theme.accent, 2.3) : Theme.accent
                    }
                }
            }
        }
    }

    // ---- Pieces ----------------------------------------------------------------

    // A page's sections, below the header.
    component Page: ColumnLayout {
        Layout.fillWidth: true
        spacing: 18
    }

    component Caption: KitText {
        Layout.fillWidth: true
        font.pixelSize: 11
        color: Theme.textSecondary
        wrapMode: Text.WordWrap
    }

    component RowDivider: Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: Theme.separator
        opacity: 0.7
    }

    component ValueRow: RowLayout {
        id: valueRow
        property string label
        property string value
        property string valueName
        Layout.fillWidth: true
        spacing: 12
        KitText { text: valueRow.label; font.pixelSize: 13 }
        KitText {
            objectName: valueRow.valueName
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignRight
            text: valueRow.value
            font.pixelSize: 13
            color: Theme.textSecondary
            elide: Text.ElideRight
            Accessible.name: valueRow.label + ": " + valueRow.value
        }
    }

    // A switch with a title and a caption below it that wraps to its full height.
    component SwitchRow: T.Switch {
        id: switchRow
        property string title
        property string caption
        Layout.fillWidth: true
        rightPadding: 56
        implicitWidth: leftPadding + rightPadding + implicitContentWidth
        implicitHeight: Math.max(implicitContentHeight, implicitIndicatorHeight) + topPadding + bottomPadding
        Accessible.role: Accessible.CheckBox
        Accessible.name: title
        Accessible.description: caption

        contentItem: ColumnLayout {
            spacing: 2
            KitText { text: switchRow.title; font.pixelSize: 13 }
            KitText {
                Layout.fillWidth: true
                text: switchRow.caption
                font.pixelSize: 11
                color: Theme.textSecondary
                wrapMode: Text.WordWrap
            }
        }
        indicator: Rectangle {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: 38
            implicitHeight: 22
            radius: 11
            color: switchRow.checked ? Theme.accent : Theme.separator
            border.width: switchRow.visualFocus ? 2 : 0
            border.color: Qt.lighter(Theme.accent, 1.6)
            Rectangle {
                x: switchRow.checked ? parent.width - width - 2 : 2
                anchors.verticalCenter: parent.verticalCenter
                width: 18
                height: 18
                radius: 9
                color: "white"
                Behavior on x { NumberAnimation { duration: 120 } }
            }
        }
    }
}
