import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T

// The look of every modal sheet and alert: a rounded panel with a one-point
// separator border over a dimmed window. Content and size are the caller's.
//
//     BrandSheet { width: 420; padding: 28; fill: Theme.controlBackground; ... }
//
// When it closes, the focus goes back to the control that opened it: the one
// that had the focus when it opened, or `returnFocusTo` where the opener is
// not what had the focus (a menu's entry, which goes with the menu).
Popup {
    id: sheet

    // The panel's colour: the surface by default, the control background for
    // the smaller sign-in sheets.
    property color fill: Theme.surface
    // Where the focus goes when the sheet closes; empty: what had it before.
    property Item returnFocusTo: null

    // What had the focus when the sheet opened, and how it got it.
    property Item focusBefore: null
    property int focusReasonBefore: Qt.OtherFocusReason

    modal: true
    anchors.centerIn: parent

    onAboutToShow: {
        const before = sheet.parent ? sheet.parent.Window.activeFocusItem : null
        sheet.focusBefore = before
        const control = before as T.Control
        sheet.focusReasonBefore = control ? control.focusReason : Qt.OtherFocusReason
    }
    onClosed: {
        const back = sheet.returnFocusTo !== null ? sheet.returnFocusTo : sheet.focusBefore
        sheet.focusBefore = null
        if (back !== null && back.visible && back.enabled)
            back.forceActiveFocus(sheet.focusReasonBefore)
    }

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
