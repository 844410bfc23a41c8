import Corvanta.ConversationUi
import Corvanta.Kit
import QtQuick

// The small indeterminate progress indicator: a ring with a turning arc.
Item {
    id: root

    property real size: 14
    property color colour: Theme.textSecondary
    property bool running: visible

    implicitWidth: size
    implicitHeight: size
    Accessible.role: Accessible.Animation
    Accessible.name: qsTr("In progress")

    Canvas {
        id: canvas
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const r = width / 2 - 1.5
            ctx.lineWidth = 2
            ctx.strokeStyle = Qt.rgba(root.colour.r, root.colour.g, root.colour.b, 0.25)
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, r, 0, 2 * Math.PI)
            ctx.stroke()
            ctx.strokeStyle = root.colour
            ctx.lineCap = "round"
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, r, -Math.PI / 2, Math.PI / 3)
            ctx.stroke()
        }
        Connections {
            target: root
            function onColourChanged() { canvas.requestPaint() }
        }
        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
            running: root.running
        }
    }
}
