pragma ComponentBehavior: Bound
import Corvanta.Kit
import Corvanta.MattersVault
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// One active matter on the board: its title, the number of conversations filed
// under it and their cards. A card dropped here is filed under the matter. The
// ellipsis menu renames the matter, merges it into another active matter or
// deletes it, each through its own sheet.
Rectangle {
    id: column

    // From the board's column model.
    required property string matterId
    required property string title
    required property var sessions
    required property int count
    required property MattersBoard board
    required property Item dragLayer

    readonly property bool isDropTarget: dropArea.containsDrag
    property string renameDraft: ""
    property string mergeTarget: ""
    property var mergeTargets: []

    objectName: "matters.column." + matterId
    implicitWidth: 260
    radius: 12
    color: Theme.controlBackground
    border.width: 1
    border.color: Theme.separator
    Accessible.role: Accessible.List
    Accessible.name: qsTr("%1, %2 conversations").arg(title).arg(count)

    DropArea {
        id: dropArea
        anchors.fill: parent
        keys: ["text/plain"]
        onDropped: drop => {
            const strings = drop.hasText ? [drop.text]
                                         : drop.source && drop.source.dragText !== undefined ? [drop.source.dragText] : []
            if (column.board.dropOnColumn(column.matterId, strings))
                drop.accept(Qt.MoveAction)
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 12
            spacing: 6

            Rectangle {
                implicitWidth: 8
                implicitHeight: 8
                radius: 4
                color: Theme.accent
            }
            KitText {
                Layout.fillWidth: true
                text: column.title
                font.pixelSize: 11
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            BrandPill {
                objectName: "matters.column." + column.matterId + ".count"
                text: String(column.count)
                background: Theme.accentWash
                foreground: Theme.dark ? Qt.lighter(Theme.accent, 2.3) : Theme.accent
            }
            PointerButton {
                id: menuButton
                objectName: "matters.matter." + column.matterId + ".menu"
                side: 22
                cornerRadius: 5
                iconName: "ellipsis"
                iconWeight: Font.DemiBold
                help: qsTr("Matter actions")
                onClicked: matterMenu.popup(menuButton, 0, menuButton.height)
            }
        }

        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

            Column {
                width: parent.width
                leftPadding: 12
                rightPadding: 12
                bottomPadding: 12
                spacing: 6

                Repeater {
                    model: column.sessions
                    delegate: SessionCard {
                        required property var modelData
                        width: 236
                        session: modelData
                        board: column.board
                        dragLayer: column.dragLayer
                    }
                }
                KitText {
                    visible: column.count === 0
                    width: 236
                    topPadding: 24
                    bottomPadding: 24
                    horizontalAlignment: Text.AlignHCenter
                    text: qsTr("Drop conversations here")
                    font.pixelSize: 11
                    color: Theme.textTertiary
                }
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: parent.radius
        color: "transparent"
        border.width: column.isDropTarget ? 2 : 0
        border.color: Theme.accent
    }

    BoardMenu {
        id: matterMenu
        MenuEntry {
            objectName: "matters.matter." + column.matterId + ".rename"
            text: qsTr("Rename")
            onTriggered: {
                column.renameDraft = column.title
                renameSheet.open()
            }
        }
        MenuEntry {
            objectName: "matters.matter." + column.matterId + ".merge"
            text: qsTr("Merge into\u2026")
            onTriggered: {
                column.mergeTargets = column.board.mergeTargetsFor(column.matterId)
                mergeSheet.open()
            }
        }
        MenuDivider {}
        MenuEntry {
            objectName: "matters.matter." + column.matterId + ".delete"
            text: qsTr("Delete matter")
            destructive: true
            onTriggered: deleteConfirm.open()
        }
    }

    SheetPopup {
        id: renameSheet
        objectName: "matters.matter." + column.matterId + ".renameSheet"
        heading: qsTr("Rename matter")

        SectionLabel { text: qsTr("Matter details") }
        SheetField {
            id: renameField
            objectName: "matters.rename.title"
            Layout.fillWidth: true
            placeholderText: qsTr("Matter title")
            Accessible.name: qsTr("Matter title")
            text: column.renameDraft
            onTextEdited: column.renameDraft = text
            focus: true
        }
        buttons: [
            BrandSecondaryButton {
                objectName: "matters.rename.cancel"
                title: qsTr("Cancel")
                onClicked: renameSheet.close()
            },
            Item { Layout.fillWidth: true },
            BrandPrimaryButton {
                objectName: "matters.rename.save"
                title: qsTr("Save")
                onClicked: {
                    const draft = column.renameDraft
                    renameSheet.close()
                    column.board.rename(column.matterId, draft)
                }
            }
        ]
    }

    SheetPopup {
        id: mergeSheet
        objectName: "matters.matter." + column.matterId + ".mergeSheet"
        heading: column.board.mergeTitle(column.title)
        bottomSpacing: 8
        height: Math.min(440, parent ? parent.height - 32 : 440)

        KitText {
            visible: column.mergeTargets.length === 0
            Layout.fillWidth: true
            text: qsTr("No other active matters to merge into.")
            font.pixelSize: 12
            color: Theme.textSecondary
            wrapMode: Text.Wrap
        }
        ScrollView {
            visible: column.mergeTargets.length > 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth

            Column {
                width: parent.width
                spacing: 2
                Repeater {
                    model: column.mergeTargets
                    delegate: ChoiceRow {
                        required property var modelData
                        objectName: "matters.merge.target." + modelData.id
                        width: parent.width
                        text: modelData.title
                        checked: column.mergeTarget === modelData.id
                        onClicked: column.mergeTarget = modelData.id
                    }
                }
            }
        }
        Item { Layout.fillHeight: true; visible: column.mergeTargets.length === 0 }
        buttons: [
            BrandSecondaryButton {
                objectName: "matters.merge.cancel"
                title: qsTr("Cancel")
                onClicked: mergeSheet.close()
            },
            Item { Layout.fillWidth: true },
            BrandPrimaryButton {
                objectName: "matters.merge.submit"
                title: qsTr("Merge")
                enabled: column.mergeTargets.some(target => target.id === column.mergeTarget)
                onClicked: {
                    mergeSheet.close()
                    column.board.merge(column.matterId, column.mergeTarget)
                }
            }
        ]
    }

    SheetPopup {
        id: deleteConfirm
        objectName: "matters.matter." + column.matterId + ".confirm"
        heading: column.board.deleteMatterTitle(column.title)
        sheetWidth: 380

        KitText {
            Layout.fillWidth: true
            text: qsTr("Sessions in this matter will be moved back to Unassigned. This action cannot be undone.")
            color: Theme.textSecondary
            wrapMode: Text.Wrap
        }
        buttons: [
            Item { Layout.fillWidth: true },
            BrandSecondaryButton {
                objectName: "matters.matter.confirm.cancel"
                title: qsTr("Cancel")
                focus: true
                onClicked: deleteConfirm.close()
            },
            BrandSecondaryButton {
                objectName: "matters.matter.confirm.delete"
                title: qsTr("Delete matter")
                destructive: true
                onClicked: {
                    deleteConfirm.close()
                    column.board.deleteMatter(column.matterId)
                }
            }
        ]
    }

    // One choice of the merge sheet: a folder symbol and the matter's title,
    // marked while chosen.
    component ChoiceRow: ItemDelegate {
        id: choice
        checkable: true
        implicitHeight: 34
        Accessible.role: Accessible.RadioButton
        Accessible.name: text
        Accessible.checked: checked
        background: Rectangle {
            radius: 7
            color: choice.checked ? Theme.accentWash
                                  : choice.hovered || choice.visualFocus
                                    ? Qt.rgba(Theme.textPrimary.r, Theme.textPrimary.g, Theme.textPrimary.b, 0.05)
                                    : "transparent"
        }
        contentItem: RowLayout {
            spacing: 8
            Icon {
                name: "folder"
                size: 13
                color: choice.checked ? Theme.accent : Theme.textSecondary
            }
            Text {
                Layout.fillWidth: true
                text: choice.text
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: Theme.textPrimary
                elide: Text.ElideRight
            }
            Icon {
                visible: choice.checked
                name: "checkmark"
                size: 12
                weight: Font.DemiBold
                color: Theme.accent
            }
        }
    }
}
