pragma ComponentBehavior: Bound
import Corvanta.Kit
import Corvanta.MattersVault
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T

// The board's one matter menu, opened from a column's ellipsis button: rename
// the matter, merge it into another active matter or delete it, each through
// its own sheet. The menu and each sheet are made the first time they open;
// what they act on is copied as the menu opens.
Item {
    id: matterMenu

    required property MattersBoard board
    property string matterId: ""
    property string title: ""
    property string renameDraft: ""
    property string mergeTarget: ""
    // What the menu offers, from the board as it opens.
    property list<matter> mergeTargets: []
    // The button the menu was opened from: where the focus goes back when a sheet closes.
    property Item opener: null

    // The window's overlay, where the sheets show.
    readonly property Item overlay: T.Overlay.overlay

    // Made the first time each is needed, then kept.
    property KitMenu menu: null
    property KitSheet renameSheet: null
    property KitSheet mergeSheet: null
    property KitSheet deleteConfirm: null

    function openFor(button: Item, matterId: string, title: string) {
        matterMenu.matterId = matterId
        matterMenu.title = title
        matterMenu.opener = button
        if (!menu) {
            menuComponent.active = true
            menu = menuComponent.object as KitMenu
        }
        menu.popup(button, 0, button.height)
    }

    function openRename() {
        renameDraft = title
        if (!renameSheet) {
            renameComponent.active = true
            renameSheet = renameComponent.object as KitSheet
        }
        renameSheet.open()
    }

    function openMerge() {
        mergeTarget = ""
        mergeTargets = board.mergeTargetsFor(matterId)
        if (!mergeSheet) {
            mergeComponent.active = true
            mergeSheet = mergeComponent.object as KitSheet
        }
        mergeSheet.open()
    }

    // Whether `id` is one of the matters the merge offers.
    function offers(id: string): bool {
        for (let i = 0; i < mergeTargets.length; ++i) {
            if (mergeTargets[i].id === id)
                return true
        }
        return false
    }

    // Up and Down in the merge list: the focus and the choice move to the
    // matter above or below, as in a group of radio buttons; at either end
    // they stay.
    function stepTarget(rows: Repeater, index: int, step: int) {
        const next = rows.itemAt(index + step)
        if (!next)
            return
        mergeTarget = mergeTargets[index + step].id
        next.forceActiveFocus(Qt.TabFocusReason)
    }

    function openDelete() {
        if (!deleteConfirm) {
            deleteComponent.active = true
            deleteConfirm = deleteComponent.object as KitSheet
        }
        deleteConfirm.open()
    }

    OptionalItem {
        id: menuComponent
        active: false

        KitMenu {
            id: menu
            parent: matterMenu
            title: qsTr("Actions for \u201C%1\u201D").arg(matterMenu.title)
            KitMenuItem {
                objectName: "matters.matter." + matterMenu.matterId + ".rename"
                text: qsTr("Rename")
                onTriggered: matterMenu.openRename()
            }
            KitMenuItem {
                objectName: "matters.matter." + matterMenu.matterId + ".merge"
                text: qsTr("Merge into\u2026")
                onTriggered: matterMenu.openMerge()
            }
            KitMenuSeparator {}
            KitMenuItem {
                objectName: "matters.matter." + matterMenu.matterId + ".delete"
                text: qsTr("Delete matter")
                destructive: true
                onTriggered: matterMenu.openDelete()
            }
        }
    }

    OptionalItem {
        id: renameComponent
        active: false

        KitSheet {
            id: renameSheet
            parent: matterMenu.overlay
            objectName: "matters.matter." + matterMenu.matterId + ".renameSheet"
            heading: qsTr("Rename matter")
            returnFocusTo: matterMenu.opener
            defaultButton: renameSave

            SectionLabel { text: qsTr("Matter details") }
            BrandTextField {
                id: renameField
                objectName: "matters.rename.title"
                Layout.fillWidth: true
                implicitHeight: 34
                placeholderText: qsTr("Matter title")
                Accessible.name: qsTr("Matter title")
                text: matterMenu.renameDraft
                onTextEdited: matterMenu.renameDraft = text
                focus: true
            }
            buttons: [
                KitSecondaryButton {
                    objectName: "matters.rename.cancel"
                    title: qsTr("Cancel")
                    onClicked: renameSheet.close()
                },
                Item { Layout.fillWidth: true },
                KitPrimaryButton {
                    id: renameSave
                    objectName: "matters.rename.save"
                    title: qsTr("Save")
                    onClicked: {
                        const draft = matterMenu.renameDraft
                        renameSheet.close()
                        matterMenu.board.rename(matterMenu.matterId, draft)
                    }
                }
            ]
        }
    }

    OptionalItem {
        id: mergeComponent
        active: false

        KitSheet {
            id: mergeSheet
            parent: matterMenu.overlay
            objectName: "matters.matter." + matterMenu.matterId + ".mergeSheet"
            heading: matterMenu.board.mergeTitle(matterMenu.title)
            headingSpacing: 8
            returnFocusTo: matterMenu.opener
            // A merge can't be undone: Enter cancels, unless Merge has the focus.
            defaultButton: mergeCancel
            height: Math.min(440, parent ? parent.height - 32 : 440)
            // The first matter offered takes the focus, so Up and Down choose at once.
            onOpened: {
                const first = targetRows.itemAt(0)
                if (first)
                    first.forceActiveFocus(Qt.TabFocusReason)
            }

            KitText {
                visible: matterMenu.mergeTargets.length === 0
                Layout.fillWidth: true
                text: qsTr("No other active matters to merge into.")
                font.pixelSize: Theme.fontCallout
                color: Theme.textSecondary
                wrapMode: Text.Wrap
            }
            ScrollView {
                visible: matterMenu.mergeTargets.length > 0
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentWidth: availableWidth
                FocusInView.enabled: true

                Column {
                    id: targetColumn
                    width: parent.width
                    spacing: 2
                    Repeater {
                        id: targetRows
                        model: matterMenu.mergeTargets
                        delegate: ChoiceRow {
                            required property matter modelData
                            required property int index
                            objectName: "matters.merge.target." + modelData.id
                            // The column by name: as the sheet goes, a row outlives its parent.
                            width: targetColumn.width
                            text: modelData.title
                            checked: matterMenu.mergeTarget === modelData.id
                            onClicked: matterMenu.mergeTarget = modelData.id
                            Keys.onDownPressed: matterMenu.stepTarget(targetRows, index, 1)
                            Keys.onUpPressed: matterMenu.stepTarget(targetRows, index, -1)
                        }
                    }
                }
            }
            Item { Layout.fillHeight: true; visible: matterMenu.mergeTargets.length === 0 }
            buttons: [
                KitSecondaryButton {
                    id: mergeCancel
                    objectName: "matters.merge.cancel"
                    title: qsTr("Cancel")
                    onClicked: mergeSheet.close()
                },
                Item { Layout.fillWidth: true },
                KitPrimaryButton {
                    id: mergeSubmit
                    objectName: "matters.merge.submit"
                    title: qsTr("Merge")
                    enabled: matterMenu.offers(matterMenu.mergeTarget)
                    onClicked: {
                        mergeSheet.close()
                        matterMenu.board.merge(matterMenu.matterId, matterMenu.mergeTarget)
                    }
                }
            ]
        }
    }

    OptionalItem {
        id: deleteComponent
        active: false

        KitSheet {
            id: deleteConfirm
            parent: matterMenu.overlay
            objectName: "matters.matter." + matterMenu.matterId + ".confirm"
            heading: matterMenu.board.deleteMatterTitle(matterMenu.title)
            sheetWidth: 380
            returnFocusTo: matterMenu.opener
            // What can't be undone is never the default.
            defaultButton: deleteCancel

            KitText {
                Layout.fillWidth: true
                text: qsTr("Sessions in this matter will be moved back to Unassigned. This action cannot be undone.")
                color: Theme.textSecondary
                wrapMode: Text.Wrap
            }
            buttons: [
                Item { Layout.fillWidth: true },
                KitSecondaryButton {
                    id: deleteCancel
                    objectName: "matters.matter.confirm.cancel"
                    title: qsTr("Cancel")
                    focus: true
                    onClicked: deleteConfirm.close()
                },
                KitSecondaryButton {
                    objectName: "matters.matter.confirm.delete"
                    title: qsTr("Delete matter")
                    destructive: true
                    onClicked: {
                        deleteConfirm.close()
                        matterMenu.board.deleteMatter(matterMenu.matterId)
                    }
                }
            ]
        }
    }

    // One choice of the merge sheet: a folder symbol and the matter's title,
    // marked while chosen. Tab reaches it and Space chooses it.
    component ChoiceRow: RadioDelegate {
        id: choice
        focusPolicy: Qt.StrongFocus
        implicitHeight: 34
        indicator: null
        Accessible.name: text
        Accessible.checked: checked
        // The keyboard's focus, ringed as on the kit's buttons.
        KitFocusRing { parent: choice.background; shown: choice.visualFocus; radius: 7 }
        background: Rectangle {
            radius: 7
            color: choice.checked ? Theme.accentWash
                                  : choice.hovered || choice.visualFocus
                                    ? Theme.hoverFill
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
                font.pixelSize: Theme.fontBody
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
