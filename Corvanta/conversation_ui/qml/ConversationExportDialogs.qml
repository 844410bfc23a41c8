pragma ComponentBehavior: Bound

import Corvanta.ConversationUi
import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T

// Export and Print of the open conversation, as the window's menus start them:
// the save dialog (in the download folder, with a name from the title in the
// format last exported to), the progress sheet with Cancel while the document
// is made, the notice that names the written file with a way to its folder,
// and the alert that says why an export failed.
//
//     ConversationExportDialogs { exporter: ConversationExport { chat: …; sessions: … } }
Item {
    id: root

    required property ConversationExport exporter
    // The format last exported to (an index of the exporter's name filters):
    // the save dialog opens on it again, the suggested name with its extension.
    property int lastFormat: 0
    // Where the notice of a written file shows: centred at the top of this
    // item (the open screen, under the header), where no control of the window
    // lies beneath it; at the foot of the window when none is given.
    property Item noticeArea: null

    function exportConversation() {
        if (exporter.canExport)
            saveDialog.ask(exporter.suggestedFile(lastFormat), exporter.downloadFolder)
    }
    function printConversation() {
        if (exporter.canExport)
            exporter.print()
    }

    KitSaveDialog {
        id: saveDialog
        dialogName: "export.saveDialog"
        title: qsTr("Export Conversation")
        acceptLabel: qsTr("Export")
        nameFilters: root.exporter.nameFilters
        onChosen: (path, filterIndex) => {
            root.lastFormat = filterIndex
            root.exporter.start(path, filterIndex)
        }
    }

    KitSheet {
        id: progressSheet
        objectName: "export.progress"
        heading: qsTr("Exporting Conversation")
        sheetWidth: 400
        visible: root.exporter.running
        closePolicy: Popup.NoAutoClose

        ProgressBar {
            id: bar
            objectName: "export.progressBar"
            Layout.fillWidth: true
            from: 0
            to: 1
            value: root.exporter.progress
            Accessible.name: qsTr("Export progress")
            background: Rectangle {
                implicitHeight: 6
                radius: 3
                color: Theme.separator
            }
            contentItem: Item {
                implicitHeight: 6
                Rectangle {
                    width: bar.visualPosition * parent.width
                    height: parent.height
                    radius: 3
                    color: Theme.accent
                }
            }
        }
        KitText {
            objectName: "export.progressText"
            Layout.fillWidth: true
            text: root.exporter.progressText
            font.pixelSize: Theme.fontCallout
            color: Theme.textSecondary
        }
        buttons: [
            Item {
                Layout.fillWidth: true
            },
            KitSecondaryButton {
                objectName: "export.cancel"
                title: qsTr("Cancel")
                focus: true
                onClicked: root.exporter.cancel()
            }
        ]
    }

    // The file the last export wrote, while its notice shows.
    property string exportedPath: ""
    Connections {
        target: root.exporter
        function onFinished(path: string) {
            root.exportedPath = path
            doneNotice.open()
        }
        function onRunningChanged() {
            if (root.exporter.running)
                doneNotice.close()
        }
    }

    // Where the export went: named, with its folder and a way to show it. The
    // text is an alert for the screen reader; the notice takes the focus
    // (Escape or "Dismiss" closes it and gives the focus back) and goes by
    // itself after a while unless the pointer rests on it or the user has
    // moved to one of its buttons with the keys (the focus it takes as it
    // opens does not hold it: it would stay over the conversation). It closes
    // on Escape by its own keys, not by the popup's close policy: a popup that
    // closes on Escape holds back the window's shortcuts while it shows.
    T.Popup {
        id: doneNotice
        objectName: "export.done"
        parent: T.Overlay.overlay
        // The notice area in the overlay's coordinates (again as the window
        // or the area changes size).
        readonly property rect area: !parent ? Qt.rect(0, 0, 0, 0)
            : root.noticeArea && parent.width > 0 && parent.height > 0
              ? root.noticeArea.mapToItem(parent, 0, 0, root.noticeArea.width, root.noticeArea.height)
              : Qt.rect(0, 0, parent.width, parent.height)
        x: Math.round(area.x + (area.width - width) / 2)
        y: root.noticeArea ? area.y + 12 : area.y + area.height - height - 24
        width: Math.max(0, Math.min(460, area.width - 48))
        implicitHeight: implicitContentHeight + topPadding + bottomPadding
        padding: 14
        modal: false
        focus: true
        closePolicy: T.Popup.NoAutoClose
        onClosed: root.exportedPath = ""

        readonly property string fileName: root.exportedPath.slice(root.exportedPath.lastIndexOf("/") + 1)
        readonly property string folder: root.exportedPath.slice(0, Math.max(root.exportedPath.lastIndexOf("/"), 1))
        readonly property string titleText: qsTr("Exported \u201C%1\u201D").arg(fileName)
        readonly property string folderText: qsTr("Saved in %1").arg(folder)

        background: Rectangle {
            radius: 12
            color: Theme.surface
            border.width: 1
            border.color: Theme.separator
            Rectangle {
                anchors.fill: parent
                radius: 12
                color: Theme.successWash
            }
        }
        contentItem: RowLayout {
            spacing: 12
            Keys.onEscapePressed: doneNotice.close()

            Icon {
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 2
                name: "checkmark.circle.fill"
                size: 14
                weight: Font.DemiBold
                color: Theme.successText
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Accessible.role: Accessible.AlertMessage
                Accessible.name: doneNotice.titleText + " " + doneNotice.folderText

                KitText {
                    objectName: "export.done.title"
                    Layout.fillWidth: true
                    text: doneNotice.titleText
                    font.pixelSize: Theme.fontBody
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                    Accessible.ignored: true
                }
                // The folder's path wraps after a "/" (a zero-width space
                // there lets it), or between words; a name longer than the
                // line breaks where it must.
                KitText {
                    objectName: "export.done.folder"
                    Layout.fillWidth: true
                    text: qsTr("Saved in %1").arg(doneNotice.folder.replace(/\//g, "/\u200B"))
                    font.pixelSize: Theme.fontCallout
                    color: Theme.textSecondary
                    wrapMode: Text.Wrap
                    Accessible.ignored: true
                }
            }
            KitSecondaryButton {
                id: showFolder
                objectName: "export.done.showFolder"
                Layout.alignment: Qt.AlignVCenter
                title: qsTr("Show in Folder")
                iconName: "folder"
                focus: true
                onClicked: {
                    LinkOpener.openFolderOf(root.exportedPath)
                    doneNotice.close()
                }
            }
            KitIconButton {
                id: dismissNotice
                objectName: "export.done.dismiss"
                Layout.alignment: Qt.AlignVCenter
                iconName: "xmark"
                iconSize: 10
                tooltip: qsTr("Dismiss")
                onClicked: doneNotice.close()
            }
        }

        HoverHandler {
            id: doneHover
            parent: doneNotice.contentItem
        }
        // How long it shows unless held.
        readonly property Timer life: lifeTimer
        Timer {
            id: lifeTimer
            interval: 12000
            running: doneNotice.opened && !doneHover.hovered && !showFolder.visualFocus && !dismissNotice.visualFocus
            onTriggered: doneNotice.close()
        }
    }

    KitAlert {
        objectName: "export.error"
        heading: qsTr("Export failed")
        message: root.exporter.lastError
        visible: root.exporter.lastError !== ""
        onClosed: root.exporter.clearLastError()

        KitAlertButton {
            objectName: "export.errorOK"
            text: qsTr("OK")
            onClicked: root.exporter.clearLastError()
        }
    }
}
