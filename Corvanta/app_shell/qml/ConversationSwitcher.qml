pragma ComponentBehavior: Bound

import Corvanta.ChatEngine
import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T

// The quick switcher (Go → "Find Conversation…", Ctrl+K, or the sidebar's
// Search): a field over the list of conversations whose title or matter holds
// the text, the matching part in the accent colour. Up and Down move the
// choice, Return opens it (chosen), Escape closes and gives the focus back to
// where it was. With no text the list holds the most recent conversations; with
// no match, a line says so.
//
//     ConversationSwitcher { results: AppState.switcher; onChosen: id => … }
BrandSheet {
    id: popup

    // The list of conversations that match: the field's text is its query.
    required property ConversationSwitcherModel results
    // Where the focus goes back to when the switcher closes without a choice.
    property Item returnFocusTo: null

    signal chosen(string sessionId)

    function show() {
        const window = popup.parent ? popup.parent.Window.window : null
        returnFocusTo = window ? window.activeFocusItem : null
        field.text = ""
        open()
    }
    function choose(row: int) {
        const id = popup.results.sessionIdAt(row)
        if (id === "")
            return
        returnFocusTo = null
        close()
        chosen(id)
    }
    function move(step: int) {
        if (popup.results.count === 0)
            return
        list.currentIndex = Math.max(0, Math.min(popup.results.count - 1, list.currentIndex + step))
        list.positionViewAtIndex(list.currentIndex, ListView.Contain)
    }

    objectName: "switcher"
    parent: T.Overlay.overlay
    anchors.centerIn: undefined
    width: Math.min(560, parent ? parent.width - 32 : 560)
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round(Math.min(96, parent.height * 0.12)) : 0
    padding: 10
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    onOpened: field.forceActiveFocus(Qt.PopupFocusReason)
    onClosed: {
        if (returnFocusTo)
            returnFocusTo.forceActiveFocus(Qt.PopupFocusReason)
        returnFocusTo = null
    }

    Binding {
        target: popup.results
        property: "query"
        value: field.text
    }
    Binding {
        target: popup.results
        property: "highlightColor"
        value: Theme.accentText
    }
    Connections {
        target: popup.results
        function onModelReset() {
            list.currentIndex = popup.results.count > 0 ? 0 : -1
        }
    }

    contentItem: ColumnLayout {
        spacing: 6
        Accessible.role: Accessible.Dialog
        Accessible.name: qsTr("Find Conversation")

        BrandTextField {
            id: field
            objectName: "switcher.field"
            Layout.fillWidth: true
            implicitHeight: 36
            font.pixelSize: Theme.fontBodyLarge
            placeholderText: qsTr("Find a conversation or matter")
            Accessible.name: qsTr("Find Conversation")
            Accessible.description: popup.results.statusText
            Keys.onUpPressed: popup.move(-1)
            Keys.onDownPressed: popup.move(1)
            Keys.onReturnPressed: popup.choose(list.currentIndex)
            Keys.onEnterPressed: popup.choose(list.currentIndex)
        }

        KitText {
            objectName: "switcher.status"
            Layout.fillWidth: true
            Layout.leftMargin: 4
            text: popup.results.statusText
            font.pixelSize: Theme.fontFootnote
            color: Theme.textSecondary
            elide: Text.ElideRight
        }

        ListView {
            id: list
            objectName: "switcher.results"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(contentHeight, 360)
            visible: popup.results.count > 0
            clip: true
            model: popup.results
            currentIndex: 0
            keyNavigationEnabled: false
            boundsBehavior: Flickable.StopAtBounds
            reuseItems: true
            Accessible.role: Accessible.List
            Accessible.name: popup.results.statusText
            ScrollBar.vertical: ScrollBar {}

            delegate: ItemDelegate {
                id: row
                required property int index
                required property string titleMarkup
                required property string matterMarkup
                required property string accessibleName

                width: ListView.view.width
                focusPolicy: Qt.NoFocus
                highlighted: ListView.isCurrentItem
                hoverEnabled: true
                topPadding: 7
                bottomPadding: 7
                leftPadding: 10
                rightPadding: 10
                Accessible.role: Accessible.ListItem
                Accessible.name: accessibleName
                Accessible.selected: highlighted
                onClicked: popup.choose(index)

                background: Rectangle {
                    radius: 7
                    color: row.highlighted ? Theme.accentWash
                                           : row.hovered ? Theme.hoverFill : "transparent"
                }
                contentItem: Column {
                    spacing: 2
                    // The markup is the model's own: the service's text escaped,
                    // the matching part marked.
                    Text {
                        width: parent.width
                        text: row.titleMarkup
                        textFormat: Text.StyledText
                        font.pixelSize: Theme.fontBody
                        font.weight: Font.Medium
                        color: Theme.textPrimary
                        elide: Text.ElideRight
                    }
                    Text {
                        width: parent.width
                        visible: row.matterMarkup !== ""
                        text: row.matterMarkup
                        textFormat: Text.StyledText
                        font.pixelSize: Theme.fontFootnote
                        color: Theme.textSecondary
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }
}
