pragma ComponentBehavior: Bound

import Corvanta.Kit
import QtQuick
import QtQuick.Templates as T

// One of the five destinations above the conversations: its icon and label,
// accent and bold while it is the current one. A click, Space or Return
// chooses it (`activated`); a click also takes the keyboard focus.
T.AbstractButton {
    id: row

    property int destination: -1
    property int current: -1
    property string iconName
    readonly property bool selected: destination >= 0 && current === destination
    readonly property color ink: selected ? Theme.chosenRowText : Theme.textPrimary

    signal activated()

    width: parent ? parent.width : implicitWidth
    implicitHeight: 30
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: text

    onClicked: activated()
    Accessible.onPressAction: activated()
    Keys.onReturnPressed: activated()
    Keys.onEnterPressed: activated()

    // The content fills the row (a button has no padding).
    contentItem: Item {
        // The wash, made while the row is chosen, hovered or focused.
        OptionalItem {
            active: row.selected || row.hovered || row.activeFocus
            SidebarHighlight {
                chosen: row.selected
                focusRing: row.visualFocus
            }
        }
        Icon {
            x: 18
            y: (row.height - 14) / 2
            name: row.iconName
            size: 14
            weight: row.selected ? Font.Bold : Font.Normal
            color: row.ink
        }
        Text {
            x: 40
            y: (row.height - implicitHeight) / 2
            width: Math.max(0, row.width - 18 - 40)
            text: row.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: row.ink
            font.pixelSize: Theme.fontBody
            font.weight: row.selected ? Font.Bold : Font.Normal
        }
    }
}
