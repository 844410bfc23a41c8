import Corvanta.Kit
import QtQuick

// A group row's disclosure chevron and its icon (a folder for a matter, a
// tray for Unfiled).
Row {
    id: icons

    // The group's row of the sidebar's list (its `expanded` and `matter`).
    required property var row
    readonly property bool expanded: row.expanded
    readonly property bool matter: row.matter

    spacing: 8

    Icon {
        anchors.verticalCenter: parent.verticalCenter
        name: icons.expanded ? "chevron.down" : "chevron.right"
        size: 10
        weight: Font.DemiBold
        color: Theme.textTertiary
    }
    Icon {
        anchors.verticalCenter: parent.verticalCenter
        name: icons.matter ? "folder" : "tray"
        size: 14
        color: Theme.textPrimary
    }
}
