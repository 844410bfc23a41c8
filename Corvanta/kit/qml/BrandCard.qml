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

    BrandShadow {
        anchors.fill: parent
        visible: root.shadow
        radius: root.cornerRadius
        offset: 1.5
        strength: Theme.dark ? 0.10 : 0.025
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
