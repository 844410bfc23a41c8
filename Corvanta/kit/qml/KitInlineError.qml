import Corvanta.Kit
import QtQuick
import QtQuick.Layouts

// An error that sits under a field or in a card: the failure's sentence in the
// palette's danger colour, one alert for a screen reader (its name is the
// heading and the text). It shows while `text` is not empty. `boxed` sets it in
// a tinted box with a warning symbol (a form's or a card's failure), `symbol`
// shows the symbol without the box, `heading` puts a bold line above the text,
// and what it holds (a "Retry") goes under them. A failure that stops a whole screen is an `ErrorBanner`, a question or a
// notice to confirm a `KitAlert`.
//
//     KitInlineError {
//         Layout.fillWidth: true
//         text: store.lastError
//     }
Rectangle {
    id: root

    property string text
    property string heading
    property bool boxed: false
    property bool symbol: boxed
    // The text's size; the heading is a point larger, the symbol larger again.
    property int pixelSize: 12
    property alias horizontalAlignment: message.horizontalAlignment
    default property alias content: column.data

    readonly property int inset: boxed ? 12 : 0

    visible: text !== ""
    implicitWidth: column.implicitWidth + 2 * inset
    implicitHeight: column.implicitHeight + 2 * inset
    radius: boxed ? 8 : 0
    color: boxed ? Theme.dangerTint : "transparent"
    Accessible.role: Accessible.AlertMessage
    Accessible.name: heading !== "" ? heading + " " + text : text

    ColumnLayout {
        id: column
        x: root.inset
        y: root.inset
        width: root.width - 2 * root.inset
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            Icon {
                Layout.alignment: Qt.AlignTop
                visible: root.symbol
                name: "exclamationmark.circle.fill"
                size: root.pixelSize + (root.heading !== "" ? 2 : 1)
                color: Theme.dangerText
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2

                KitText {
                    visible: root.heading !== ""
                    Layout.fillWidth: true
                    text: root.heading
                    wrapMode: Text.Wrap
                    font.pixelSize: root.pixelSize + 1
                    font.weight: Font.DemiBold
                    color: Theme.dangerText
                    Accessible.ignored: true
                }
                KitText {
                    id: message
                    Layout.fillWidth: true
                    text: root.text
                    wrapMode: Text.Wrap
                    font.pixelSize: root.pixelSize
                    color: Theme.dangerText
                    Accessible.ignored: true
                }
            }
        }
    }
}
