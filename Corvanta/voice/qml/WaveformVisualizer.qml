pragma ComponentBehavior: Bound
import Corvanta.Voice
import QtQuick

// A row of thin bars drawn from `samples` (0 silence, 1 a full bar; oldest
// first, on the leading side) that moves gently even while the levels stand
// still. It holds no state: every frame is drawn afresh from its four inputs
// and the time, while it is visible. It takes whatever size it is given and
// centres the row in it.
//     WaveformVisualizer {
//         samples: voice.levelHistory
//         bars: 50
//         color: Theme.highlight
//         maxBarHeight: 28
//     }
Item {
    id: root

    required property list<real> samples
    required property int bars
    required property color color
    required property real maxBarHeight

    // Seconds since 1 January 2001, the reference of the idle motion's phase.
    property real time: Date.now() / 1000 - 978307200
    readonly property list<real> heights: Waveform.heights(samples, bars, maxBarHeight, time)

    FrameAnimation {
        running: root.visible
        onTriggered: root.time = Date.now() / 1000 - 978307200
    }

    Row {
        id: barRow
        anchors.centerIn: parent
        spacing: Waveform.barSpacing

        Repeater {
            model: Math.max(root.bars, 0)

            Rectangle {
                required property int index
                anchors.verticalCenter: barRow.verticalCenter
                width: Waveform.barWidth
                height: root.heights[index] ?? 2
                radius: width / 2
                color: root.color
                opacity: Waveform.opacity(index, root.bars)
                antialiasing: true
            }
        }
    }
}
