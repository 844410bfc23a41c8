pragma ComponentBehavior: Bound

import Corvanta.ChatEngine
import Corvanta.ConversationUi
import Corvanta.Kit
import QtQuick

// One delegated sub-run of the agent: its label with a status indicator and
// badge, a note while it starts, and a collapsible section with its reasoning
// and tool calls. The section starts open and closes once when the run's
// status changes to anything but running; after that only the user opens it.
//
//     DelegateProgressCard { run: aDelegateRun }   // in a list, `run` is the row's role
Item {
    id: root

    required property delegateRun run
    property bool expanded: true
    readonly property delegateView view: Blocks.delegateView(run)

    property string lastStatus: ""
    Component.onCompleted: lastStatus = view.status
    onViewChanged: {
        if (lastStatus !== "" && Blocks.delegateCollapses(lastStatus, view.status))
            expanded = false
        lastStatus = view.status
    }

    objectName: "chat.delegate"
    width: parent ? parent.width : implicitWidth
    implicitWidth: column.implicitWidth + 24
    implicitHeight: column.implicitHeight + 20
    Accessible.role: Accessible.Grouping
    Accessible.name: view.accessibleName

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: Qt.rgba(root.view.tint.r, root.view.tint.g, root.view.tint.b, 0.06)
        border.width: 1
        border.color: Theme.accentBorder
    }

    Column {
        id: column
        x: 12
        y: 10
        width: root.width - 24
        spacing: 8

        Item {
            width: column.width
            implicitHeight: Math.max(titleText.implicitHeight, 16)

            Spinner {
                id: spinner
                objectName: "chat.delegate.spinner"
                anchors.verticalCenter: parent.verticalCenter
                visible: root.view.spinner
                size: 14
            }
            Icon {
                id: symbol
                objectName: "chat.delegate.symbol"
                anchors.verticalCenter: parent.verticalCenter
                visible: !root.view.spinner
                name: root.view.symbol
                color: root.view.tint
                size: 14
                weight: Font.DemiBold
            }
            KitText {
                id: titleText
                objectName: "chat.delegate.title"
                anchors.verticalCenter: parent.verticalCenter
                x: 22
                width: Math.min(implicitWidth, parent.width - x - badge.width - 8)
                text: root.view.title
                font.pixelSize: Theme.fontBody
                font.weight: Font.DemiBold
                maximumLineCount: 1
                elide: Text.ElideRight
            }
            KitText {
                id: badge
                objectName: "chat.delegate.badge"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: root.view.badge
                font.pixelSize: Theme.fontCaption
                font.weight: Font.Bold
                font.letterSpacing: 0.5
                color: root.view.tint
            }
        }

        KitText {
            objectName: "chat.delegate.startingNote"
            visible: text !== ""
            width: column.width
            text: root.view.startingNote
            font.pixelSize: Theme.fontFootnote
            font.italic: true
            color: Theme.textSecondary
            wrapMode: Text.Wrap
        }

        Column {
            visible: root.view.showsReasoning
            width: column.width
            spacing: 0

            Disclosure {
                objectName: "chat.delegate.toggle"
                width: column.width
                label: root.view.summary
                fontSize: 11
                fontWeight: Font.Medium
                textColour: Theme.textSecondary
                expanded: root.expanded
                onExpandedChanged: root.expanded = expanded
            }

            Column {
                objectName: "chat.delegate.reasoning"
                visible: root.expanded
                width: column.width
                topPadding: 6
                spacing: 8

                KitSelectableText {
                    visible: text !== ""
                    width: column.width
                    text: root.view.thinking
                    font.pixelSize: Theme.fontCallout
                    color: Theme.textSecondary
                    // TextEdit has no line height: two points of extra spacing come
                    // from a slightly taller font line instead.
                    topPadding: 1
                    bottomPadding: 1
                }

                Column {
                    visible: root.view.tools.length > 0
                    width: column.width
                    spacing: 4

                    Repeater {
                        model: root.view.tools

                        Row {
                            id: tool
                            required property toolLine modelData
                            width: column.width
                            spacing: 6
                            Accessible.role: Accessible.StaticText
                            Accessible.name: modelData.phrase

                            Icon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: tool.modelData.symbol
                                color: tool.modelData.colour
                                size: 12
                                weight: Font.Medium
                            }
                            KitText {
                                anchors.verticalCenter: parent.verticalCenter
                                width: Math.min(implicitWidth, tool.width - 18)
                                text: tool.modelData.phrase
                                font.pixelSize: Theme.fontCallout
                                font.weight: Font.Medium
                                color: Theme.textSecondary
                                wrapMode: Text.Wrap
                                Accessible.ignored: true
                            }
                        }
                    }
                }
            }
        }
    }
}
