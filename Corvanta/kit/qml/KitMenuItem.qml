import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// One entry of a KitMenu: its text at the body size (the danger colour's text
// shade when `destructive`), the key that runs it on the right (`keyText`), a
// chevron when it opens a submenu; on the accent's wash while highlighted,
// faded while disabled. An entry left out (`shown: false`) takes no room and
// is disabled, so the arrow keys pass over it. A screen reader hears its
// text, and "Destructive".
MenuItem {
    id: item

    property bool destructive: false
    // The key as the menu writes it ("Ctrl+N"), or none.
    property string keyText: ""
    // False to leave the entry out of the menu.
    property bool shown: true

    visible: shown
    enabled: shown
    height: shown ? implicitHeight : 0
    implicitHeight: 28
    leftPadding: 6
    rightPadding: 6
    Accessible.name: text
    Accessible.description: destructive ? qsTr("Destructive") : ""

    indicator: null
    arrow: null
    contentItem: RowLayout {
        spacing: 12
        opacity: item.enabled ? 1 : 0.4

        Text {
            Layout.fillWidth: true
            text: item.text
            textFormat: Text.PlainText
            font.pixelSize: Theme.fontBody
            color: item.destructive ? Theme.dangerText : Theme.textPrimary
            elide: Text.ElideRight
        }
        Text {
            visible: item.keyText !== ""
            text: item.keyText
            textFormat: Text.PlainText
            font.pixelSize: Theme.fontCallout
            color: Theme.textTertiary
        }
        Icon {
            visible: item.subMenu !== null
            name: "chevron.right"
            size: 10
            color: Theme.textSecondary
        }
    }
    background: Rectangle {
        radius: 5
        color: item.highlighted && item.enabled ? Theme.accentWash : "transparent"
    }
}
