import Corvanta.Kit
import QtQuick

// Read-only text that can be selected and copied (answers, reports), in the
// accessibility tree. Plain text unless a caller sets textFormat.
TextEdit {
    color: Theme.textPrimary
    selectionColor: Theme.accentWash
    selectedTextColor: Theme.textPrimary
    textFormat: TextEdit.PlainText
    font.pixelSize: 13
    readOnly: true
    selectByMouse: true
    wrapMode: TextEdit.Wrap
    activeFocusOnPress: true
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
