import Corvanta.Kit
import QtQuick

// Read-only text that can be selected and copied (answers, reports), in the
// accessibility tree. Plain text unless a caller sets textFormat.
TextEdit {
    color: Palette.textPrimary
    selectionColor: Palette.accentWash
    selectedTextColor: Palette.textPrimary
    textFormat: TextEdit.PlainText
    font.pixelSize: 13
    readOnly: true
    selectByMouse: true
    wrapMode: TextEdit.Wrap
    activeFocusOnPress: true
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
