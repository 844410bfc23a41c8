import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic

// A popup menu: a rounded panel on the control background with a thin
// outline, holding KitMenuItem entries (a submenu's entry too) and
// KitMenuSeparator rules. A screen reader names it by `title`: its list is a
// popup menu of that name (the menu itself is no item of the accessibility tree).
//
//     KitMenu { title: qsTr("Actions for “%1”").arg(name); KitMenuItem { … } }
Menu {
    id: menu

    padding: 4
    delegate: KitMenuItem {}

    background: Rectangle {
        implicitWidth: 240
        radius: 8
        color: Theme.controlBackground
        border.width: 1
        border.color: Theme.separator
    }

    contentItem: ListView {
        implicitHeight: contentHeight
        model: menu.contentModel
        interactive: Window.window ? contentHeight + menu.topPadding + menu.bottomPadding > Window.window.height : false
        clip: true
        currentIndex: menu.currentIndex
        ScrollIndicator.vertical: ScrollIndicator {}
        Accessible.role: Accessible.PopupMenu
        Accessible.name: menu.title.replace(/&(.)/g, "$1")
    }
}
