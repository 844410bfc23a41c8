import Corvanta.Kit
import QtQuick

// A text link that opens something: the text, underlined while the pointer is
// over it, ringed while the keyboard has put the focus here. Quiet (secondary
// text) by default; `emphasis` draws it in the accent, semibold.
//
//     KitLinkButton { text: qsTr("see policy"); pixelSize: 10; emphasis: true; onClicked: store.openPolicy() }
KitButton {
    id: link

    property real pixelSize: 13
    property bool centred: false
    property bool emphasis: false

    implicitWidth: implicitContentWidth
    implicitHeight: implicitContentHeight
    padding: 0
    hoverEnabled: true
    ringOutsetX: 4
    ringOutsetY: 2
    ringRadius: 4
    ringColour: Theme.accentText
    Accessible.role: Accessible.Link

    background: Item {}
    contentItem: Text {
        text: link.text
        textFormat: Text.PlainText
        font.pixelSize: link.pixelSize
        font.weight: link.emphasis ? Font.DemiBold : Font.Normal
        font.underline: link.hovered
        color: link.emphasis ? (Theme.dark ? Qt.lighter(Theme.accent, 2.2) : Theme.accent) : Theme.textSecondary
        opacity: link.down ? 0.6 : 1
        wrapMode: Text.WordWrap
        horizontalAlignment: link.centred ? Text.AlignHCenter : Text.AlignLeft
    }
}
