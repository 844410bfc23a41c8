import Corvanta.Assistance
import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic

// The side assistant's column beside the chat: the header, the tips the event
// stream pushed (or a starter prompt while there are none) and the skills list.
// The list is built lazily: rows are made as they scroll into view. It loads
// the catalogue whenever it comes on screen; the store loads it only once.
ListView {
    id: pane

    required property OviaStore ovia

    objectName: "chat.assistancePane"
    Accessible.role: Accessible.Pane
    Accessible.name: qsTr("Ovia")
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    leftMargin: 16
    rightMargin: 16
    topMargin: 16
    bottomMargin: 16
    spacing: 4
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
    // What KitList sets, written out: its header and rows reach the pane as
    // `ListView.view as AssistancePane`, and Qt 6.4's QML compiler makes C++
    // that does not build for that cast when the pane derives from a QML type.
    FocusInView.enabled: true
    currentIndex: -1
    keyNavigationEnabled: false

    onVisibleChanged: if (visible) ovia.startLoadCatalog()
    Component.onCompleted: if (visible) ovia.startLoadCatalog()

    // The rows exist only while the catalogue is the section's content.
    model: !ovia.catalogLoading && ovia.hasCatalog ? ovia.skillRows : []

    header: Column {
        id: header
        // The header is made outside this file's context: it reaches the pane through the view.
        readonly property AssistancePane pane: ListView.view as AssistancePane
        width: header.pane.width - header.pane.leftMargin - header.pane.rightMargin
        spacing: 16
        bottomPadding: header.pane.count > 0 ? 12 : 0

        // The header line.
        Row {
            spacing: 8
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "wand.and.stars"
                size: 13
                weight: Font.DemiBold
                color: Theme.highlight
            }
            KitText {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Ovia")
                font.pixelSize: Theme.fontBody
                font.weight: Font.DemiBold
                Accessible.role: Accessible.Heading
            }
            KitText {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Corvanta's sidekick")
                font.pixelSize: Theme.fontFootnote
                color: Theme.textSecondary
            }
        }

        BrandDivider { width: parent.width }

        SectionCaption { text: qsTr("Tips") }

        // No tips yet: the empty state with the starter prompt.
        Column {
            width: parent.width
            visible: header.pane.ovia.tips.length === 0
            spacing: 6
            topPadding: 8
            bottomPadding: 8

            Icon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "lightbulb"
                size: 22
                color: Theme.textSecondary
            }
            KitText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: qsTr("Tips will appear here")
                font.pixelSize: Theme.fontBody
                font.weight: Font.DemiBold
            }
            KitText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: qsTr("Ovia shares prompts and suggestions as you work.")
                font.pixelSize: Theme.fontFootnote
                color: Theme.textSecondary
            }
            Item { width: 1; height: 2 }
            KitSecondaryButton {
                objectName: "tip.starterPrompt"
                anchors.horizontalCenter: parent.horizontalCenter
                title: qsTr("Try a starter prompt")
                onClicked: header.pane.ovia.useStarterPrompt()
            }
        }

        // The tips, oldest first.
        TipList {
            width: parent.width
            ovia: header.pane.ovia
        }

        BrandDivider { width: parent.width }

        SectionCaption { text: qsTr("Skills") }
        KitText {
            objectName: "ovia.skillsHint"
            width: parent.width
            wrapMode: Text.WordWrap
            topPadding: -4
            text: qsTr("Click a skill to load a suggested prompt.")
            font.pixelSize: Theme.fontFootnote
            // Text this small on the light glass reads at 4.5:1 only in the secondary shade.
            color: Theme.dark ? Theme.textTertiary : Theme.textSecondary
        }

        // The section's state when it is not the list.
        BusyIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: header.pane.ovia.catalogLoading
            running: visible
            implicitWidth: 24
            implicitHeight: 24
            Accessible.name: qsTr("Loading skills")
        }
        // The catalogue could not load: why, with Retry, until it loads
        // (dismissing the error elsewhere leaves this); never "No skills available."
        KitInlineError {
            objectName: "ovia.skillsFailed"
            width: parent.width
            visible: !header.pane.ovia.catalogLoading && text !== ""
            boxed: true
            heading: qsTr("Couldn't load the skills.")
            text: Kit.listBody(header.pane.ovia.hasCatalog ? 1 : 0, header.pane.ovia.catalogListed,
                               header.pane.ovia.catalogFailure !== "") === Kit.Failed
                  ? header.pane.ovia.catalogFailure : ""
            pixelSize: Theme.fontFootnote
            KitSmallButton {
                objectName: "ovia.skillsFailed.retry"
                text: qsTr("Retry")
                onClicked: header.pane.ovia.startLoadCatalog()
            }
        }
        KitText {
            objectName: "ovia.noSkills"
            width: parent.width
            visible: !header.pane.ovia.catalogLoading
                     && Kit.listBody(header.pane.ovia.hasCatalog ? 1 : 0, header.pane.ovia.catalogListed,
                                     header.pane.ovia.catalogFailure !== "") === Kit.Empty
            text: qsTr("No skills available.")
            font.pixelSize: Theme.fontFootnote
            color: Theme.textTertiary
        }
    }

    delegate: SkillRow {
        id: skillRow
        required property skillListRow modelData
        required property int index
        readonly property AssistancePane pane: ListView.view as AssistancePane
        width: pane.width - pane.leftMargin - pane.rightMargin
        row: modelData
        onChosen: pane.ovia.chooseSkill(skillRow.index)
    }

    component SectionCaption: KitText {
        font.pixelSize: Theme.fontCaption
        font.weight: Font.Bold
        font.letterSpacing: 0.5
        font.capitalization: Font.AllUppercase
        color: Theme.textSecondary
        Accessible.role: Accessible.Heading
    }
}
