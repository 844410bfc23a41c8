import Corvanta.Assistance
import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic

// The card over the chat while report mode is on: what to write, what a report
// carries and who reads it, and Cancel, which leaves report mode.
Item {
    id: banner

    required property OviaStore ovia

    objectName: "reportMode.banner"
    implicitHeight: content.implicitHeight + 20
    Accessible.role: Accessible.Grouping
    Accessible.name: qsTr("Reporting an issue")

    // A soft shadow that falls above the card.
    BrandShadow {
        anchors.fill: parent
        radius: 12
        offset: -2
        strength: 0.03
    }
    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Theme.surface
    }
    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Theme.warningTint
        border.width: 1
        border.color: Theme.warningBorder
    }

    Row {
        id: content
        x: 16
        y: 10
        width: banner.width - 32
        spacing: 12

        Icon {
            name: "flag.fill"
            size: 14
            weight: Font.DemiBold
            color: Theme.warning
        }
        Column {
            width: content.width - 14 - cancel.width - 3 * content.spacing - 8
            spacing: 6
            KitText {
                width: parent.width
                text: qsTr("Reporting an issue")
                font.pixelSize: Theme.fontBody
                font.weight: Font.DemiBold
                Accessible.role: Accessible.Heading
            }
            KitText {
                width: parent.width
                wrapMode: Text.WordWrap
                text: qsTr("Tell us what went wrong, in plain English. If it's about a specific document, just mention its name or what it says — we'll find it.")
                font.pixelSize: Theme.fontCallout
                color: Theme.textSecondary
            }
            // The app sends the conversation's ids, never its messages: the
            // service attaches the conversation it holds under them.
            KitText {
                objectName: "reportMode.attachNote"
                width: parent.width
                wrapMode: Text.WordWrap
                text: qsTr("We'll attach this conversation's reference and your app + OS info, not the messages themselves: the Corvanta team looks up the chat and the AI's reasoning trace from it. Only the Corvanta team can see this — a teammate looks at every report, usually the same business day.")
                font.pixelSize: Theme.fontFootnote
                color: Theme.textTertiary
            }
        }
        Item { width: 8; height: 1 }
        KitLinkButton {
            id: cancel
            objectName: "reportMode.cancel"
            text: qsTr("Cancel")
            pixelSize: Theme.fontFootnote
            emphasis: true
            onClicked: banner.ovia.reportMode = false
        }
    }
}
