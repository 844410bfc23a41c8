import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T

// The look of every modal sheet and alert: a rounded panel with a one-point
// separator border over a dimmed window. Content and size are the caller's.
//
//     BrandSheet { width: 420; padding: 28; fill: Theme.controlBackground; ... }
Popup {
    id: sheet

    // The panel's colour: the surface by default, the control background for
    // the smaller sign-in sheets.
    property color fill: Theme.surface

    modal: true
    anchors.centerIn: parent

    T.Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, Theme.dark ? 0.45 : 0.25)
    }

    background: Rectangle {
        radius: 12
        color: sheet.fill
        border.width: 1
        border.color: Theme.separator
    }
}
