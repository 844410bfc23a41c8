pragma ComponentBehavior: Bound

import Corvanta.AppShell
import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T

// The left column: the five destinations ("Workspace"), the conversations
// grouped by matter ("Matters"), and the user's footer floating over the
// bottom edge. Choosing a row asks the shell to switch via selectionRequested.
//
// The destinations (SidebarDestinationRow) and the rows of the list
// (SidebarListRow) are buttons; the list makes only the rows on screen and
// reuses them as it scrolls. Menus and dialogs are created when they open.
Item {
    id: root

    // The shell's current destination, and the way to change it.
    property int selection: AppDestination.Chat
    signal selectionRequested(int destination)

    property real footerHeight: 0
    // The moment the relative times are measured from: the one clock the
    // matters board's times follow too.
    readonly property double nowTime: RelativeClock.nowTime

    // The conversation drawn selected: the open one while the chat shows.
    readonly property string selectedKey: selection === AppDestination.Chat && sidebar.openSessionID !== undefined
                                          ? sidebar.openSessionID : ""

    // The window's overlay, where the dialog and the menu open.
    readonly property Item overlay: T.Overlay.overlay

    objectName: "sidebar"
    implicitWidth: 264

    SidebarController {
        id: sidebar
        app: AppState
    }

    SidebarSlot {
        id: slot
    }

    // The conversations are a virtualised list over the controller's flat rows:
    // only the rows on screen (and a little around) exist, so the relative-time
    // tick and a changed row cost the same at ten conversations as at thousands.
    KitList {
        id: list
        objectName: "sidebar.list"
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: sidebar.rows
        reuseItems: true
        Accessible.role: Accessible.List
        Accessible.name: qsTr("Sidebar")
        ScrollBar.vertical: ScrollBar {}

        // The list is one Tab stop: its current row, the one the focus was in
        // last (the first at the start), which the list keeps made wherever
        // it scrolls; the arrows, Home and End move within it.
        currentIndex: -1
        onCountChanged: root.keepTabStop()
        onCurrentItemChanged: root.keepTabStop()

        // The header and footer are the sidebar's own items below, put into
        // the places the list makes for them.
        header: slot.place
        footer: slot.place

        // One row of the conversations' list (see SidebarListRow.qml).
        delegate: SidebarListRow {
            id: listRow
            controller: sidebar
            selectedKey: root.selectedKey
            now: root.nowTime
            onActivated: {
                if (sidebar.activateRow(listRow.index))
                    root.selectionRequested(AppDestination.Chat)
            }
            onMenuRequested: atPointer => contextMenu.open(listRow, listRow.key, atPointer)
            onFocusMoveRequested: (index, step) => root.focusRow(index, step)
            onFocusEndRequested: step => root.focusRow(step < 0 ? 0 : list.count - 1, -step)
            onActiveFocusChanged: {
                if (listRow.activeFocus) {
                    list.currentIndex = listRow.index
                    list.positionViewAtIndex(listRow.index, ListView.Contain)
                }
            }
        }
    }

    // The list's header: the destinations, then the "Matters" heading. As wide
    // as the sidebar (the list fills it), a width it has from the start: the
    // list, sized only once it is complete, would have it lay out its rows at
    // no width first (a column skips such rows) and the list place and make
    // its first rows under a header a third as tall as it is.
    Column {
        parent: list.headerItem
        width: root.width
        topPadding: 8

        SidebarSearchButton {
            x: 12
            width: parent.width - 24
        }
        SectionHeader { text: qsTr("Workspace") }
        DestinationRow {
            objectName: "sidebar.chat"
            destination: AppDestination.Chat
            iconName: "bubble.left.and.text.bubble.right"
            text: qsTr("Chat")
        }
        DestinationRow {
            objectName: "sidebar.vault"
            destination: AppDestination.Vault
            iconName: "tray.full"
            text: qsTr("Vault")
        }
        DestinationRow {
            objectName: "sidebar.matters"
            destination: AppDestination.Matters
            iconName: "folder.badge.gearshape"
            text: qsTr("Matters")
        }
        DestinationRow {
            objectName: "sidebar.dashboard"
            destination: AppDestination.Dashboard
            iconName: "chart.bar.xaxis"
            text: qsTr("Dashboard")
        }
        DestinationRow {
            objectName: "sidebar.briefcase"
            destination: AppDestination.Referrals
            iconName: "gift"
            text: qsTr("Briefcase")
        }
        SectionHeader { text: qsTr("Matters") }
        // The list could not load: said above the matters' groups, which show
        // without their conversations; never "No conversations yet."
        KitInlineError {
            objectName: "sidebar.loadFailed"
            x: 12
            width: parent.width - 24
            boxed: true
            heading: qsTr("Couldn't load your conversations.")
            text: sidebar.loadFailure
            pixelSize: Theme.fontFootnote
            KitSmallButton {
                objectName: "sidebar.retry"
                text: qsTr("Retry")
                onClicked: sidebar.retryLoad()
            }
        }
        Item {
            width: 1
            height: sidebar.loadFailure !== "" ? 6 : 0
        }
    }

    // The list's footer: the empty note, and room for the last rows to scroll
    // out from under the user's card.
    Column {
        parent: list.footerItem
        width: list.width

        KitText {
            objectName: "sidebar.empty"
            visible: sidebar.showEmptyNote
            leftPadding: 20
            topPadding: 4
            text: qsTr("No conversations yet.")
            font.pixelSize: Theme.fontFootnote
            color: Theme.textTertiary
        }
        Item {
            width: 1
            height: root.footerHeight
        }
    }

    // The soft bottom edge of the list under the footer.
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: Math.max(0, root.footerHeight)
        gradient: Gradient {
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 1; color: Theme.footerFade }
        }
    }

    UserMenuFooter {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        maxWidth: root.width
        onHeightChanged: root.footerHeight = height
        Component.onCompleted: root.footerHeight = height
    }

    // The delete confirmation, made while a deletion awaits it.
    OptionalItem {
        id: deleteDialog
        active: sidebar.deletePending
        SidebarDeleteDialog {
            parent: root.overlay
            controller: sidebar
        }
    }

    // "Delete Chat" for one conversation: made when a row asks for it, let go
    // once it closes.
    OptionalItem {
        id: contextMenu
        property string sessionID
        active: false
        delegate: SidebarContextMenu {
            parent: root.overlay
            controller: sidebar
            sessionID: contextMenu.sessionID
            // Safe from its own signal: the menu is freed once it is handled.
            onClosed: contextMenu.active = false
        }

        function open(row: Item, sessionID: string, atPointer: bool) {
            active = false
            contextMenu.sessionID = sessionID
            active = true
            const menu = object as SidebarContextMenu
            if (atPointer)
                menu.popup()
            else
                menu.popup(row, 44, row.height)
        }
    }

    // ---- Components -------------------------------------------------------

    component SectionHeader: KitText {
        leftPadding: 16
        topPadding: 12
        bottomPadding: 4
        font.pixelSize: Theme.fontFootnote
        font.weight: Font.DemiBold
        color: Theme.textTertiary
        Accessible.role: Accessible.Heading
    }

    // One of the five destinations (see SidebarDestinationRow.qml).
    component DestinationRow: SidebarDestinationRow {
        current: root.selection
        onActivated: root.selectionRequested(destination)
    }

    // Keeps the list's one Tab stop on a row that takes the focus: the first
    // such row once there are rows, the next one when the current row is a
    // note (a row became one as rows came and went).
    function keepTabStop() {
        if (list.count === 0)
            return
        // A current row not made yet is checked once the list makes it.
        const current = list.currentItem
        if (list.currentIndex >= 0 && (!current || current.enabled))
            return
        const from = Math.max(0, list.currentIndex)
        for (let step = 1; step >= -1; step -= 2) {
            for (let i = from; i >= 0 && i < list.count; i += step) {
                const row = list.itemAtIndex(i)
                if (i !== list.currentIndex && (!row || row.enabled)) {
                    list.currentIndex = i
                    return
                }
            }
        }
    }

    // Moves the keyboard focus to the row at `index`, skipping notes in `step`'s direction.
    function focusRow(index: int, step: int) {
        for (let i = index; i >= 0 && i < list.count; i += step) {
            list.positionViewAtIndex(i, ListView.Contain)
            const row = list.itemAtIndex(i)
            if (row && row.enabled) {
                row.forceActiveFocus(Qt.TabFocusReason)
                return
            }
        }
    }
}
