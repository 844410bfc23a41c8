import Corvanta.Kit
import Corvanta.MattersVault
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The matters board: the header ("Matters", the hint and "New Matter"), then
// the Unassigned column and one column per active matter, most recently
// active first, side by side. A conversation is filed by dragging its card to
// another column. The board loads the matters and then the conversations each
// time it comes on screen.
Item {
    id: root

    required property MatterStore store
    // The conversation the chat shows, if any.
    property string openSessionId: ""

    // Navigation for the shell: open a conversation in the chat; start a new
    // chat (the open conversation was deleted here).
    signal openSessionRequested(string sessionId)
    signal newChatRequested

    // Scrolls to a conversation's card and gives it the focus; false when no
    // card shows it.
    function revealSession(sessionId: string): bool {
        const place = theBoard.locateSession(sessionId)
        if (place.y < 0)
            return false
        let column = null
        if (place.x < 0) {
            theBoardList.positionViewAtBeginning()
            column = theBoardList.headerItem ? theBoardList.headerItem.children[0] as UnassignedColumn : null
        } else {
            theBoardList.positionViewAtIndex(place.x, ListView.Contain)
            column = theBoardList.itemAtIndex(place.x) as MatterColumn
        }
        if (!column)
            return false
        const cards = column.cardList
        cards.positionViewAtIndex(place.y, ListView.Contain)
        const card = cards.itemAtIndex(place.y)
        if (!card)
            return false
        card.forceActiveFocus(Qt.OtherFocusReason)
        return true
    }

    objectName: "screen.matters"
    Accessible.role: Accessible.Pane
    Accessible.name: qsTr("Matters")

    MattersBoard {
        id: theBoard
        store: root.store
        openSessionId: root.openSessionId
        onOpenSessionRequested: sessionId => root.openSessionRequested(sessionId)
        onNewChatRequested: root.newChatRequested()
    }
    CreateMatterForm {
        id: createForm
        store: root.store
    }

    Component.onCompleted: {
        theBoard.start()
        if (theBoard.opensCreateSheet())
            createForm.present()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The header: the error banner, the title row, a divider.
        ErrorBanner {
            objectName: "matters.errorBanner"
            Layout.fillWidth: true
            message: theBoard.lastError
            retry: () => theBoard.retry()
            onDismiss: theBoard.clearLastError()
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 32
            Layout.rightMargin: 32
            Layout.topMargin: theBoard.lastError !== "" ? 16 : 24
            Layout.bottomMargin: 16
            spacing: 8

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                KitText {
                    text: qsTr("Matters")
                    font.pixelSize: Theme.fontLargeTitle
                    font.weight: Font.Bold
                    Accessible.role: Accessible.Heading
                }
                KitText {
                    Layout.fillWidth: true
                    text: qsTr("Drag conversations between columns to organize by matter.")
                    font.pixelSize: Theme.fontCallout
                    color: Theme.textSecondary
                    wrapMode: Text.Wrap
                }
            }
            KitPrimaryButton {
                objectName: "matters.newMatter"
                Layout.alignment: Qt.AlignBottom
                title: qsTr("New Matter")
                iconName: "folder.badge.plus"
                onClicked: createForm.present()
            }
        }
        BrandDivider {
            Layout.fillWidth: true
        }
        // The conversation list could not load: the columns hold no card, and
        // this says why, with Retry.
        KitInlineError {
            objectName: "matters.conversationsFailed"
            Layout.fillWidth: true
            Layout.leftMargin: 32
            Layout.rightMargin: 32
            Layout.topMargin: 16
            boxed: true
            heading: qsTr("Couldn't load your conversations.")
            text: theBoard.conversationsFailure
            pixelSize: Theme.fontFootnote
            KitSmallButton {
                objectName: "matters.conversationsFailed.retry"
                text: qsTr("Retry")
                onClicked: theBoard.retryConversations()
            }
        }

        // The columns, scrolled sideways under the fixed header; the scroll
        // bar sits in the strip below them.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BoardList {
                id: theBoardList
                objectName: "matters.board"
                anchors.fill: parent
                anchors.topMargin: 16
                anchors.bottomMargin: 24
                model: theBoard.columns
                // Qt 6.4 cannot make a ListView header of a bound file, so the
                // header and columns below reach this file's ids by name.
                // qmllint disable unqualified
                header: Item {
                    width: 260 + theBoardList.spacing
                    height: theBoardList.height
                    UnassignedColumn {
                        width: 260
                        height: parent.height
                        board: theBoard
                        cardMenu: theCardMenu
                        dragLayer: cardLayer
                        boardList: theBoardList
                    }
                }
                delegate: MatterColumn {
                    width: 260
                    height: theBoardList.height
                    board: theBoard
                    cardMenu: theCardMenu
                    matterMenu: theMatterMenu
                    dragLayer: cardLayer
                }
                // qmllint enable unqualified
            }
        }
    }

    // Cards being dragged float here, above the columns.
    CardDragLayer {
        id: cardLayer
        board: theBoard
        boardList: theBoardList
        anchors.fill: parent
        z: 10
    }

    CreateMatterSheet {
        form: createForm
    }
    // One card menu and one matter menu for the whole board, each with its sheets.
    CardMenu {
        id: theCardMenu
        board: theBoard
    }
    MatterMenu {
        id: theMatterMenu
        board: theBoard
    }
}
