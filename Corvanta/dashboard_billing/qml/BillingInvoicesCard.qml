import Corvanta.DashboardBilling
import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The account's payments and refunds as a table, each with its status and its
// document, then the refund footer: the policy and a refund request by e-mail.
BrandCard {
    padding: 20
    shadow: false
    id: root

    required property InvoiceStore invoices

    objectName: "dashboard.billingInvoices"
    Accessible.role: Accessible.Grouping
    Accessible.name: qsTr("Billing & invoices")
    Component.onCompleted: invoices.startLoad()

    RowLayout {
        Layout.fillWidth: true
        spacing: 6
        Icon {
            name: "doc.plaintext"
            size: 15
            color: Theme.accent
        }
        KitText {
            Layout.fillWidth: true
            text: qsTr("Billing & invoices")
            font.pixelSize: Theme.fontBody
            font.weight: Font.DemiBold
        }
    }

    // The body: loading, the failure, the empty box or the table. A reload that
    // fails keeps the table, its error above it.
    readonly property int body: Kit.listBody(invoices.count, invoices.listed, invoices.loadFailure !== "")

    RowLayout {
        objectName: "invoices.loading"
        visible: root.body === Kit.Waiting
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 16
        Layout.bottomMargin: 16
        BusyIndicator {
            running: parent.visible
            implicitWidth: 16
            implicitHeight: 16
        }
        KitText {
            text: qsTr("Loading your invoices…")
            font.pixelSize: Theme.fontFootnote
            color: Theme.textTertiary
        }
    }

    KitInlineError {
        objectName: "invoices.error"
        visible: root.invoices.loadFailure !== ""
        Layout.fillWidth: true
        boxed: true
        heading: qsTr("Couldn't load your invoices.")
        text: root.invoices.loadFailure
        pixelSize: Theme.fontFootnote
        KitSmallButton {
            objectName: "invoices.retry"
            text: qsTr("Retry")
            onClicked: root.invoices.startLoad()
        }
    }

    DashedBox {
        objectName: "invoices.empty"
        visible: root.body === Kit.Empty
        Layout.fillWidth: true
        text: qsTr("No payments yet — your first invoice will appear here.")
    }

    ColumnLayout {
        objectName: "invoices.table"
        visible: root.body === Kit.Rows
        Layout.fillWidth: true
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.bottomMargin: 6
            spacing: 8
            HeaderCell { text: qsTr("DATE"); Layout.preferredWidth: 100 }
            HeaderCell { text: qsTr("DESCRIPTION"); Layout.fillWidth: true }
            HeaderCell { text: qsTr("AMOUNT"); Layout.preferredWidth: 100; horizontalAlignment: Text.AlignRight }
            HeaderCell { text: qsTr("STATUS"); Layout.preferredWidth: 80 }
            HeaderCell { text: qsTr("INVOICE"); Layout.preferredWidth: 90; horizontalAlignment: Text.AlignRight }
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.separator }

        Repeater {
            model: root.invoices.rows
            delegate: ColumnLayout {
                id: invoiceRow
                required property invoiceLine modelData
                objectName: "invoices.row." + modelData.id
                Layout.fillWidth: true
                spacing: 0
                RowLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 10
                    Layout.bottomMargin: 10
                    spacing: 8
                    KitText {
                        Layout.preferredWidth: 100
                        Layout.alignment: Qt.AlignTop
                        text: invoiceRow.modelData.dateText
                        font.pixelSize: Theme.fontCallout
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                        spacing: 2
                        KitText {
                            Layout.fillWidth: true
                            text: invoiceRow.modelData.description
                            font.pixelSize: Theme.fontCallout
                            font.weight: Font.Medium
                            elide: Text.ElideRight
                        }
                        KitText {
                            text: invoiceRow.modelData.number
                            font.pixelSize: Theme.fontCaption
                            font.family: "DejaVu Sans Mono"
                            color: Theme.textTertiary
                        }
                    }
                    KitText {
                        Layout.preferredWidth: 100
                        Layout.alignment: Qt.AlignTop
                        horizontalAlignment: Text.AlignRight
                        text: invoiceRow.modelData.amountText
                        font.pixelSize: Theme.fontCallout
                        font.family: "DejaVu Sans Mono"
                        color: invoiceRow.modelData.negative ? Theme.dangerText : Theme.textPrimary
                    }
                    Item {
                        Layout.preferredWidth: 80
                        Layout.alignment: Qt.AlignTop
                        implicitHeight: badge.implicitHeight
                        BrandPill {
                            id: badge
                            text: invoiceRow.modelData.badgeLabel
                            foreground: invoiceRow.modelData.badgeForeground
                            background: invoiceRow.modelData.badgeBackground
                        }
                    }
                    Item {
                        Layout.preferredWidth: 90
                        Layout.alignment: Qt.AlignTop
                        implicitHeight: 16
                        KitLinkButton {
                            objectName: "invoices.download." + invoiceRow.modelData.id
                            anchors.right: parent.right
                            visible: invoiceRow.modelData.document === "download"
                            text: qsTr("Download")
                            iconName: "arrow.down.circle"
                            pixelSize: Theme.fontFootnote
                            emphasis: true
                            accessibleName: qsTr("Download invoice %1").arg(invoiceRow.modelData.number)
                            onClicked: LinkOpener.openUrl(invoiceRow.modelData.documentUrl)
                        }
                        KitText {
                            anchors.right: parent.right
                            visible: invoiceRow.modelData.document !== "download"
                            text: invoiceRow.modelData.document === "generating" ? qsTr("Generating…") : "—"
                            font.pixelSize: Theme.fontFootnote
                            font.italic: invoiceRow.modelData.document === "generating"
                            color: Theme.textTertiary
                        }
                    }
                }
                Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.separator }
            }
        }
    }

    // The refund footer, in every state.
    Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.separator }
    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: -2
        spacing: 8
        Icon {
            name: "questionmark.circle"
            size: 11
            color: Theme.textTertiary
        }
        KitText {
            text: qsTr("Need a refund? Requests within 3 days of payment are eligible —")
            font.pixelSize: Theme.fontCaption
            color: Theme.textSecondary
        }
        KitLinkButton {
            emphasis: true
            objectName: "invoices.seePolicy"
            text: qsTr("see policy")
            pixelSize: Theme.fontCaption
            onClicked: root.invoices.openRefundPolicy()
        }
        Item { Layout.fillWidth: true }
        KitLinkButton {
            emphasis: true
            objectName: "invoices.requestRefund"
            text: qsTr("Request a refund")
            pixelSize: Theme.fontFootnote
            onClicked: LinkOpener.openMail(root.invoices.refundRequestMail)
        }
    }

    component HeaderCell: Text {
        textFormat: Text.PlainText
        font.pixelSize: Theme.fontCaption2
        font.weight: Font.Bold
        font.letterSpacing: 1
        color: Theme.textTertiary
    }
}
