import Corvanta.Kit
import Corvanta.MattersVault
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// One vault document: a tile with its kind, the title and the date it was
// added, its status and source, and buttons to preview, download or delete it
// (after a confirmation). A document of a type that must not be opened from
// here says so under its date, and offers download only.
Rectangle {
    id: row

    required property var doc
    required property VaultStore vault
    required property VaultScreen screen

    readonly property bool previewable: row.screen.canPreview(doc)
    readonly property var statusPill: row.screen.statusPill(doc.status)
    readonly property var sourcePill: row.screen.sourcePill(doc.source)

    objectName: "vault.doc." + doc.id
    implicitHeight: content.implicitHeight + 20
    radius: 12
    color: Theme.controlBackground
    border.width: 1
    border.color: Theme.separator
    Accessible.role: Accessible.ListItem
    Accessible.name: doc.title
    Accessible.description: [row.screen.kindLabel(doc), row.screen.dateText(doc.createdAt), statusPill.text,
                             sourcePill.text].join(", ")

    function toneColour(tone) {
        return tone === "success" ? Theme.success : tone === "danger" ? Theme.danger
             : tone === "highlight" ? Theme.highlight : tone === "accent" ? Theme.accent : Theme.textSecondary
    }
    function toneWash(tone) {
        return tone === "success" ? Theme.successWash : tone === "danger" ? Theme.dangerWash
             : tone === "highlight" ? Theme.highlightWash : tone === "accent" ? Theme.accentWash
             : Theme.selectionBackground
    }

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
            color: row.doc.source === "artifact" ? Theme.highlight : Theme.accent
            Text {
                anchors.centerIn: parent
                text: row.screen.kindLabel(row.doc)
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
                text: row.doc.title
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
                    text: row.screen.dateText(row.doc.createdAt)
                    font.pixelSize: 10
                    color: Theme.textTertiary
                }
            }
            KitText {
                objectName: "vault.doc." + row.doc.id + ".downloadOnly"
                visible: !row.previewable
                Layout.fillWidth: true
                text: row.screen.downloadOnlyReason(row.doc)
                font.pixelSize: 10
                color: Theme.textSecondary
                wrapMode: Text.Wrap
            }
        }

        RowLayout {
            spacing: 6
            BrandPill {
                objectName: "vault.doc." + row.doc.id + ".status"
                text: row.statusPill.text
                visible: text !== ""
                background: row.toneWash(row.statusPill.tone)
                foreground: row.toneColour(row.statusPill.tone)
            }
            BrandPill {
                objectName: "vault.doc." + row.doc.id + ".source"
                text: row.sourcePill.text
                background: row.toneWash(row.sourcePill.tone)
                foreground: row.toneColour(row.sourcePill.tone)
            }
        }

        RowLayout {
            spacing: 4
            PointerButton {
                objectName: "vault.doc." + row.doc.id + ".preview"
                iconName: "eye"
                help: qsTr("Preview")
                enabled: row.previewable
                opacity: enabled ? 1 : 0.35
                onClicked: row.vault.startPreview(row.doc)
            }
            PointerButton {
                objectName: "vault.doc." + row.doc.id + ".download"
                iconName: "arrow.down.to.line"
                help: qsTr("Download")
                onClicked: row.vault.startDownload(row.doc)
            }
            PointerButton {
                objectName: "vault.doc." + row.doc.id + ".delete"
                iconName: "trash"
                help: qsTr("Delete")
                onClicked: confirm.open()
            }
        }
    }

    SheetPopup {
        id: confirm
        objectName: "vault.doc." + row.doc.id + ".confirm"
        heading: row.screen.deleteTitle(row.doc.title)
        sheetWidth: 380

        KitText {
            Layout.fillWidth: true
            text: qsTr("This will permanently remove the document from your vault.")
            color: Theme.textSecondary
            wrapMode: Text.Wrap
        }
        buttons: [
            Item { Layout.fillWidth: true },
            BrandSecondaryButton {
                objectName: "vault.confirm.cancel"
                title: qsTr("Cancel")
                focus: true
                onClicked: confirm.close()
            },
            BrandSecondaryButton {
                objectName: "vault.confirm.delete"
                title: qsTr("Delete")
                destructive: true
                onClicked: {
                    confirm.close()
                    row.vault.startDelete(row.doc.id)
                }
            }
        ]
    }
}
