import Corvanta.Kit
import QtQuick

// The face of a conversation card: its title (two lines at most) and the
// relative time of its last message, on the surface colour, tinted and
// outlined in the accent colour while hovered, ringed in it while focused. The card around it is the
// accessible button (its title and time), so these texts stay out of the
// accessibility tree.
Rectangle {
    id: face

    required property string title
    required property string timeText
    property bool hovered: false
    property bool focused: false

    implicitHeight: titleText.implicitHeight + (timeText !== "" ? timeLine.implicitHeight + 4 : 0) + 20
    radius: 8
    color: hovered ? Qt.tint(Theme.surface, Theme.accentHint)
                   : Theme.surface
    border.width: focused ? 2 : 1
    border.color: focused ? Theme.accentText
                          : hovered ? Theme.accentBorder : Theme.separator

    Text {
        id: titleText
        x: 10
        y: 10
        width: parent.width - 20
        text: face.title
        textFormat: Text.PlainText
        color: Theme.textPrimary
        font.pixelSize: Theme.fontCallout
        font.weight: Font.Medium
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
    }
    Text {
        id: timeLine
        objectName: "matters.card.time"
        x: 10
        anchors.top: titleText.bottom
        anchors.topMargin: 4
        visible: face.timeText !== ""
        text: face.timeText
        textFormat: Text.PlainText
        font.pixelSize: Theme.fontCaption
        color: Theme.textTertiary
    }
}
