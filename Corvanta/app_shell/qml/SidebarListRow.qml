pragma ComponentBehavior: Bound

import Corvanta.AppShell
import Corvanta.Kit
import QtQuick
import QtQuick.Templates as T

// One row of the sidebar's conversations list (SidebarRowModel): a group (its
// disclosure, icon, title and count), the "No chats" note of an open, empty
// matter (or that its chats are not loaded), or a conversation (its title or "Untitled chat", and the time since
// its last message). A click, Space or Return opens a conversation or opens and
// closes a group; Up and Down move between rows, Home and End to the first
// and the last, Left and Right close and open a group; the context menu or the
// menu key offers "Delete Chat". The list is one Tab stop: only its current
// row (the one last focused) takes the focus from Tab.
T.AbstractButton {
    id: row

    // The model's roles.
    required property int index
    required property int kind
    required property string key
    required property bool matter
    required property string title
    required property bool untitled
    required property int count
    required property bool expanded
    required property real lastMessageTime

    // The sidebar's controller; the conversation drawn selected; the moment
    // the times are measured from.
    property SidebarController controller
    property string selectedKey
    property real now: NaN

    readonly property bool group: kind === SidebarRowModel.Group
    readonly property bool note: kind === SidebarRowModel.NoChats
    readonly property bool session: kind === SidebarRowModel.Session
    readonly property bool selected: session && key === selectedKey
    // A conversation's title as the row shows it (empty when untitled).
    readonly property string rowTitle: title
    // The count of a group, the time since a conversation's last message.
    readonly property string trailing: group ? (matter && count === 0 ? "" : String(count))
                                       : session && controller ? controller.timeText(lastMessageTime, now) : ""
    // Set while the list keeps the row aside for reuse: it then answers to no name.
    property bool pooled: false

    // What the row asks of the sidebar.
    signal activated()
    signal menuRequested(bool atPointer)
    signal focusMoveRequested(int index, int step)
    signal focusEndRequested(int step)

    objectName: pooled ? "" : group ? (matter ? "sidebar.matter." + key : "sidebar.unfiled")
                                    : session ? "session." + key : "sidebar.noChats." + key
    width: ListView.view ? ListView.view.width : implicitWidth
    implicitHeight: group ? 30 : note ? 20 : 28
    // A row kept aside for reuse is no Tab stop (see DocumentRow.qml).
    enabled: !note && !pooled
    // Tab reaches the list's current row alone; the arrows move within the list.
    focusPolicy: ListView.isCurrentItem ? Qt.StrongFocus : Qt.ClickFocus
    hoverEnabled: true
    text: note ? (controller ? controller.noChatsText : "") : session && untitled ? qsTr("Untitled chat") : title
    Accessible.role: note ? Accessible.StaticText : Accessible.Button
    Accessible.name: trailing === "" ? text : text + ", " + trailing
    Accessible.description: group ? (expanded ? qsTr("Expanded") : qsTr("Collapsed")) : ""
    Accessible.focusable: !note

    // A row taken back for another row of the list keeps no keyboard focus:
    // the list keeps it (see DocumentRow.qml).
    ListView.onPooled: {
        row.focus = false
        row.pooled = true
    }
    ListView.onReused: row.pooled = false

    // Set at each press: whether the right button made it. Qt Quick's button
    // takes a right press as its own, so its click is left to the menu then.
    property bool pressedByRight: false
    onPressed: pressedByRight = rightTap.pressed
    onClicked: {
        if (!pressedByRight)
            activated()
    }
    Accessible.onPressAction: activated()
    Keys.onPressed: event => {
        switch (event.key) {
        case Qt.Key_Return:
        case Qt.Key_Enter:
            row.activated()
            break
        case Qt.Key_Up:
            row.focusMoveRequested(row.index - 1, -1)
            break
        case Qt.Key_Down:
            row.focusMoveRequested(row.index + 1, 1)
            break
        case Qt.Key_Home:
            row.focusEndRequested(-1)
            break
        case Qt.Key_End:
            row.focusEndRequested(1)
            break
        case Qt.Key_Left:
        case Qt.Key_Right:
            // Left closes an open group, Right opens a closed one.
            if (row.group && row.expanded === (event.key === Qt.Key_Left))
                row.activated()
            break
        case Qt.Key_Menu:
        case Qt.Key_F10:
            if (!row.session || (event.key === Qt.Key_F10 && !(event.modifiers & Qt.ShiftModifier))) {
                event.accepted = false  // the key goes on
                return
            }
            row.menuRequested(false)
            break
        default:
            event.accepted = false
            return
        }
        event.accepted = true
    }

    // The right button offers a conversation's menu; it never opens a
    // conversation, nor closes or opens a group (see pressedByRight). The
    // handler sees the press before the button does.
    TapHandler {
        id: rightTap
        acceptedButtons: Qt.RightButton
        onTapped: {
            if (row.session)
                row.menuRequested(true)
        }
    }

    // The content fills the row (a button has no padding), so the wash and
    // the group's images are placed in the row's own coordinates.
    contentItem: Item {
        // The wash, made while the row is chosen, hovered or focused: most
        // rows on screen are none of these and make no item for it.
        OptionalItem {
            active: row.selected || row.hovered || row.activeFocus
            SidebarHighlight {
                chosen: row.selected
                focusRing: row.visualFocus
            }
        }
        // A group's disclosure and icon (out of the accessibility tree: the
        // row names the group). Made for a group's row only: a conversation's
        // or a note's row (most rows) makes neither.
        OptionalItem {
            active: row.group
            Item {
                Icon {
                    x: 10
                    y: (row.height - 10) / 2
                    name: row.expanded ? "chevron.down" : "chevron.right"
                    size: 10
                    weight: Font.DemiBold
                    color: Theme.textTertiary
                }
                Icon {
                    x: 28
                    y: (row.height - 14) / 2
                    name: row.matter ? "folder" : "tray"
                    size: 14
                }
            }
        }
        Text {
            x: row.group ? 50 : 44
            y: (row.height - implicitHeight) / 2 - (row.note ? 1 : 0)
            width: Math.max(0, (row.trailing === "" ? row.width - 18 : trailingText.x - 6) - x)
            text: row.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: row.note || row.untitled ? Theme.textTertiary : row.selected ? Theme.chosenRowText : Theme.textPrimary
            font.pixelSize: row.note ? 11 : 13
            font.weight: row.selected ? Font.Bold : Font.Normal
        }
        Text {
            id: trailingText
            x: row.width - 18 - contentWidth
            y: (row.height - implicitHeight) / 2
            visible: row.trailing !== ""
            text: row.trailing
            textFormat: Text.PlainText
            objectName: row.session ? "sidebar.row.time" : ""
            color: row.selected ? Theme.chosenRowDetail : Theme.textSecondary
            font.pixelSize: Theme.fontFootnote
        }
    }
}
