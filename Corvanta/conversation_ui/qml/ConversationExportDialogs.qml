pragma ComponentBehavior: Bound

import Corvanta.ConversationUi
import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Layouts

// Export and Print of the open conversation, as the window's menus start them:
// the save dialog (in the download folder, with a name from the title), the
// progress sheet with Cancel while the document is made, and the alert that
// says why an export failed.
//
//     ConversationExportDialogs { exporter: ConversationExport { chat: …; sessions: … } }
Item {
    id: root

    required property ConversationExport exporter
    property FileDialog saveDialog: null

    function exportConversation() {
        if (!exporter.canExport)
            return
        if (!saveDialog) {
            saveDialogComponent.active = true
            saveDialog = saveDialogComponent.object as FileDialog
        }
        saveDialog.currentFolder = exporter.downloadFolder
        saveDialog.selectedNameFilter.index = 0
        saveDialog.selectedFile = exporter.suggestedFile(0)
        saveDialog.open()
    }
    function printConversation() {
        if (exporter.canExport)
            exporter.print()
    }

    Instantiator {
        id: saveDialogComponent
        active: false
        FileDialog {
            // Made on demand, it has no parent item to find its window by.
            parentWindow: root.Window.window
            id: dialog
            objectName: "export.saveDialog"
            title: qsTr("Export Conversation")
            fileMode: FileDialog.SaveFile
            acceptLabel: qsTr("Export")
            nameFilters: root.exporter.nameFilters
            onAccepted: root.exporter.start(dialog.selectedFile, dialog.selectedNameFilter.index)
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
            font.pixelSize: 12
            color: Theme.textSecondary
        }
        buttons: [
            Item {
                Layout.fillWidth: true
            },
            BrandSecondaryButton {
                objectName: "export.cancel"
                title: qsTr("Cancel")
                focus: true
                onClicked: root.exporter.cancel()
            }
        ]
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
