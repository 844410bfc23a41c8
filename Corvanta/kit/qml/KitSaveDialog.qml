pragma ComponentBehavior: Bound
import Corvanta.Kit
import QtQuick
import QtQuick.Dialogs

// Asks where to save a file, for every screen that saves one: the save dialog
// (made the first time it asks), its answer as the local path that will be
// written (the name cleaned, the chosen file type's extension added when it
// has none of the types'), and the question before a file is replaced ("“X”
// already exists. Replace it?", Cancel by default; Cancel or Escape goes back
// to the name, in the dialog opened again when it had closed).
//
//     KitSaveDialog {
//         id: saveDialog
//         dialogName: "export.saveDialog"
//         title: qsTr("Export Conversation")
//         acceptLabel: qsTr("Export")
//         nameFilters: exporter.nameFilters
//         onChosen: (path, filterIndex) => exporter.start(path, filterIndex)
//     }
//     … saveDialog.ask(suggestedFileUrl, folderUrl)
Item {
    id: root

    // The dialog's objectName; its question is "<dialogName>.replace".
    property string dialogName
    property string title
    property string acceptLabel
    property list<string> nameFilters
    // The dialog, once one has been asked.
    readonly property KitFileDialog dialog: made.object as KitFileDialog

    // The file to save to, and the index of the file type chosen.
    signal chosen(path: string, filterIndex: int)
    signal cancelled

    // Shows the dialog in `folder` with the name of `file` (in that folder),
    // the file type of its extension chosen (the first when it has none of
    // the types'), whatever type was chosen when it last showed.
    function ask(file: url, folder: url) {
        made.active = true
        const dialog = made.object as KitFileDialog
        dialog.currentFolder = folder
        if (root.nameFilters.length > 0)
            dialog.selectedNameFilter.index = Math.max(dialog.fit.filterOf(dialog.fit.pathOf(file)), 0)
        dialog.selectedFile = file
        dialog.open()
    }

    OptionalItem {
        id: made
        active: false

        KitFileDialog {
            id: fileDialog
            // Made on demand, it has no parent item to find its window by.
            parentWindow: root.Window.window
            objectName: root.dialogName
            title: root.title
            fileMode: FileDialog.SaveFile
            acceptLabel: root.acceptLabel
            nameFilters: root.nameFilters
            onAccepted: fileDialog.fit.answer()
            onRejected: root.cancelled()
        }
    }

    Connections {
        target: root.dialog ? root.dialog.fit : null
        function onReplaceAsked(path: string, name: string, folder: string) {
            question.name = name
            question.folder = folder
            question.open()
        }
        function onSaveTo(path: string, filterIndex: int) {
            root.chosen(path, filterIndex)
        }
    }

    KitAlert {
        id: question

        property string name
        property string folder

        objectName: root.dialogName + ".replace"
        // Over the dialog, which is made later.
        z: 1
        heading: qsTr("\u201C%1\u201D already exists. Replace it?").arg(name)
        message: qsTr("A file with this name is already in %1. Replacing it overwrites what it holds.").arg(folder)
        // However it closes but by Replace, the name field has the focus again.
        onClosed: if (root.dialog) root.dialog.fit.keepEditing()

        KitAlertButton {
            objectName: root.dialogName + ".replace.replace"
            text: qsTr("Replace")
            destructive: true
            onClicked: {
                if (root.dialog)
                    root.dialog.fit.replace()
                question.close()
            }
        }
        defaultButton: cancelAnswer

        KitAlertButton {
            id: cancelAnswer
            objectName: root.dialogName + ".replace.cancel"
            text: qsTr("Cancel")
            onClicked: question.close()
        }
    }
}
