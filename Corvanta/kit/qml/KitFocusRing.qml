import Corvanta.Kit
import QtQuick

// The keyboard focus's ring around a control: an accent line (1.5 px unless
// `border.width` says otherwise) along the edge of its parent (negative anchor
// margins put it outside), with the corner `radius` given. Shown while `shown`.
// Every kit button has one (KitButton); other controls bind `shown` to their
// activeFocus or visualFocus.
Rectangle {
    property bool shown: false

    anchors.fill: parent
    visible: shown
    color: "transparent"
    border.width: 1.5
    border.color: Theme.accentText
}
