pragma ComponentBehavior: Bound
import Corvanta.Kit
import QtQuick
import QtQuick.Templates as T

// What every button of the kit shares, written once: its name for the screen
// reader, its tooltip and its keyboard focus ring. Hover follows the platform
// (`Qt.styleHints.useHoverEffects`), as Qt Quick's own buttons do. Return and Enter
// press a focused button as Space does (installButtonKeys()). The variants draw
// themselves on top of it:
//
//   KitPrimaryButton    the prominent action, filled with the accent
//   KitSecondaryButton  a bordered action in the accent (or danger) tone
//   KitSmallButton        a bordered button at the small control size
//   KitIconButton         a borderless symbol
//   KitRoundButton        a round symbol on glass, or on the accent when prominent
//   KitRowButton          a small symbol of a list row, lit in the accent
//   KitLinkButton         a text link
//   KitAlertButton        an answer of a KitAlert
//
// `tooltip` is the tooltip; the accessible name is `accessibleName`, else the
// text, else `tooltip`. The ring is a line of `ringWidth` along the button's edge
// (`ringOutsetX`, `ringOutsetY` beyond it), named "<objectName>.focusRing".
// Neither is made with the button: both while the pointer is on it, and from the
// first time the keyboard focuses it on (the ring hidden while unfocused).
//
//     KitIconButton { iconName: "xmark"; tooltip: qsTr("Close"); onClicked: sheet.close() }
T.Button {
    id: control

    property string tooltip: ""
    property string accessibleName: ""

    // The focus ring: shown while the keyboard has put the focus here, or a
    // sheet or alert has at opening (the answer Enter gives, in view).
    property bool ringShown: visualFocus || (activeFocus && focusReason === Qt.PopupFocusReason)
    property real ringWidth: 2
    property real ringRadius: 6
    property color ringColour: Theme.accentText
    property real ringOutsetX: 0
    property real ringOutsetY: 0

    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: accessibleName !== "" ? accessibleName : text !== "" ? text : tooltip
    Accessible.description: tooltip !== Accessible.name ? tooltip : ""

    // The tooltip and the ring are made when first wanted, not with the button:
    // a list's rows hold many buttons that are never hovered or focused. They
    // go when the pointer leaves, unless the keyboard has focused the button
    // once: then they stay (the ring hidden while unfocused), so whoever holds
    // the ring keeps a live item.
    property bool ringMade: false
    onRingShownChanged: if (ringShown) ringMade = true
    Component.onCompleted: if (ringShown) ringMade = true

    OptionalItem {
        active: control.ringMade || control.hovered && control.tooltip !== ""
        KitFocusRing {
            parent: control
            objectName: control.objectName !== "" ? control.objectName + ".focusRing" : ""
            z: 1
            anchors.leftMargin: -control.ringOutsetX
            anchors.rightMargin: -control.ringOutsetX
            anchors.topMargin: -control.ringOutsetY
            anchors.bottomMargin: -control.ringOutsetY
            shown: control.ringShown
            radius: control.ringRadius
            border.width: control.ringWidth
            border.color: control.ringColour

            KitToolTip {
                parent: control
                text: control.tooltip
                shown: control.hovered
            }
        }
    }
}
