pragma ComponentBehavior: Bound
import Corvanta.Kit
import Corvanta.MattersVault
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// One conversation on the matters board: its title and how long ago its last
// message came. A click (or Return/Space) opens it; dragging carries its id
// as plain text to another column; the context menu (right click, or the
// Menu key) opens it, files it under a matter, takes it out of its matter or
// deletes it after a confirmation.
FocusScope {
    id: card

    required property var session
    required property MattersBoard board
    required property Item dragLayer

    // Read by the columns' drop areas: what this card's drag carries.
    readonly property string dragText: session.id
    readonly property bool filed: session.matterId !== undefined && session.matterId !== null
    property var assignTargets: []

    objectName: "matters.session." + session.id
    width: parent ? parent.width : 236
    implicitHeight: face.implicitHeight
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: session.title !== "" ? session.title : qsTr("Untitled chat")
    Accessible.description: face.timeText
    Accessible.onPressAction: card.board.open(card.session.id)

    Keys.onReturnPressed: board.open(session.id)
    Keys.onEnterPressed: board.open(session.id)
    Keys.onSpacePressed: board.open(session.id)
    Keys.onMenuPressed: openMenu(width / 2, height / 2)
    Keys.onPressed: event => {
        if (event.key === Qt.Key_F10 && event.modifiers & Qt.ShiftModifier) {
            openMenu(width / 2, height / 2)
            event.accepted = true
        }
    }

    function openMenu(x, y) {
        assignTargets = board.assignTargets(session.matterId)
        menu.popup(card, x, y)
        menu.forceActiveFocus()
    }

    CardFace {
        id: face
        anchors.fill: parent
        hovered: hover.hovered || card.activeFocus
        opacity: drag.active ? 0.35 : 1
    }

    HoverHandler {
        id: hover
    }
    TapHandler {
        acceptedButtons: Qt.LeftButton
        onTapped: card.board.open(card.session.id)
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: eventPoint => card.openMenu(eventPoint.position.x, eventPoint.position.y)
    }
    DragHandler {
        id: drag
        target: null
        onActiveChanged: {
            if (active) {
                ghost.grabOffset = Qt.point(centroid.pressPosition.x, centroid.pressPosition.y)
                ghost.Drag.hotSpot = ghost.grabOffset
                ghost.Drag.start()
            } else {
                ghost.Drag.drop()
            }
        }
    }

    // The card itself, following the pointer while it is dragged.
    CardFace {
        id: ghost
        property point grabOffset
        readonly property point pointer: card.dragLayer.mapFromItem(null, drag.centroid.scenePosition.x,
                                                                    drag.centroid.scenePosition.y)
        parent: card.dragLayer
        visible: drag.active
        width: card.width
        height: card.height
        x: pointer.x - grabOffset.x
        y: pointer.y - grabOffset.y
        hovered: true
        opacity: 0.92
        Drag.dragType: Drag.Internal
        Drag.keys: ["text/plain"]
        Drag.mimeData: ({ "text/plain": card.session.id })
        Drag.source: card
        Drag.supportedActions: Qt.MoveAction
    }

    BoardMenu {
        id: menu
        objectName: "matters.session." + card.session.id + ".menu"

        MenuEntry {
            objectName: "matters.session." + card.session.id + ".open"
            text: qsTr("Open")
            onTriggered: card.board.open(card.session.id)
        }
        MenuDivider {}
        BoardMenu {
            id: assignMenu
            objectName: "matters.session." + card.session.id + ".assign"
            title: qsTr("Assign to\u2026")

            Instantiator {
                model: card.assignTargets
                delegate: MenuEntry {
                    required property var modelData
                    objectName: "matters.session." + card.session.id + ".assign." + modelData.id
                    text: modelData.title
                            onTriggered: card.board.assign(card.session.id, modelData.id)
                }
                onObjectAdded: (index, object) => assignMenu.insertItem(index, object)
                onObjectRemoved: (index, object) => assignMenu.removeItem(object)
            }
        }
        MenuEntry {
            objectName: "matters.session." + card.session.id + ".unassign"
            visible: card.filed
            text: qsTr("Remove from matter")
            destructive: true
            onTriggered: card.board.unassign(card.session.id, card.session.matterId)
        }
        MenuDivider {}
        MenuEntry {
            objectName: "matters.session." + card.session.id + ".delete"
            text: qsTr("Delete Chat")
            destructive: true
            onTriggered: confirm.open()
        }
    }

    SheetPopup {
        id: confirm
        objectName: "matters.session." + card.session.id + ".confirm"
        heading: card.board.deleteChatTitle(card.session.title)
        sheetWidth: 380

        KitText {
            Layout.fillWidth: true
            text: qsTr("This permanently deletes the conversation. This can't be undone.")
            color: Theme.textSecondary
            wrapMode: Text.Wrap
        }
        buttons: [
            Item { Layout.fillWidth: true },
            BrandSecondaryButton {
                objectName: "matters.session.confirm.cancel"
                title: qsTr("Cancel")
                focus: true
                onClicked: confirm.close()
            },
            BrandSecondaryButton {
                objectName: "matters.session.confirm.delete"
                title: qsTr("Delete Chat")
                destructive: true
                onClicked: {
                    confirm.close()
                    card.board.deleteSession(card.session.id)
                }
            }
        ]
    }

    // The face of the card: title (two lines at most) and the relative time of
    // the last message, on the surface colour, tinted and outlined in the
    // accent colour while hovered.
    component CardFace: Rectangle {
        id: faceRoot
        property bool hovered: false
        readonly property string timeText: card.session.lastMessageAt !== undefined
                                           && card.session.lastMessageAt !== null
                                           ? Kit.relativeTimeText(card.session.lastMessageAt) : ""

        implicitHeight: column.implicitHeight + 20
        radius: 8
        color: Theme.surface
        border.width: 1
        border.color: hovered ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.3) : Theme.separator
        Behavior on border.color {
            ColorAnimation { duration: 120; easing.type: Easing.OutQuad }
        }

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, faceRoot.hovered ? 0.04 : 0)
            Behavior on color {
                ColorAnimation { duration: 120; easing.type: Easing.OutQuad }
            }
        }

        ColumnLayout {
            id: column
            x: 10
            y: 10
            width: parent.width - 20
            spacing: 4

            KitText {
                Layout.fillWidth: true
                text: card.session.title
                font.pixelSize: 12
                font.weight: Font.Medium
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            KitText {
                visible: faceRoot.timeText !== ""
                text: faceRoot.timeText
                font.pixelSize: 10
                color: Theme.textTertiary
            }
        }
    }
}
