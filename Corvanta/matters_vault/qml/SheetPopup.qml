import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Controls
import QtQuick.Layouts

// A modal sheet over the window: a fixed width, a heading, the content and a
// row of buttons at the bottom. Escape closes it (the owner decides what that
// means through `onClosed`); a click outside does nothing.
Popup {
    id: sheet

    property string heading
    property real sheetWidth: 480
    property real bottomSpacing: 12
    default property alias content: body.data
    property alias buttons: buttonRow.data

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(sheetWidth, parent ? parent.width - 32 : sheetWidth)
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 0

    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, Theme.dark ? 0.45 : 0.25)
    }

    background: Rectangle {
        radius: 14
        color: Theme.surface
        border.width: 1
        border.color: Theme.separator
    }

    contentItem: ColumnLayout {
        spacing: 0
        Accessible.role: Accessible.Dialog
        Accessible.name: sheet.heading

        KitText {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 24
            Layout.bottomMargin: sheet.bottomSpacing
            text: sheet.heading
            font.pixelSize: 17
            font.weight: Font.Bold
            wrapMode: Text.Wrap
        }
        ColumnLayout {
            id: body
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            spacing: 8
        }
        RowLayout {
            id: buttonRow
            Layout.fillWidth: true
            Layout.margins: 24
            spacing: 8
        }
    }
}
