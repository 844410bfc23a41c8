import Corvanta.DashboardBilling
import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The details printed on tax invoices: firm or chambers, billing state and an
// optional GSTIN. Loads the store when it comes on screen; saves only what changed.
BrandCard {
    padding: 20
    shadow: false
    id: root

    required property BillingStore billing
    readonly property BillingForm form: billingForm

    objectName: "dashboard.billingDetails"
    Accessible.role: Accessible.Grouping
    Accessible.name: qsTr("Billing details")

    BillingForm {
        id: billingForm
        store: root.billing
    }
    Component.onCompleted: billingForm.startLoad()

    RowLayout {
        Layout.fillWidth: true
        spacing: 6
        Icon {
            name: "doc.text"
            size: 15
            color: Theme.accent
        }
        KitText {
            Layout.fillWidth: true
            text: qsTr("Billing details")
            font.pixelSize: Theme.fontBody
            font.weight: Font.DemiBold
        }
        KitText {
            objectName: "billing.feedback"
            visible: billingForm.saveFeedback !== ""
            text: billingForm.saveFeedback
            font.pixelSize: Theme.fontCaption
            font.weight: Font.DemiBold
            color: Theme.success
        }
    }

    KitText {
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        text: qsTr("For tax invoices and input tax credit. You can edit anytime — past invoices won't be retroactively updated.")
        font.pixelSize: Theme.fontFootnote
        color: Theme.textSecondary
    }

    BrandTextField {
        formField: true
        objectName: "billing.firm"
        label: qsTr("Firm or chambers")
        formText: billingForm.firmOrChambers
        onEdited: value => billingForm.firmOrChambers = value
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 4
        KitText {
            text: qsTr("Billing state")
            font.pixelSize: Theme.fontFootnote
            font.weight: Font.Medium
            color: Theme.textSecondary
        }
        ComboBox {
            id: statePicker
            objectName: "billing.state"
            Layout.preferredWidth: 320
            model: billingForm.stateChoices
            currentIndex: billingForm.stateIndex
            displayText: billingForm.stateIndex < 0 ? billingForm.billingState : currentText
            font.pixelSize: Theme.fontBody
            Accessible.name: qsTr("Billing state")
            onActivated: index => billingForm.chooseState(index)
            contentItem: Text {
                leftPadding: 8
                rightPadding: statePicker.indicator.width + 4
                text: statePicker.displayText
                textFormat: Text.PlainText
                font: statePicker.font
                color: statePicker.currentIndex === 0 ? Theme.textTertiary : Theme.textPrimary
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }
            indicator: Icon {
                x: statePicker.width - width - 8
                y: (statePicker.height - height) / 2
                name: "chevron.down"
                size: 11
                color: Theme.textSecondary
            }
            background: Rectangle {
                implicitHeight: 30
                radius: 6
                color: Theme.fieldFill
                border.width: statePicker.visualFocus ? 2 : 1
                border.color: statePicker.visualFocus ? Theme.accentText : Theme.separator
            }
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 4
        Row {
            spacing: 4
            KitText {
                text: qsTr("GSTIN")
                font.pixelSize: Theme.fontFootnote
                font.weight: Font.Medium
                color: Theme.textSecondary
            }
            KitText {
                text: qsTr("(optional — for input tax credit)")
                font.pixelSize: Theme.fontFootnote
                color: Theme.textTertiary
            }
        }
        BrandTextField {
            formField: true
            objectName: "billing.gstin"
            Accessible.name: qsTr("GSTIN")
            font.family: "DejaVu Sans Mono"
            formText: billingForm.gstin
            inputMethodHints: Qt.ImhUppercaseOnly
            onEdited: value => billingForm.gstin = value
        }
    }

    KitInlineError {
        objectName: "billing.error"
        Layout.fillWidth: true
        text: billingForm.lastError
        pixelSize: Theme.fontFootnote
    }

    RowLayout {
        Layout.fillWidth: true
        Item { Layout.fillWidth: true }
        KitPrimaryButton {
            objectName: "billing.save"
            title: billingForm.saveTitle
            iconName: "checkmark.circle"
            enabled: billingForm.canSave
            onClicked: billingForm.startSave()
        }
    }

    KitText {
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        text: qsTr("Make sure your GSTIN is added before your next payment to claim input tax credit on that invoice.")
        font.pixelSize: Theme.fontCaption
        color: Theme.textTertiary
    }
}
