pragma ComponentBehavior: Bound
import Corvanta.Kit
import QtQuick
import QtQuick.Layouts

// Tells the user that an operation failed: a red-tinted strip with a warning
// triangle, the `title` ("Something went wrong" unless the caller says what
// went wrong), the message (at most three lines), an
// optional "Retry" and a close button. It shows while `message` is not empty,
// sliding in from the top while fading in and leaving the same way; the caller
// clears its error to remove it (pressing a button does not hide it).
//
//     ErrorBanner {
//         message: store.lastError
//         retry: () => store.load()      // leave out for no "Retry"
//         onDismiss: store.clearLastError()
//     }
Item {
    id: root

    property string title: qsTr("Something went wrong")
    property string message
    property var retry: null  // a function or null; QML has no function property type
    readonly property bool shown: message !== ""

    signal dismiss

    // The text stays on the banner while it leaves.
    property string shownMessage: message
    onMessageChanged: if (message !== "") shownMessage = message

    width: parent ? parent.width : implicitWidth
    Layout.fillWidth: true
    implicitWidth: 64 + 300
    implicitHeight: shown && strip.object ? (strip.object as Item).height + 8 : 0
    visible: shown || implicitHeight > 0
    clip: true

    Behavior on implicitHeight {
        NumberAnimation { duration: 220; easing.type: Easing.OutCubic }
    }

    // The strip is made when a message comes and let go once it has left, so a
    // screen without an error pays nothing for it.
    OptionalItem {
        id: strip
        active: root.shown || root.implicitHeight > 0

        Rectangle {
            id: banner
            objectName: "errorBanner"
            // False for the first moment, so the strip slides in from above.
            property bool arrived: false
            Component.onCompleted: banner.arrived = true
            x: 32
            y: root.shown && banner.arrived ? 8 : -banner.height
            width: Math.max(0, root.width - 64)
            height: row.implicitHeight + 20
            opacity: root.shown && banner.arrived ? 1 : 0
            radius: 12
            color: Theme.dangerTint
            border.width: 1
            border.color: Theme.dangerBorder

            Behavior on y {
                NumberAnimation { duration: 220; easing.type: Easing.OutCubic }
            }
            Behavior on opacity {
                NumberAnimation { duration: 220 }
            }

            RowLayout {
                id: row
                x: 16
                y: 10
                width: parent.width - 32
                spacing: 12

                Icon {
                    Layout.alignment: Qt.AlignTop
                    name: "exclamationmark.triangle.fill"
                    size: 14
                    weight: Font.DemiBold
                    color: Theme.dangerText
                }

                ColumnLayout {
                    Layout.alignment: Qt.AlignTop
                    Layout.fillWidth: true
                    spacing: 2

                    KitText {
                        objectName: "errorBanner.title"
                        Layout.fillWidth: true
                        text: root.title
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        color: Theme.textPrimary
                    }
                    KitText {
                        objectName: "errorBanner.message"
                        Layout.fillWidth: true
                        text: root.shownMessage
                        font.pixelSize: 11
                        color: Theme.textSecondary
                        wrapMode: Text.Wrap
                        maximumLineCount: 3
                        elide: Text.ElideRight
                    }
                }

                // The kit's buttons, drawn as a link and a symbol: each shows
                // the focus ring when the keyboard puts the focus on it.
                KitButton {
                    id: retryButton
                    objectName: "errorBanner.retry"
                    Layout.alignment: Qt.AlignTop
                    visible: typeof root.retry === "function"
                    text: qsTr("Retry")
                    implicitWidth: implicitContentWidth
                    implicitHeight: implicitContentHeight
                    ringOutsetX: 4
                    ringOutsetY: 2
                    ringRadius: 4
                    contentItem: Text {
                        text: retryButton.text
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                        color: Theme.accentText
                        opacity: retryButton.down ? 0.6 : 1
                    }
                    onClicked: root.retry()
                }

                KitButton {
                    id: closeButton
                    objectName: "errorBanner.dismiss"
                    Layout.alignment: Qt.AlignTop
                    implicitWidth: 14
                    implicitHeight: 14
                    tooltip: qsTr("Dismiss")
                    ringOutsetX: 3
                    ringOutsetY: 3
                    ringRadius: 5
                    contentItem: Item {
                        Icon {
                            anchors.centerIn: parent
                            name: "xmark"
                            size: 10
                            weight: Font.Bold
                            color: Theme.textSecondary
                            opacity: closeButton.down ? 0.6 : 1
                        }
                    }
                    onClicked: root.dismiss()
                }
            }
        }
    }
}
