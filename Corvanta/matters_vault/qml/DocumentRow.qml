import Corvanta.Kit
import Corvanta.MattersVault
import QtQuick
import QtQuick.Layouts

// One vault document: a tile with its kind, the title and the date it was
// added, its status and source, and buttons to preview, download or delete it.
// A document of a type that must not be opened from here says so under its
// date, and offers download only. Everything it shows is a role of its row
// (VaultRows); what the buttons do is the view's business.
Rectangle {
    id: row

    required property string documentId
    required property string title
    required property string kindLabel
    required property string dateText
    required property bool artifact
    required property string statusText
    required property string statusTone
    required property string sourceText
    required property string sourceTone
    required property bool canPreview
    required property string downloadOnlyReason

    signal previewRequested()
    signal downloadRequested()
    signal deleteRequested()

    objectName: "vault.doc." + documentId
    implicitHeight: content.implicitHeight + 20
    radius: 12
    color: Theme.controlBackground
    border.width: 1
    border.color: Theme.separator
    Accessible.role: Accessible.ListItem
    Accessible.name: title
    Accessible.description: kindLabel + ", " + dateText + ", " + statusText + ", " + sourceText

    // The hover tint.
    Rectangle {
        anchors.fill: parent
        radius: parent.radius
        color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, hover.hovered ? 0.04 : 0)
        Behavior on color {
            ColorAnimation { duration: 120; easing.type: Easing.OutQuad }
        }
    }
    HoverHandler {
        id: hover
    }

    RowLayout {
        id: content
        x: 14
        y: 10
        width: parent.width - 28
        spacing: 12

        // The kind tile.
        Rectangle {
            implicitWidth: 32
            implicitHeight: 36
            radius: 6
            color: row.artifact ? Theme.highlight : Theme.accent
            Text {
                anchors.centerIn: parent
                text: row.kindLabel
                textFormat: Text.PlainText
                font.pixelSize: 8
                font.weight: Font.Bold
                color: "white"
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            KitText {
                Layout.fillWidth: true
                text: row.title
                font.pixelSize: 13
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            RowLayout {
                spacing: 4
                Icon {
                    name: "calendar"
                    size: 9
                    color: Theme.textTertiary
                }
                KitText {
                    text: row.dateText
                    font.pixelSize: 10
                    color: Theme.textTertiary
                }
            }
            KitText {
                objectName: "vault.doc." + row.documentId + ".downloadOnly"
                visible: !row.canPreview
                Layout.fillWidth: true
                text: row.downloadOnlyReason
                font.pixelSize: 10
                color: Theme.textSecondary
                wrapMode: Text.Wrap
            }
        }

        RowLayout {
            spacing: 6
            BrandPill {
                objectName: "vault.doc." + row.documentId + ".status"
                text: row.statusText
                visible: text !== ""
                background: Theme.toneWash(row.statusTone, Theme.dark)
                foreground: Theme.toneColour(row.statusTone, Theme.dark)
            }
            BrandPill {
                objectName: "vault.doc." + row.documentId + ".source"
                text: row.sourceText
                background: Theme.toneWash(row.sourceTone, Theme.dark)
                foreground: Theme.toneColour(row.sourceTone, Theme.dark)
            }
        }

        RowLayout {
            spacing: 4
            PointerButton {
                objectName: "vault.doc." + row.documentId + ".preview"
                iconName: "eye"
                help: qsTr("Preview \u201C%1\u201D").arg(row.title)
                enabled: row.canPreview
                opacity: enabled ? 1 : 0.35
                onClicked: row.previewRequested()
            }
            PointerButton {
                objectName: "vault.doc." + row.documentId + ".download"
                iconName: "arrow.down.to.line"
                help: qsTr("Download \u201C%1\u201D").arg(row.title)
                onClicked: row.downloadRequested()
            }
            PointerButton {
                objectName: "vault.doc." + row.documentId + ".delete"
                iconName: "trash"
                help: qsTr("Delete \u201C%1\u201D").arg(row.title)
                onClicked: row.deleteRequested()
            }
        }
    }
}
