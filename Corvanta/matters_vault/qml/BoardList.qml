import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic

// The board's columns side by side: a horizontal list that makes only the
// columns in view. It scrolls sideways anywhere over it: the wheel (Shift with
// it over the cards, which scroll up and down without), a horizontal wheel or
// tilt, the scroll bar below the columns, and the arrow, Home and End keys
// from a card. A card or button that takes the focus brings its column into
// view, and Tab walks the columns left to right.
// A press on a card starts its drag, so the list is not flicked.
ListView {
    id: list

    // The width a column takes, gap included.
    readonly property real step: 276

    function scrollSideways(delta: real) {
        const first = originX - leftMargin
        const last = Math.max(first, originX + contentWidth + rightMargin - width)
        contentX = Math.max(first, Math.min(last, contentX - delta))
    }

    orientation: ListView.Horizontal
    interactive: false
    flickableDirection: Flickable.HorizontalFlick
    cacheBuffer: 0
    clip: true
    spacing: 16
    leftMargin: 32
    rightMargin: 32
    boundsBehavior: Flickable.StopAtBounds
    keyNavigationEnabled: false
    // The margin shows the whole column around a focused card.
    FocusInView.enabled: true
    FocusInView.margin: 16
    ScrollBar.horizontal: ScrollBar {
        objectName: "matters.board.scrollBar"
        parent: list.parent
        anchors.left: list.left
        anchors.right: list.right
        anchors.top: list.bottom
        anchors.topMargin: 6
        anchors.leftMargin: list.leftMargin
        anchors.rightMargin: list.rightMargin
        policy: list.contentWidth + list.leftMargin + list.rightMargin > list.width ? ScrollBar.AlwaysOn
                                                                                    : ScrollBar.AlwaysOff
        Accessible.name: qsTr("Scroll the matters sideways")
    }

    WheelHandler {
        orientation: Qt.Horizontal | Qt.Vertical  // either turn, not only the vertical one
        acceptedModifiers: Qt.KeyboardModifierMask
        onWheel: event => {
            const delta = event.pixelDelta.x !== 0 || event.pixelDelta.y !== 0 ? event.pixelDelta : event.angleDelta
            list.scrollSideways(delta.x !== 0 ? delta.x : delta.y)
        }
    }
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Left)
            list.scrollSideways(list.step)
        else if (event.key === Qt.Key_Right)
            list.scrollSideways(-list.step)
        else if (event.key === Qt.Key_Home)
            list.scrollSideways(list.contentWidth + list.width)
        else if (event.key === Qt.Key_End)
            list.scrollSideways(-(list.contentWidth + list.width))
        else
            return
        event.accepted = true
    }
}
