import Corvanta.Assistance
import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic

// One row of the skills list: a category caption, an information row for a
// skill that cannot be clicked, or a button that loads the skill's prompt (or,
// for "Report an Issue", turns report mode on).
Item {
    id: root

    required property skillListRow row

    signal chosen()

    implicitHeight: row.isCaption ? caption.implicitHeight + caption.topPadding + 2
                    : row.isClickable ? button.implicitHeight : info.implicitHeight + 8
    objectName: row.isCaption ? "" : row.identifier

    KitText {
        id: caption
        visible: root.row.isCaption
        width: parent.width
        topPadding: root.row.isFirstCaption ? 0 : 8
        text: root.row.caption
        font.pixelSize: Theme.fontCaption
        font.weight: Font.Bold
        font.letterSpacing: 0.5
        color: Theme.textSecondary
        Accessible.role: Accessible.Heading
        Accessible.ignored: !visible  // a row is one of the three kinds; the others stay out of the tree
    }

    // A skill that cannot be clicked: its symbol, title and helper text.
    Row {
        id: info
        visible: !root.row.isCaption && !root.row.isClickable
        x: 6
        y: 4
        width: parent.width - 12
        spacing: 8
        Accessible.role: Accessible.StaticText
        Accessible.ignored: !visible
        Accessible.name: root.row.helperText === "" ? root.row.title : root.row.title + ", " + root.row.helperText

        Item {
            width: 16
            height: 16
            Icon {
                anchors.centerIn: parent
                name: root.row.isCaption ? "" : root.row.symbol
                size: 12
                weight: Font.Medium
                color: Theme.textSecondary
            }
        }
        Column {
            width: parent.width - 24
            spacing: 2
            Text {
                width: parent.width
                text: root.row.title
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font.pixelSize: Theme.fontCallout
                font.weight: Font.Medium
                color: Theme.textPrimary
            }
            Text {
                width: parent.width
                visible: root.row.helperText !== ""
                text: root.row.helperText
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pixelSize: Theme.fontFootnote
                color: Theme.textTertiary
            }
        }
    }

    AbstractButton {
        id: button
        visible: !root.row.isCaption && root.row.isClickable
        width: parent.width
        implicitHeight: label.implicitHeight + 8
        Accessible.role: Accessible.Button
        Accessible.name: root.row.title
        Accessible.ignored: !visible
        onClicked: root.chosen()

        HoverHandler { cursorShape: Qt.PointingHandCursor }

        background: Rectangle {
            radius: 4
            color: button.down ? Theme.accentPressed
                 : button.hovered ? Theme.accentHover
                 : root.row.isReport ? Theme.highlightHint
                 : "transparent"
            border.width: button.visualFocus ? 1 : 0
            border.color: Theme.accentText
            // The report skill's mark along the leading edge.
            Rectangle {
                visible: root.row.isReport
                width: 2
                height: parent.height
                color: Theme.highlight
            }
        }

        contentItem: Item {
            implicitHeight: label.implicitHeight
            Row {
                id: label
                x: 6
                y: 4
                spacing: 8
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: root.row.isCaption ? "" : root.row.symbol
                    size: 12
                    weight: root.row.isReport ? Font.DemiBold : Font.Medium
                    color: root.row.isReport ? Theme.highlightText : Theme.textPrimary
                }
                Text {
                    objectName: root.row.identifier + ".title"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, button.width - 12 - 20 - (pill.visible ? pill.width + 8 : 0))
                    text: root.row.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: Theme.fontCallout
                    font.weight: root.row.isReport ? Font.DemiBold : Font.Medium
                    color: root.row.isReport ? Theme.highlightText : Theme.textPrimary
                }
            }
            BrandPill {
                id: pill
                visible: root.row.isReport
                anchors.right: parent.right
                anchors.rightMargin: 6
                anchors.verticalCenter: label.verticalCenter
                text: qsTr("NEW")
                background: Theme.highlightWash
                foreground: Theme.highlightText
            }
        }
    }
}
