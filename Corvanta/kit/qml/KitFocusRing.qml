import Corvanta.Kit
import QtQuick

// The keyboard focus's ring around a control: a 1.5 px accent line along the
// edge of its parent, following the parent's corner `radius`. Shown while
// `shown` (bind it to the control's activeFocus or visualFocus).
Rectangle {
    property bool shown: false

    anchors.fill: parent
    visible: shown
    color: "transparent"
    border.width: 1.5
    border.color: Theme.accent
}
