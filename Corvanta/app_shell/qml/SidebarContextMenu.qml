import Corvanta.AppShell
import Corvanta.Kit
import QtQuick

// A conversation row's context menu: "Delete Chat", which asks first.
// Made when a row asks for it; `closed` tells its owner to let it go.
KitMenu {
    id: menu

    required property SidebarController controller
    required property string sessionID

    objectName: "sidebar.contextMenu"
    title: qsTr("Conversation actions")

    KitMenuItem {
        objectName: "session." + menu.sessionID + ".delete"
        text: qsTr("Delete Chat")
        destructive: true
        onTriggered: menu.controller.requestDelete(menu.sessionID)
    }
}
