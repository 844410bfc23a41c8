pragma ComponentBehavior: Bound
import Corvanta.ConversationUi
import Corvanta.Kit
import Corvanta.MattersVault
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T

// The vault: every uploaded document and generated artifact, narrowed by kind
// (All / Uploads / Artifacts), by matter and by a search of the titles. The
// list loads each time the screen comes on screen; a failure shows in the
// banner with Retry and Dismiss.
Item {
    id: root

    required property VaultStore vault
    required property MatterStore matters

    // The window's overlay, where the delete confirmation opens.
    readonly property Item overlay: T.Overlay.overlay

    objectName: "screen.vault"
    Accessible.role: Accessible.Pane
    Accessible.name: qsTr("Vault")

    VaultBrowser {
        id: vaultBrowser
        vault: root.vault
        matters: root.matters
        onDeleteRequested: (documentId, title) => deleteConfirmation.open(documentId, title)
    }

    // Downloads ask where to save through the kit's save dialog.
    DialogSaveChooser {
        id: chooser
        store: root.vault
        onChooseRequested: (suggested, folder) => saveDialog.ask(suggested, folder)
    }
    KitSaveDialog {
        id: saveDialog
        dialogName: "vault.saveDialog"
        title: qsTr("Save Document")
        acceptLabel: qsTr("Save")
        onChosen: path => chooser.accept(path)
        onCancelled: chooser.cancel()
    }

    Component.onCompleted: vaultBrowser.start()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ErrorBanner {
            id: errorBanner
            objectName: "vault.errorBanner"
            Layout.fillWidth: true
            message: root.vault.lastError
            retry: () => vaultBrowser.retry()
            onDismiss: root.vault.clearLastError()
        }

        // The title block: title and subtitle with the search field, then the
        // filters. Placed by anchors: nothing in it stretches or wraps but the subtitle.
        Item {
            Layout.fillWidth: true
            Layout.leftMargin: 32
            Layout.rightMargin: 32
            // 16 under the banner, 24 without; it follows the banner's height
            // as it slides in and out, so the title never jumps.
            Layout.topMargin: errorBanner.visible ? 24 - Math.min(8, errorBanner.height) : 24
            Layout.bottomMargin: 12
            implicitHeight: filters.y + filters.height

            Column {
                id: heading
                anchors.left: parent.left
                anchors.right: search.left
                anchors.rightMargin: 12
                spacing: 4
                KitText {
                    text: qsTr("Vault")
                    font.pixelSize: Theme.fontLargeTitle
                    font.weight: Font.Bold
                    Accessible.role: Accessible.Heading
                }
                KitText {
                    width: parent.width
                    text: qsTr("All your documents and AI-generated artifacts in one place.")
                    color: Theme.textSecondary
                    wrapMode: Text.Wrap
                }
            }
            BrandTextField {
                id: search
                objectName: "vault.search"
                anchors.right: parent.right
                width: 240
                implicitHeight: 34
                placeholderText: qsTr("Search documents\u2026")
                Accessible.name: qsTr("Search documents")
                leftPadding: 28
                text: vaultBrowser.search
                onTextEdited: vaultBrowser.search = text
                Icon {
                    x: 9
                    anchors.verticalCenter: parent.verticalCenter
                    name: "magnifyingglass"
                    size: 12
                    color: Theme.textTertiary
                }
            }

            Item {
                id: filters
                y: Math.max(heading.height, search.height) + 16
                width: parent.width
                height: Math.max(kinds.height, matterButton.height)

                // The kind filter.
                KitSegmentedControl {
                    id: kinds
                    objectName: "vault.filter"
                    anchors.verticalCenter: parent.verticalCenter
                    accessibleName: qsTr("Filter")
                    titles: [qsTr("All"), qsTr("Uploads"), qsTr("Artifacts")]
                    current: vaultBrowser.filter
                    onChosen: index => vaultBrowser.filter = index
                }
                // The matter menu.
                KitSmallButton {
                    id: matterButton
                    objectName: "vault.mattersFilter"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    implicitHeight: 28
                    iconName: "folder"
                    text: vaultBrowser.matterFilterLabel
                    accessibleName: qsTr("Matter: %1").arg(vaultBrowser.matterFilterLabel)
                    Accessible.role: Accessible.ButtonMenu
                    onClicked: {
                        if (!root.matterMenu) {
                            matterMenuComponent.active = true
                            root.matterMenu = matterMenuComponent.object as Menu
                        }
                        root.matterMenu.popup(matterButton, 0, matterButton.height + 4)
                    }
                }
            }
        }

        // The content: the list, or why it is empty.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            KitList {
                id: list
                objectName: "vault.list"
                anchors.fill: parent
                visible: vaultBrowser.content === VaultBrowser.List
                clip: true
                model: vaultBrowser.filtered
                spacing: 8
                topMargin: 4
                bottomMargin: 16
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                reuseItems: true
                // Rows are made as they scroll in (reused from the pool), not a
                // few hundred pixels ahead: the screen opens with the rows it shows.
                cacheBuffer: 0
                delegate: DocumentRow {
                    x: 32
                    width: list.width - 64
                    browser: vaultBrowser
                }
            }

            // The list could not load: say so, never that it is empty.
            OptionalItem {
                active: vaultBrowser.content === VaultBrowser.LoadFailed
                delegate: KitInlineError {
                    objectName: "vault.loadFailed"
                    anchors.centerIn: parent
                    width: parent ? Math.min(parent.width - 64, 420) : 0  // no parent once let go
                    boxed: true
                    heading: qsTr("Couldn't load your documents.")
                    text: root.vault.loadFailure
                    pixelSize: Theme.fontFootnote
                    KitSmallButton {
                        objectName: "vault.loadFailed.retry"
                        text: qsTr("Retry")
                        onClicked: root.vault.startRefresh()
                    }
                }
            }

            // Made only while the list came and there is nothing in it to show.
            OptionalItem {
                active: vaultBrowser.content !== VaultBrowser.List && vaultBrowser.content !== VaultBrowser.Waiting
                        && vaultBrowser.content !== VaultBrowser.LoadFailed
                delegate: EmptyState {
                    objectName: "vault.empty"
                    anchors.centerIn: parent
                    width: parent ? Math.min(parent.width - 64, 420) : 0  // no parent once let go
                    icon: vaultBrowser.content === VaultBrowser.SearchEmpty ? "magnifyingglass"
                        : vaultBrowser.content === VaultBrowser.NoMatches ? "line.3.horizontal.decrease.circle" : "tray"
                    title: vaultBrowser.content === VaultBrowser.SearchEmpty ? vaultBrowser.searchEmptyText
                         : vaultBrowser.content === VaultBrowser.NoMatches ? qsTr("No matches") : qsTr("No documents yet")
                    description: vaultBrowser.emptyDescription
                    clearTitle: vaultBrowser.content === VaultBrowser.NoDocuments ? "" : vaultBrowser.clearFiltersTitle
                    onClearRequested: vaultBrowser.clearFilters()
                }
            }
        }
    }

    // The matter menu, made the first time it opens.
    property Menu matterMenu: null
    OptionalItem {
        id: matterMenuComponent
        active: false
        KitMenu {
            id: matterMenu
            parent: root
            title: qsTr("Filter by matter")
            KitMenuItem {
                objectName: "vault.mattersFilter.all"
                text: qsTr("All Matters")
                onTriggered: vaultBrowser.matterFilter = ""
            }
            KitMenuSeparator {
                visible: matterItems.count > 0
            }
            Instantiator {
                id: matterItems
                model: root.matters.matterModel
                delegate: KitMenuItem {
                    required property string matterId
                    required property string title
                    objectName: "vault.mattersFilter." + matterId
                    text: title
                    onTriggered: vaultBrowser.matterFilter = matterId
                }
                onObjectAdded: (index, object) => matterMenu.insertItem(index + 2, object)
                onObjectRemoved: (index, object) => matterMenu.removeItem(object)
            }
        }
    }

    // The delete confirmation of one document: made when a row asks for it,
    // let go once it closes.
    OptionalItem {
        id: deleteConfirmation
        property string documentId
        property string title
        active: false
        delegate: KitSheet {
            id: confirm
            objectName: "vault.confirm"
            parent: root.overlay
            heading: vaultBrowser.deleteTitle(deleteConfirmation.title)
            sheetWidth: 380
            // What can't be undone is never the default.
            defaultButton: confirmCancel
            // Safe from its own signal: the sheet is freed once it is handled.
            onClosed: deleteConfirmation.active = false

            KitText {
                Layout.fillWidth: true
                text: qsTr("This will permanently remove the document from your vault.")
                color: Theme.textSecondary
                wrapMode: Text.Wrap
            }
            buttons: [
                Item { Layout.fillWidth: true },
                KitSecondaryButton {
                    id: confirmCancel
                    objectName: "vault.confirm.cancel"
                    title: qsTr("Cancel")
                    focus: true
                    onClicked: confirm.close()
                },
                KitSecondaryButton {
                    objectName: "vault.confirm.delete"
                    title: qsTr("Delete")
                    destructive: true
                    onClicked: {
                        confirm.close()
                        root.vault.startDelete(deleteConfirmation.documentId)
                    }
                }
            ]
        }

        function open(documentId: string, title: string) {
            active = false
            deleteConfirmation.documentId = documentId
            deleteConfirmation.title = title
            active = true
            const sheet = object as KitSheet
            sheet.open()
        }
    }

    // A PDF from the vault, in the application's own view, made while one is
    // shown.
    OptionalItem {
        active: root.vault.pdfPreviewTitle !== ""
        delegate: KitSheet {
            id: pdfSheet
            objectName: "vault.pdfPreview"
            parent: root.overlay
            heading: root.vault.pdfPreviewTitle
            sheetWidth: 760
            height: Math.min(820, parent ? parent.height - 32 : 820)
            visible: true
            onClosed: root.vault.closePdfPreview()

            PDFPreviewView {
                Layout.fillWidth: true
                Layout.fillHeight: true
                bytes: root.vault.pdfPreview
            }
            buttons: [
                Item { Layout.fillWidth: true },
                KitPrimaryButton {
                    objectName: "vault.pdfPreview.done"
                    title: qsTr("Done")
                    onClicked: pdfSheet.close()
                }
            ]
        }
    }

    // Why there is nothing to list: a symbol, a title and a line of help.
    component EmptyState: ColumnLayout {
        id: emptyState
        property string icon
        property string title
        property string description
        // The button that clears the kind and matter filters; none when empty.
        property string clearTitle
        signal clearRequested
        spacing: 8
        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: parent.icon
            size: 36
            color: Theme.textTertiary
        }
        KitText {
            objectName: "vault.empty.title"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: parent.title
            font.pixelSize: Theme.fontHeadline
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
        }
        KitText {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            objectName: "vault.empty.description"
            text: parent.description
            color: Theme.textSecondary
            wrapMode: Text.Wrap
        }
        KitSecondaryButton {
            objectName: "vault.empty.clearFilters"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 4
            visible: emptyState.clearTitle !== ""
            title: emptyState.clearTitle
            iconName: "xmark"
            onClicked: emptyState.clearRequested()
        }
    }
}
