import Corvanta.AppShell
import Corvanta.Kit
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T

// One service announcement as a thin strip across the window: the severity's
// icon and colours, the title, the text on one line and a dismiss button.
// It talks to no store: the shell supplies what dismissing does.
Rectangle {
    id: root

    required property announcement announcement
    readonly property announcementStyle style: Shell.announcementStyle(announcement.severity)
    // The severity's colour as text: a shade that reads on the strip in either appearance.
    readonly property color ink: Theme.toneText(style.tint, Theme.dark)

    signal dismiss

    objectName: "announcement.banner." + announcement.id
    implicitWidth: row.implicitWidth + 32
    implicitHeight: row.implicitHeight + 16
    Layout.fillWidth: true
    color: style.background
    Accessible.role: Accessible.AlertMessage
    Accessible.name: announcement.body === "" ? announcement.title
                                              : announcement.title + " — " + announcement.body

    // The tint lies on the control background, as a tone's wash on a panel:
    // its text reads the same wherever the window's mesh below is darker.
    Rectangle {
        z: -1
        anchors.fill: parent
        color: Theme.controlBackground
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 8
        anchors.bottomMargin: 8
        spacing: 10

        Icon {
            name: root.style.icon
            size: 12
            weight: Font.DemiBold
            color: root.ink
        }
        KitText {
            objectName: "announcement.title"
            text: root.announcement.title
            font.pixelSize: Theme.fontCallout
            font.weight: Font.DemiBold
            color: root.ink
        }
        KitText {
            visible: root.announcement.body !== ""
            text: "—"
            font.pixelSize: Theme.fontCallout
            color: root.ink
            opacity: 0.6
            Accessible.ignored: true
        }
        KitText {
            objectName: "announcement.body"
            visible: root.announcement.body !== ""
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            text: root.announcement.body
            font.pixelSize: Theme.fontCallout
            color: root.ink
            maximumLineCount: 1
            elide: Text.ElideRight
        }
        Item {
            // The spacer when there is no body to take the room.
            visible: root.announcement.body === ""
            Layout.fillWidth: true
        }
        KitIconButton {
            objectName: "announcement.dismiss." + root.announcement.id
            implicitWidth: 16
            implicitHeight: 16
            padding: 0
            iconName: "xmark"
            iconSize: 10
            tint: root.ink
            tooltip: qsTr("Dismiss announcement")
            onClicked: root.dismiss()
        }
    }
}
