import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic

// The thin rule between groups of a KitMenu's entries; hidden, it takes no room.
MenuSeparator {
    height: visible ? implicitHeight : 0
    topPadding: 3
    bottomPadding: 3
    contentItem: Rectangle {
        implicitWidth: 180
        implicitHeight: 1
        color: Theme.separator
    }
}
