import QtQuick
import QtQuick.Controls.Basic

// A popup menu that a screen reader names: its list is a popup menu called
// by `title` (the menu itself is no item of the accessibility tree).
//
//     KitMenu { title: qsTr("Actions for “%1”").arg(name); MenuItem { … } }
Menu {
    id: menu

    contentItem: ListView {
        implicitHeight: contentHeight
        model: menu.contentModel
        interactive: Window.window ? contentHeight + menu.topPadding + menu.bottomPadding > Window.window.height : false
        clip: true
        currentIndex: menu.currentIndex
        ScrollIndicator.vertical: ScrollIndicator {}
        Accessible.role: Accessible.PopupMenu
        Accessible.name: menu.title
    }
}
