pragma ComponentBehavior: Bound
import Corvanta.Assistance
import QtQuick

// The tips the event stream pushed, oldest first, each with "Insert" and a
// close button.
Column {
    id: root

    required property OviaStore ovia

    visible: ovia.tips.length > 0
    spacing: 8

    Repeater {
        model: root.ovia.tips
        TipCard {
            required property oviaTip modelData
            required property int index
            width: root.width
            tip: modelData
            onInsertRequested: root.ovia.insertTip(index)
            onDismissRequested: root.ovia.dismissTip(modelData.id)
        }
    }
}
