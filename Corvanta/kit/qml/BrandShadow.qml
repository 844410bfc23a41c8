pragma ComponentBehavior: Bound
import Corvanta.Kit
import QtQuick

// A soft shadow under a rounded shape, drawn as stacked translucent outlines
// (the software renderer has no blur). Put it first, filling the shape it
// shadows; layer i grows by `innerSpread + i * step` on every side and is
// `offset` lower.
//
//     Item {
//         BrandShadow { anchors.fill: parent; radius: 12; offset: 3; opacity: 0.02 }
//         Rectangle { anchors.fill: parent; radius: 12; color: Theme.controlBackground }
//     }
Item {
    id: root

    property real radius: 12
    property real offset: 2
    property int layers: 3
    property real step: 1
    property real innerSpread: 1
    // Alpha of black in each layer.
    property real strength: 0.04

    Accessible.ignored: true

    Repeater {
        model: root.layers
        Rectangle {
            required property int index
            readonly property real spread: root.innerSpread + index * root.step
            x: -spread
            y: root.offset - spread
            width: root.width + 2 * spread
            height: root.height + 2 * spread
            radius: root.radius + spread
            color: Qt.rgba(0, 0, 0, root.strength)
        }
    }
}
