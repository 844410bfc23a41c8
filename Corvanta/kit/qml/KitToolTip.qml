pragma ComponentBehavior: Bound
import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T

// The one tooltip of the application. Its text is always plain text: what the
// service sends (a file name, a document title, an error) is shown as it is
// and can never make the application fetch anything. The tooltip is made only
// while it is wanted, so a list of buttons costs nothing until one is hovered.
// Its colours follow the theme. A click or a dialog that moves the focus, or
// another window, puts it away until the pointer has left and come back; it
// does not show while a popup it is not in (a dialog) holds the keyboard.
//
//     Button {
//         id: button
//         KitToolTip { text: qsTr("Copy"); shown: button.hovered }
//     }
Item {
    id: root

    property string text
    // Shown while true (and the text is not empty), after the delay.
    property bool shown: false
    property int delay: 600

    // Set when the focus moves while the tip is shown; cleared with `shown`.
    property bool dismissed: false

    // The holder itself takes no place in a row or layout; the tooltip is a
    // popup of its parent.
    visible: false

    onShownChanged: root.dismissed = false

    // The frame of the popup (a dialog, a sheet, a menu) that holds `item`:
    // its ancestor placed in the window's overlay; null for an item of the
    // window itself.
    function frameOf(item: Item): Item {
        const overlay = T.Overlay.overlay
        for (let at = item; at && overlay; at = at.parent) {
            if (at.parent === overlay)
                return at
        }
        return null
    }
    // Set while a popup the control is not in holds the keyboard (a dialog
    // opened over it): the pointer may still reach the control beneath, but
    // its tip does not show over the dialog.
    readonly property bool underPopup: root.shown && frameOf(root.Window.activeFocusItem) !== frameOf(root.parent)

    Connections {
        target: root.shown ? root.Window.window : null
        function onActiveFocusItemChanged() { root.dismissed = true }
        function onActiveChanged() { root.dismissed = true }
    }

    OptionalItem {
        active: root.shown && !root.dismissed && !root.underPopup && root.text !== ""
        delegate: ToolTip {
            id: tip

            parent: root.parent
            delay: root.delay
            text: root.text
            visible: true

            contentItem: Text {
                text: tip.text
                textFormat: Text.PlainText
                font: tip.font
                wrapMode: Text.Wrap
                color: Theme.textPrimary
                Accessible.role: Accessible.ToolTip
                Accessible.name: tip.text
            }
            background: Rectangle {
                radius: 4
                color: Theme.controlBackground
                border.width: 1
                border.color: Theme.separator
            }
        }
    }
}
