import Corvanta.ChatEngine
import Corvanta.ConversationUi
import Corvanta.Kit
import QtQuick

// A file the agent shared: an icon for its type, its name, type and size, a
// button that copies its link and a button that opens it. A link that is not
// a web address is reported under the card (one that no browser took, by the
// window's LinkFailureAlert).
//
//     FileCard { file: aSharedFile }   // in a list, `file` is the row's role
Item {
    id: root

    required property sharedFile file
    property bool didCopy: false
    readonly property fileView view: Blocks.fileView(file)

    function copyLink() {
        Blocks.copyText(view.url)
        didCopy = true
        // Each copy ends the copied state 1.5 s after the first one still showing.
        if (!copyReset.running)
            copyReset.start()
    }

    function download() {
        notice.show(Blocks.openLink(view.url))
    }

    objectName: "chat.file"
    width: parent ? parent.width : implicitWidth
    implicitWidth: 360
    implicitHeight: column.implicitHeight + 24
    Accessible.role: Accessible.Grouping
    Accessible.name: view.accessibleName

    // The copy button's symbol fades into its new state.
    onDidCopyChanged: copyFade.restart()
    NumberAnimation {
        id: copyFade
        target: copyButton.contentItem
        property: "opacity"
        from: 0.2
        to: 1
        duration: 150
        easing.type: Easing.InOutQuad
    }

    Timer {
        id: copyReset
        interval: 1500
        onTriggered: root.didCopy = false
    }

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: Theme.controlBackground
        border.width: 1
        border.color: Theme.separator
    }

    Column {
        id: column
        x: 14
        y: 12
        width: root.width - 28
        spacing: 6

        Item {
            width: column.width
            implicitHeight: Math.max(texts.implicitHeight, 26)

            Icon {
                id: typeIcon
                objectName: "chat.file.icon"
                anchors.verticalCenter: parent.verticalCenter
                name: root.view.icon
                size: 22
                color: Theme.textSecondary
            }

            Column {
                id: texts
                anchors.verticalCenter: parent.verticalCenter
                x: typeIcon.width + 12
                width: parent.width - x - buttons.width - 12
                spacing: 3

                KitText {
                    objectName: "chat.file.name"
                    width: parent.width
                    text: root.view.filename
                    font.pixelSize: Theme.fontBody
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                Row {
                    spacing: 6

                    KitText {
                        objectName: "chat.file.badge"
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.view.badge
                        font.pixelSize: Theme.fontCaption
                        font.weight: Font.Bold
                        font.letterSpacing: 0.5
                        color: Theme.textSecondary
                    }
                    KitText {
                        objectName: "chat.file.size"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: root.view.hasSize
                        text: root.view.size
                        font.pixelSize: Theme.fontCaption
                        font.weight: Font.Medium
                        color: Theme.textTertiary
                    }
                }
            }

            Row {
                id: buttons
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8

                KitIconButton {
                    id: copyButton
                    objectName: "chat.file.copy"
                    anchors.verticalCenter: parent.verticalCenter
                    iconName: root.didCopy ? "checkmark" : "link"
                    tint: root.didCopy ? Theme.success : Theme.textSecondary
                    tooltip: root.didCopy ? qsTr("Copied") : qsTr("Copy link")
                    onClicked: root.copyLink()
                }
                KitSmallButton {
                    objectName: "chat.file.download"
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Download")
                    iconName: "arrow.down.circle"
                    tooltip: root.view.downloadTooltip
                    onClicked: root.download()
                }
            }
        }

        InlineNotice {
            id: notice
            objectName: "chat.file.notice"
            width: column.width
        }
    }
}
