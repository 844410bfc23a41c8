pragma ComponentBehavior: Bound
import Corvanta.Kit
import Corvanta.MattersVault
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T

// The board's one card menu, opened for the card asked: open the conversation,
// file it under another active matter, take it out of its matter, or delete it
// after a confirmation. The menu and the sheet are made the first time they
// open. What they act on is copied as the menu opens, so a card that scrolls
// away (and its delegate with it) leaves them working.
Item {
    id: cardMenu

    required property MattersBoard board
    property string sessionId: ""
    property string title: ""
    property string matterId: ""
    // What the menu offers, from the board as it opens.
    property list<matter> assignTargets: []
    // The window's overlay, where the confirmation shows.
    readonly property Item overlay: T.Overlay.overlay

    property KitMenu menu: null
    property KitSheet confirm: null

    // Opens the menu at (x, y) of `card`, for the conversation given.
    function openFor(card: Item, x: real, y: real, sessionId: string, title: string, matterId: string) {
        cardMenu.sessionId = sessionId
        cardMenu.title = title
        cardMenu.matterId = matterId
        assignTargets = board.assignTargets(matterId === "" ? null : matterId)
        if (!menu) {
            menuComponent.active = true
            menu = menuComponent.object as KitMenu
        }
        menu.popup(card, x, y)
        menu.forceActiveFocus()
    }

    function confirmDelete() {
        if (!confirm) {
            confirmComponent.active = true
            confirm = confirmComponent.object as KitSheet
        }
        confirm.open()
    }

    OptionalItem {
        id: menuComponent
        active: false

        KitMenu {
            id: menu
            parent: cardMenu
            objectName: "matters.session." + cardMenu.sessionId + ".menu"
            title: qsTr("Actions for \u201C%1\u201D").arg(cardMenu.title)

            KitMenuItem {
                objectName: "matters.session." + cardMenu.sessionId + ".open"
                text: qsTr("Open")
                onTriggered: cardMenu.board.open(cardMenu.sessionId)
            }
            KitMenuSeparator {}
            KitMenu {
                id: assignMenu
                objectName: "matters.session." + cardMenu.sessionId + ".assign"
                title: qsTr("Assign to\u2026")

                Instantiator {
                    model: cardMenu.assignTargets
                    delegate: KitMenuItem {
                        required property matter modelData
                        objectName: "matters.session." + cardMenu.sessionId + ".assign." + modelData.id
                        text: modelData.title
                        onTriggered: cardMenu.board.assign(cardMenu.sessionId, modelData.id)
                    }
                    onObjectAdded: (index, object) => assignMenu.insertItem(index, object)
                    onObjectRemoved: (index, object) => assignMenu.removeItem(object)
                }
            }
            KitMenuItem {
                objectName: "matters.session." + cardMenu.sessionId + ".unassign"
                shown: cardMenu.matterId !== ""
                text: qsTr("Remove from matter")
                destructive: true
                onTriggered: cardMenu.board.unassign(cardMenu.sessionId, cardMenu.matterId)
            }
            KitMenuSeparator {}
            KitMenuItem {
                objectName: "matters.session." + cardMenu.sessionId + ".delete"
                text: qsTr("Delete Chat")
                destructive: true
                onTriggered: cardMenu.confirmDelete()
            }
        }
    }

    OptionalItem {
        id: confirmComponent
        active: false

        KitSheet {
            id: confirm
            parent: cardMenu.overlay
            objectName: "matters.session." + cardMenu.sessionId + ".confirm"
            heading: cardMenu.board.deleteChatTitle(cardMenu.title)
            sheetWidth: 380
            // What can't be undone is never the default.
            defaultButton: confirmCancel

            KitText {
                Layout.fillWidth: true
                text: qsTr("This permanently deletes the conversation. This can't be undone.")
                color: Theme.textSecondary
                wrapMode: Text.Wrap
            }
            buttons: [
                Item { Layout.fillWidth: true },
                KitSecondaryButton {
                    id: confirmCancel
                    objectName: "matters.session.confirm.cancel"
                    title: qsTr("Cancel")
                    focus: true
                    onClicked: confirm.close()
                },
                KitSecondaryButton {
                    objectName: "matters.session.confirm.delete"
                    title: qsTr("Delete Chat")
                    destructive: true
                    onClicked: {
                        confirm.close()
                        cardMenu.board.deleteSession(cardMenu.sessionId)
                    }
                }
            ]
        }
    }
}
