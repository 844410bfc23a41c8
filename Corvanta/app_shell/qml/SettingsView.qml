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
    // The page exists only while this is true: the window shows it while it is
    // open, so each opening builds the page anew (and loads the passkeys again).
    property bool pageShown: true

    objectName: "screen.settings"
    implicitWidth: 760
    implicitHeight: 520
    Accessible.role: Accessible.Pane
    Accessible.name: qsTr("Settings")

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
            color: Theme.sectionListFill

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
                    font.pixelSize: Theme.fontFootnote
                    font.weight: Font.DemiBold
                    color: Theme.textTertiary
                    Accessible.role: Accessible.Heading
                }

                // One focus stop: Up and Down choose a section, Tab goes on into
                // the page. The selected row holds the focus while the list has it.
                ListView {
                    id: sectionList
                    objectName: "settings.sections"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    spacing: 2
                    focus: true
                    activeFocusOnTab: true
                    keyNavigationEnabled: true
                    boundsBehavior: Flickable.StopAtBounds
                    model: settingsController.sections
                    currentIndex: settingsController.selectionIndex
                    onCurrentIndexChanged: settingsController.selectionIndex = currentIndex
                    Accessible.role: Accessible.PageTabList
                    Accessible.name: qsTr("Settings sections")

                    delegate: T.TabButton {
                        id: sectionRow
                        required property settingsSectionRow modelData
                        required property int index
                        readonly property bool selected: settingsController.selection === modelData.raw
                        objectName: "settings.sidebar." + modelData.raw
                        width: ListView.view.width
                        implicitHeight: 30
                        leftPadding: 8
                        rightPadding: 8
                        hoverEnabled: true
                        focusPolicy: Qt.NoFocus
                        checkable: false
                        focus: ListView.isCurrentItem
                        text: modelData.text
                        Accessible.role: Accessible.PageTab
                        Accessible.name: text
                        Accessible.selectable: true
                        Accessible.selected: selected
                        onClicked: {
                            settingsController.selection = modelData.raw
                            sectionList.forceActiveFocus(Qt.MouseFocusReason)
                        }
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
                                font.pixelSize: Theme.fontBody
                                font.weight: sectionRow.selected ? Font.DemiBold : Font.Normal
                                color: Theme.textPrimary
                                elide: Text.ElideRight
                            }
                        }
                        background: Rectangle {
                            radius: 6
                            color: sectionRow.selected ? Theme.accentWash
                                                       : sectionRow.hovered ? Theme.selectionBackground : "transparent"
                            border.width: sectionRow.selected && sectionList.activeFocus ? 2 : 0
                            border.color: Theme.accentText
                        }
                    }
                }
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
            FocusInView.enabled: true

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
                        font.pixelSize: Theme.fontLargeTitle
                        font.weight: Font.Bold
                        Accessible.role: Accessible.Heading
                    }
                    KitText {
                        objectName: "settings.pageSubtitle"
                        visible: text !== ""
                        text: settingsController.pageSubtitle
                        font.pixelSize: Theme.fontCallout
                        color: Theme.textSecondary
                    }
                }

                // The selected page, built anew whenever the selection changes and
                // each time the window opens (see pageShown).
                ColumnLayout {
                    id: page
                    objectName: "settings.page"
                    Layout.fillWidth: true
                    spacing: 0
                    OptionalItem {
                        active: root.pageShown && settingsController.selection === "profile"
                        delegate: SettingsProfilePage { settings: settingsController; auth: root.auth }
                    }
                    OptionalItem {
                        active: root.pageShown && settingsController.selection === "appearance"
                        delegate: SettingsAppearancePage { settings: settingsController }
                    }
                    OptionalItem {
                        active: root.pageShown && settingsController.selection === "voice"
                        delegate: SettingsVoicePage { settings: settingsController }
                    }
                    OptionalItem {
                        active: root.pageShown && settingsController.selection === "notifications"
                        delegate: SettingsNotificationsPage { settings: settingsController }
                    }
                    OptionalItem {
                        active: root.pageShown && settingsController.selection === "about"
                        delegate: SettingsAboutPage { settings: settingsController }
                    }
                }
            }
        }
    }
}
