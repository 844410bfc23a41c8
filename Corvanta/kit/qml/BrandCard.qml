import Corvanta.Kit
import QtQuick
import QtQuick.Layouts

// A rounded card around any content: the control background with a one-point
// separator border. It takes the full width offered; the content sits at the
// top leading corner, inset by `padding`, and is as wide as the card allows.
// The content sets its own height (the card grows to fit it).
Item {
    id: root

    property real padding: 16
    property real cornerRadius: 12
    property bool shadow: true
    default property alias content: container.data

    width: parent ? parent.width : implicitWidth
    implicitWidth: container.childrenRect.width + 2 * padding
    implicitHeight: container.childrenRect.height + 2 * padding
    Layout.fillWidth: true

    // A soft shadow from three stacked translucent outlines: no shader needed.
    readonly property color shadowColour: Qt.rgba(0, 0, 0, Theme.dark ? 0.10 : 0.025)
    Rectangle {
        x: -3
        y: -3 + 1.5
        width: root.width + 6
        height: root.height + 6
        radius: root.cornerRadius + 3
        visible: root.shadow
        color: root.shadowColour
    }
    Rectangle {
        x: -2
        y: -2 + 1.5
        width: root.width + 4
        height: root.height + 4
        radius: root.cornerRadius + 2
        visible: root.shadow
        color: root.shadowColour
    }
    Rectangle {
        x: -1
        y: -1 + 1.5
        width: root.width + 2
        height: root.height + 2
        radius: root.cornerRadius + 1
        visible: root.shadow
        color: root.shadowColour
    }

    Rectangle {
        anchors.fill: parent
        radius: root.cornerRadius
        color: Theme.controlBackground
        border.width: 1
        border.color: Theme.separator
    }

    Item {
        id: container
        x: root.padding
        y: root.padding
        width: Math.max(0, root.width - 2 * root.padding)
        height: Math.max(0, root.height - 2 * root.padding)
    }
}
