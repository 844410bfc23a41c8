pragma ComponentBehavior: Bound
import Corvanta.AppShell
import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The software-update window. It comes forward whenever the user starts a check
// and shows its outcome: checking, up to date, a new version with its release
// notes and a Download button beside the name of the site it opens (the download
// page opens in the browser), or why the check failed. Nothing is downloaded or
// installed by the app.
Window {
    id: window

    required property SoftwareUpdater updater

    objectName: "updateWindow"
    title: qsTr("Software Update")
    width: 460
    height: Math.max(200, Math.min(520, content.implicitHeight + 48))
    minimumWidth: 400
    minimumHeight: 180
    visible: false
    color: "transparent"

    // The window's default control takes the focus as the window comes
    // forward and again when the outcome arrives, unless the user has moved
    // it: Download for a new version, else the close button.
    function focusDefault() {
        const at = window.activeFocusItem
        if (at !== null && at !== window.contentItem && at !== closeButton)
            return
        (download.visible ? download : closeButton).forceActiveFocus(Qt.TabFocusReason)
    }

    Connections {
        target: window.updater
        function onCheckStarted() {
            window.show()
            window.raise()
            window.requestActivate()
            window.focusDefault()
        }
        function onOutcomeChanged() {
            Qt.callLater(window.focusDefault)  // once Download shows or hides
        }
    }
    onActiveChanged: if (active) focusDefault()

    WindowBackground {
        anchors.fill: parent
    }

    Shortcut {
        sequence: "Escape"
        onActivated: window.close()
    }

    ColumnLayout {
        id: content
        objectName: "updateWindow.content"
        x: 24
        y: 24
        width: window.width - 48
        height: window.height - 48
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 14

            // The logo, on a white tile in the dark.
            Rectangle {
                Layout.preferredWidth: 48
                Layout.preferredHeight: 48
                Layout.alignment: Qt.AlignTop
                radius: 12
                color: Theme.dark ? Theme.onAccent : "transparent"
                Image {
                    anchors.fill: parent
                    anchors.margins: Theme.dark ? 8 : 0
                    source: "qrc:/Corvanta/Accounts/images/corvanta-logo-dark.svg"
                    sourceSize.width: 96
                    sourceSize.height: 96
                    fillMode: Image.PreserveAspectFit
                    Accessible.ignored: true
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                RowLayout {
                    spacing: 8
                    BusyIndicator {
                        visible: window.updater.state === SoftwareUpdater.Checking
                        running: visible
                        Layout.preferredWidth: 18
                        Layout.preferredHeight: 18
                        padding: 0
                        Accessible.ignored: true
                    }
                    KitText {
                        objectName: "updateWindow.headline"
                        Layout.fillWidth: true
                        text: window.updater.headline
                        font.pixelSize: Theme.fontSubheadline
                        font.weight: Font.DemiBold
                        wrapMode: Text.WordWrap
                        Accessible.role: Accessible.AlertMessage
                    }
                }
                KitText {
                    objectName: "updateWindow.detail"
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: window.updater.detail
                    font.pixelSize: Theme.fontCallout
                    color: window.updater.state === SoftwareUpdater.Failed ? Theme.dangerText : Theme.textSecondary
                    wrapMode: Text.WordWrap
                }
            }
        }

        // The new version's release notes (plain text from the feed).
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: window.updater.state === SoftwareUpdater.UpdateAvailable && window.updater.releaseNotes !== ""
            spacing: 6
            KitText {
                text: qsTr("Release notes")
                font.pixelSize: Theme.fontCallout
                font.weight: Font.DemiBold
                color: Theme.textSecondary
                Accessible.role: Accessible.Heading
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: 60
                implicitHeight: Math.min(notes.implicitHeight + 20, 260)
                radius: 8
                color: Theme.cardFill
                border.width: 1
                border.color: Theme.separator
                // The notes wrap to the box's width and scroll only downwards.
                ScrollView {
                    id: notesView
                    objectName: "updateWindow.notesView"
                    anchors.fill: parent
                    anchors.margins: 10
                    clip: true
                    contentWidth: availableWidth
                    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
                    KitSelectableText {
                        id: notes
                        objectName: "updateWindow.notes"
                        width: notesView.availableWidth
                        text: window.updater.releaseNotes
                        font.pixelSize: Theme.fontCallout
                    }
                }
            }
        }

        Item {
            Layout.fillHeight: true
            visible: !(window.updater.state === SoftwareUpdater.UpdateAvailable && window.updater.releaseNotes !== "")
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            // Where Download leads, whole: the feed chooses the page.
            KitText {
                objectName: "updateWindow.source"
                Layout.fillWidth: true
                text: window.updater.downloadSource
                font.pixelSize: Theme.fontFootnote
                color: Theme.textSecondary
                wrapMode: Text.WrapAnywhere
            }
            KitSecondaryButton {
                id: closeButton
                objectName: "updateWindow.close"
                title: window.updater.state === SoftwareUpdater.UpdateAvailable ? qsTr("Not Now") : qsTr("OK")
                onClicked: window.close()
            }
            KitPrimaryButton {
                id: download
                objectName: "updateWindow.download"
                visible: window.updater.state === SoftwareUpdater.UpdateAvailable
                title: qsTr("Download")
                Accessible.description: window.updater.downloadSource
                onClicked: {
                    if (window.updater.openDownloadPage())
                        window.close()
                }
            }
        }
    }
}
