import Corvanta.Kit
import QtQuick

// Text a person reads: plain text, in the palette's text colour, and in the
// accessibility tree (a plain Text is not, in this Qt version).
Text {
    color: Theme.textPrimary
    textFormat: Text.PlainText
    font.pixelSize: 13
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
