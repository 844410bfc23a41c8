import Corvanta.ChatEngine
import Corvanta.ConversationUi
import Corvanta.Kit
import QtQuick

// A generated document under a message: "ARTIFACT", its title and kind, a
// warning when its verification ran out of retries, and Open, PDF and DOCX.
// Open emits `open()`; PDF and DOCX hand their links to the browser. A link
// that is not a web address is reported under the buttons (one that no
// browser took, by the window's LinkFailureAlert).
Item {
    id: root

    property artifactRef artifact
    readonly property artifactView view: Blocks.artifactView(artifact)

    signal open

    objectName: "artifact.card"
    width: parent ? parent.width : implicitWidth
    implicitWidth: 420
    implicitHeight: column.implicitHeight + 24
    Accessible.role: Accessible.Grouping
    Accessible.name: qsTr("Artifact") + " " + view.title

    // The glass: a translucent fill under the accent wash.
    Rectangle {
        anchors.fill: parent
        radius: 10
        color: Theme.glass
    }
    Rectangle {
        objectName: "artifact.card.frame"
        anchors.fill: parent
        radius: 10
        color: Theme.accentWash
        border.width: 1
        border.color: root.view.unverified ? Theme.warning : Theme.separator
    }

    Column {
        id: column
        x: 14
        y: 12
        width: root.width - 28
        spacing: 10

        Row {
            width: column.width
            spacing: 12

            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "doc.text.fill"
                size: 22
                color: Theme.highlight
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: column.width - 34 - 12
                spacing: 3

                KitText {
                    text: qsTr("ARTIFACT")
                    font.pixelSize: Theme.fontCaption
                    font.weight: Font.Bold
                    font.letterSpacing: 0.5
                    color: Theme.textSecondary
                }
                KitText {
                    objectName: "artifact.title"
                    width: parent.width
                    text: root.view.title
                    font.pixelSize: Theme.fontBody
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                KitText {
                    objectName: "artifact.kind"
                    width: parent.width
                    text: root.view.kind
                    font.pixelSize: Theme.fontCaption
                    font.weight: Font.Medium
                    color: Theme.textTertiary
                    elide: Text.ElideRight
                }
            }
        }

        Row {
            objectName: "artifact.warning"
            visible: root.view.unverified
            width: column.width
            spacing: 6

            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "exclamationmark.triangle.fill"
                size: 12
                color: Theme.warning
            }
            KitText {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 18
                text: root.view.warning
                font.pixelSize: Theme.fontFootnote
                font.weight: Font.Medium
                color: Theme.textSecondary
                wrapMode: Text.Wrap
            }
        }

        Item {
            width: column.width
            implicitHeight: openButton.implicitHeight

            KitSmallButton {
                id: openButton
                objectName: "artifact.open"
                text: qsTr("Open")
                iconName: "eye"
                tooltip: root.view.openTooltip
                onClicked: root.open()
            }
            Row {
                anchors.right: parent.right
                spacing: 8

                KitSmallButton {
                    objectName: "artifact.pdf"
                    text: qsTr("PDF")
                    iconName: "arrow.down.doc"
                    enabled: root.view.hasPdf
                    tooltip: root.view.pdfTooltip
                    onClicked: notice.show(Blocks.openLink(root.view.pdfURL))
                }
                KitSmallButton {
                    objectName: "artifact.docx"
                    text: qsTr("DOCX")
                    iconName: "arrow.down.doc.fill"
                    enabled: root.view.hasDocx
                    tooltip: root.view.docxTooltip
                    onClicked: notice.show(Blocks.openLink(root.view.docxURL))
                }
            }
        }

        InlineNotice {
            id: notice
            objectName: "artifact.notice"
            width: column.width
        }
    }
}
