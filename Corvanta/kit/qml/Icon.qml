import Corvanta.Kit
import QtQuick

// One icon by name ("sparkle", "doc.text", a Lucide name such as "book-open"),
// tinted, drawn at `size` pixels. `weight` thickens the strokes the way a
// heavier font weight would. Decorative: it is not in the accessibility tree;
// the control that carries it has the name.
Item {
    id: root

    property string name
    property color color: Theme.textPrimary
    property real size: 16
    property int weight: Font.Normal

    readonly property real strokeWidth: weight >= Font.Bold ? 2.5 : weight >= Font.DemiBold ? 2.25 : 2
    readonly property alias status: image.status

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    Image {
        id: image
        anchors.fill: parent
        sourceSize.width: Math.ceil(root.size)
        sourceSize.height: Math.ceil(root.size)
        source: root.name === "" ? "" : Icons.url(root.name, root.color, Math.ceil(root.size), root.strokeWidth)
        fillMode: Image.PreserveAspectFit
        smooth: true
    }
}
