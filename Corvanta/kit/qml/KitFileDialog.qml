import Corvanta.Kit
import QtQuick
import QtQuick.Dialogs

// The app's file dialog, for every screen that asks for a file to open or a
// place to save: the desktop's own where it offers one, else Qt Quick's, which
// FileDialogFit fits to the app (the app's colours in either appearance, and
// Return in the file-name field saves).
FileDialog {
    id: dialog

    FileDialogFit {
        dialog: dialog
    }
}
