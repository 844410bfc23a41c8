pragma ComponentBehavior: Bound

import Corvanta.ConversationUi
import QtQuick

// The generated documents of a message, one card each, 8 apart, in order.
// `open(artifact)` asks for the viewer of the card's own artifact.
//
//     ArtifactStrip {
//         artifacts: message.artifacts
//         onOpen: artifact => previewSheet.show(artifact)
//     }
Column {
    id: root

    property var artifacts: []

    signal open(var artifact)

    objectName: "artifact.strip"
    width: parent ? parent.width : implicitWidth
    spacing: 8

    Repeater {
        model: root.artifacts

        ArtifactCard {
            required property var modelData
            width: root.width
            artifact: modelData
            onOpen: root.open(modelData)
        }
    }
}
