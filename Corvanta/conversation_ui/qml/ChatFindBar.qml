import Corvanta.ConversationUi
import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The find bar over the open conversation (Edit → "Find…", Ctrl+F): the field,
// "3 of 17", previous and next, and close. Return or F3 goes to the next
// match, Shift with either to the previous one; Escape closes (closeRequested).
// The search waits for a pause in typing, so a key never waits for it: the
// field's text reaches the finder `searchPause` ms after the last key, or at
// once when the field is emptied or a key walks the matches.
//
//     ChatFindBar { finder: theFinder; onCloseRequested: … }
Rectangle {
    id: bar

    required property ConversationFinder finder
    readonly property alias text: field.text

    // How long typing must pause before the search runs.
    property int searchPause: 180

    signal closeRequested

    function focusField() {
        field.forceActiveFocus(Qt.ShortcutFocusReason)
        field.selectAll()
    }
    function clear() {
        field.text = ""
    }
    // Searches for the field's text now, if it waits for a pause.
    function searchNow() {
        pause.stop()
        bar.finder.query = field.text
    }
    // Drops a search that waits (the bar closes: the finder is emptied).
    function cancelSearch() {
        pause.stop()
    }
    // The next and previous match; a search that waits runs first, and its
    // first match is the one shown.
    function next() {
        if (pause.running || bar.finder.query !== field.text)
            searchNow()
        else
            bar.finder.next()
    }
    function previous() {
        if (pause.running || bar.finder.query !== field.text)
            searchNow()
        else
            bar.finder.previous()
    }

    Timer {
        id: pause
        interval: bar.searchPause
        onTriggered: bar.searchNow()
    }

    objectName: "chat.findBar"
    implicitWidth: 420
    implicitHeight: 44
    radius: 10
    color: Theme.surface
    border.width: 1
    border.color: Theme.separator
    Accessible.role: Accessible.ToolBar
    Accessible.name: qsTr("Find in conversation")

    BrandShadow {
        z: -1
        anchors.fill: parent
        radius: bar.radius
        offset: 2
        strength: 0.05
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 6
        spacing: 4

        BrandTextField {
            id: field
            objectName: "chat.find.field"
            Layout.fillWidth: true
            implicitHeight: 30
            placeholderText: qsTr("Find in conversation")
            Accessible.name: qsTr("Find in conversation")
            Accessible.description: bar.finder.statusText
            onTextChanged: {
                if (!bar.visible)
                    return
                if (text === "")
                    bar.searchNow()
                else
                    pause.restart()
            }
            Keys.onPressed: event => {
                if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_F3) {
                    if (event.modifiers & Qt.ShiftModifier)
                        bar.previous()
                    else
                        bar.next()
                    event.accepted = true
                } else if (event.key === Qt.Key_Escape) {
                    bar.closeRequested()
                    event.accepted = true
                }
            }
        }
        KitText {
            objectName: "chat.find.status"
            Layout.minimumWidth: 64
            horizontalAlignment: Text.AlignHCenter
            text: bar.finder.statusText
            font.pixelSize: Theme.fontCallout
            color: bar.finder.count === 0 && field.text !== "" ? Theme.dangerText : Theme.textSecondary
        }
        KitIconButton {
            objectName: "chat.find.previous"
            iconName: "chevron.up"
            enabled: bar.finder.count > 0
            focusPolicy: Qt.StrongFocus
            tooltip: qsTr("Previous match (Shift+F3)")
            accessibleName: qsTr("Previous match")
            onClicked: bar.previous()
        }
        KitIconButton {
            objectName: "chat.find.next"
            iconName: "chevron.down"
            enabled: bar.finder.count > 0
            focusPolicy: Qt.StrongFocus
            tooltip: qsTr("Next match (F3)")
            accessibleName: qsTr("Next match")
            onClicked: bar.next()
        }
        KitIconButton {
            objectName: "chat.find.close"
            iconName: "xmark"
            focusPolicy: Qt.StrongFocus
            tooltip: qsTr("Close (Escape)")
            accessibleName: qsTr("Close find")
            onClicked: bar.closeRequested()
        }
    }
}
