import Corvanta.Kit
import QtQuick
import QtQuick.Shapes

// An empty state: a short text centred in a rounded box with a dashed outline
// (4 drawn, 4 left out) in the separator colour.
Item {
    id: root

    property string text
    property real verticalPadding: 24
    property real cornerRadius: 8

    implicitWidth: label.implicitWidth + 32
    implicitHeight: label.implicitHeight + 2 * verticalPadding

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeColor: Theme.separator
            strokeWidth: 1
            strokeStyle: ShapePath.DashLine
            dashPattern: [4, 4]
            fillColor: "transparent"
            PathSvg {
                readonly property real w: root.width - 1
                readonly property real h: root.height - 1
                readonly property real r: Math.min(root.cornerRadius, w / 2, h / 2)
                path: "M " + (0.5 + r) + " 0.5 H " + (0.5 + w - r) + " A " + r + " " + r + " 0 0 1 " + (0.5 + w) + " "
                      + (0.5 + r) + " V " + (0.5 + h - r) + " A " + r + " " + r + " 0 0 1 " + (0.5 + w - r) + " "
                      + (0.5 + h) + " H " + (0.5 + r) + " A " + r + " " + r + " 0 0 1 0.5 " + (0.5 + h - r)
                      + " V " + (0.5 + r) + " A " + r + " " + r + " 0 0 1 " + (0.5 + r) + " 0.5 Z"
            }
        }
    }

    KitText {
        id: label
        anchors.centerIn: parent
        width: Math.min(implicitWidth, root.width - 32)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: root.text
        font.pixelSize: 11
        color: Theme.textTertiary
    }
}
