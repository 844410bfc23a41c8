import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T

// A small square icon button: the symbol in the secondary text colour, turning
// accent on a faint accent square while the pointer is over it, with the
// pointing-hand cursor there. `help` is its tooltip and accessible name.
T.AbstractButton {
    id: button

    property string iconName
    property string help
    property real side: 26
    property int iconSize: 12
    property int iconWeight: Font.Normal
    property real cornerRadius: 6

    implicitWidth: side
    implicitHeight: side
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: help

    KitToolTip { text: button.help; shown: button.hovered }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    background: Rectangle {
        radius: button.cornerRadius
        color: button.hovered || button.visualFocus ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.1)
                                                    : "transparent"
        Behavior on color {
            ColorAnimation { duration: 120; easing.type: Easing.OutQuad }
        }
    }
    contentItem: Item {
        Icon {
            anchors.centerIn: parent
            name: button.iconName
            size: button.iconSize
            weight: button.iconWeight
            color: button.hovered || button.visualFocus ? Theme.accent : Theme.textSecondary
        }
    }
}
