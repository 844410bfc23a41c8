pragma ComponentBehavior: Bound
import Corvanta.Kit
import Corvanta.MattersVault
import QtQuick

// One document of the vault's list, as a card: the kind tile, the title, the
// calendar and date, why a document is download only (when it is), the status
// and source pills, and three row buttons (preview, download, delete), each
// named for the document it acts on ("Delete “Lease deed”"). The texts and
// looks come from the screen's rows (VaultRows); the row only places them.
// The card is the kit's CardShape, not a BrandCard: a row has no shadow and no column
// to lay out, and a list keeps many rows.
Item {
    id: row

    // The model's roles (VaultRows).
    required property string documentId
    required property string title
    required property string kind
    required property string date
    required property string statusText
    required property string statusTone
    required property string sourceText
    required property string sourceTone
    required property bool artifact
    // Why the document is offered for download only; empty when it can be previewed.
    required property string downloadOnlyReason
    // What the screen reader hears after the title.
    required property string description

    required property VaultBrowser browser

    // Set while the list keeps the row aside for reuse: it then answers to no
    // name, so nothing finds a document that has left the list.
    property bool pooled: false
    readonly property string name: pooled ? "" : "vault.doc." + documentId

    // The tallest of the texts, the pills, the tile and the buttons.
    readonly property real contentHeight: Math.max(36, texts.height, pills.height, buttons.height)
    readonly property string quoted: "\u201C" + title + "\u201D"

    objectName: name
    // A row kept aside for reuse stays where it last was, out of sight: none
    // of its buttons is a Tab stop then, or Shift+Tab could land on it.
    enabled: !pooled
    height: contentHeight + 20
    Accessible.role: Accessible.ListItem
    Accessible.name: title
    Accessible.description: description

    // A row taken back for another document keeps no keyboard focus of the
    // last one: the list keeps it. (A button that kept its focus within the
    // list would take it back when the row returns for another document.)
    ListView.onPooled: {
        previewButton.focus = false
        downloadButton.focus = false
        deleteButton.focus = false
        row.pooled = true
    }
    ListView.onReused: row.pooled = false

    HoverHandler { id: hover }

    // The card: the control background inside a one-point separator line.
    CardShape {
        width: row.width
        height: row.height
        radius: 12
        color: Theme.controlBackground
        borderWidth: 1
        borderColor: Theme.separator
    }

    // The faint accent over the card, made while the pointer is on the row.
    OptionalItem {
        active: hover.hovered
        Rectangle {
            width: row.width
            height: row.height
            radius: 12
            color: Theme.accentHint
        }
    }

    // The kind tile: the kind in white on the source's colour.
    Rectangle {
        x: 14
        y: 10 + (row.contentHeight - height) / 2
        width: 32
        height: 36
        radius: 6
        color: row.artifact ? Theme.highlight : Theme.accent
        Text {
            anchors.centerIn: parent
            text: row.kind
            textFormat: Text.PlainText
            color: Theme.onAccent
            font.pixelSize: Theme.fontMicro
            font.weight: Font.Bold
        }
    }

    Column {
        id: texts
        x: 58
        y: 10 + (row.contentHeight - height) / 2
        width: Math.max(0, pills.x - 12 - x)
        spacing: 2

        Text {
            width: texts.width
            text: row.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.textPrimary
            font.pixelSize: Theme.fontBody
            font.weight: Font.DemiBold
        }
        // The date after a calendar.
        Text {
            leftPadding: 13
            text: row.date
            textFormat: Text.PlainText
            color: Theme.textTertiary
            font.pixelSize: Theme.fontCaption
            Icon {
                y: (parent.height - 9) / 2
                name: "calendar"
                size: 9
                color: Theme.textTertiary
            }
        }
        Text {
            width: texts.width
            visible: row.downloadOnlyReason !== ""
            text: row.downloadOnlyReason
            textFormat: Text.PlainText
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            color: Theme.textSecondary
            font.pixelSize: Theme.fontCaption
        }
    }

    Row {
        id: pills
        x: buttons.x - 12 - width
        y: 10 + (row.contentHeight - height) / 2
        spacing: 6
        BrandPill {
            visible: row.statusText !== ""
            text: row.statusText
            background: Theme.toneWash(row.statusTone, Theme.dark)
            foreground: Theme.toneColour(row.statusTone, Theme.dark)
        }
        BrandPill {
            text: row.sourceText
            background: Theme.toneWash(row.sourceTone, Theme.dark)
            foreground: Theme.toneColour(row.sourceTone, Theme.dark)
        }
    }

    Row {
        id: buttons
        x: row.width - 14 - width
        y: 10 + (row.contentHeight - height) / 2
        spacing: 4
        KitRowButton {
            id: previewButton
            objectName: row.pooled ? "" : row.name + ".preview"
            iconName: "eye"
            tooltip: qsTr("Preview %1").arg(row.quoted)
            enabled: row.downloadOnlyReason === ""
            onClicked: row.browser.act(VaultBrowser.Preview, row.documentId)
        }
        KitRowButton {
            id: downloadButton
            objectName: row.pooled ? "" : row.name + ".download"
            iconName: "arrow.down.to.line"
            tooltip: qsTr("Download %1").arg(row.quoted)
            onClicked: row.browser.act(VaultBrowser.Download, row.documentId)
        }
        KitRowButton {
            id: deleteButton
            objectName: row.pooled ? "" : row.name + ".delete"
            iconName: "trash"
            tooltip: qsTr("Delete %1").arg(row.quoted)
            onClicked: row.browser.act(VaultBrowser.Delete, row.documentId)
        }
    }
}
