import Corvanta.Kit
import QtQuick
import QtQuick.Layouts

// The look every dashboard card shares: the control background in a rounded
// rectangle of radius 12 with a one-point separator outline. The content is a
// column inset by `padding` on every side.
Item {
    id: root

    property real padding: 20
    property real spacing: 14
    default property alias content: column.data

    implicitWidth: column.implicitWidth + 2 * padding
    implicitHeight: column.implicitHeight + 2 * padding

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Theme.controlBackground
        border.width: 1
        border.color: Theme.separator
    }

    ColumnLayout {
        id: column
        x: root.padding
        y: root.padding
        width: Math.max(0, root.width - 2 * root.padding)
        height: Math.max(implicitHeight, root.height - 2 * root.padding)
        spacing: root.spacing
    }
}
