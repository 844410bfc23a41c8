pragma ComponentBehavior: Bound

import Corvanta.ChatEngine
import Corvanta.ConversationUi
import QtQuick

// The generated documents of a message, one card each, 8 apart, in order.
// `open(artifact)` asks for the viewer of the card's own artifact.
//
//     ArtifactStrip {
//         artifacts: bubble.artifacts   // artifactRef each
//         onOpen: artifact => previewSheet.show(artifact)
//     }
Column {
    id: root

    // artifactRef each. A list of a C++ value type stays `var` here: Qt 6.4
    // does not turn a QVariantList into a `list<artifactRef>` (it arrives
    // empty). The card reads the fields through its typed `modelData`.
    property var artifacts: []

    signal open(artifactRef artifact)

    objectName: "artifact.strip"
    width: parent ? parent.width : implicitWidth
    spacing: 8

    Repeater {
        model: root.artifacts

        ArtifactCard {
            required property artifactRef modelData
            width: root.width
            artifact: modelData
            onOpen: root.open(modelData)
        }
    }
}
