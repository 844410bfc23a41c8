import Corvanta.Assistance
import Corvanta.Kit
import QtQuick

// The note over the chat, where the report banner was, once a report has been
// filed. It goes by itself after a few seconds, or with its close button.
Item {
    id: notice

    required property OviaStore ovia

    objectName: "reportMode.sent"
    implicitHeight: row.implicitHeight + 20
    Accessible.role: Accessible.AlertMessage
    Accessible.name: label.text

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
        color: Theme.successTint
        border.width: 1
        border.color: Theme.successBorder
    }

    Row {
        id: row
        x: 16
        y: 10
        width: notice.width - 32
        spacing: 12

        Icon {
            name: "checkmark.circle.fill"
            size: 14
            weight: Font.DemiBold
            color: Theme.success
        }
        KitText {
            id: label
            objectName: "reportMode.sent.text"
            width: row.width - 14 - close.width - 2 * row.spacing
            wrapMode: Text.WordWrap
            text: qsTr("Report sent. Thank you — a teammate will look at it.")
            font.pixelSize: Theme.fontBody
            font.weight: Font.DemiBold
        }
        KitIconButton {
            id: close
            objectName: "reportMode.sent.dismiss"
            implicitWidth: 16
            implicitHeight: 16
            padding: 0
            iconName: "xmark"
            iconSize: 10
            tooltip: qsTr("Dismiss")
            onClicked: notice.ovia.reportSent = false
        }
    }

    Timer {
        interval: 6000
        running: true
        onTriggered: notice.ovia.reportSent = false
    }
}
