pragma ComponentBehavior: Bound
import Corvanta.ConversationUi
import Corvanta.Kit
import QtQuick
import QtQuick.Controls.Basic

// A PDF document, scaled to fit the width, its pages in one continuous column
// with a gap between pages, on the surface colour. The document comes as
// `bytes` (tried first) or from `url`; the view itself never reads a URL: its
// PdfSource downloads or reads the document into a private file first, and
// PdfPages draws its pages. While a download runs a spinner shows; a document
// that could not be had leaves the view empty with a short line saying why.
// Its text is selected as in a text field, on one page at a time (a drag, or
// Shift and the arrows; Ctrl+A selects the page) and copied with Ctrl+C or the
// Edit menu's Copy; PdfTextSelection decides what is selected.
//
//     PDFPreviewView { url: artifact.pdfURL }
Item {
    id: root

    property url url
    property var bytes  // an ArrayBuffer (a QByteArray from C++), which has no QML property type
    readonly property alias source: pdfSource
    readonly property int pageCount: pdfSource.pageCount

    objectName: "pdf.preview"
    clip: true
    Accessible.role: Accessible.Document
    Accessible.name: qsTr("PDF preview")

    PdfSource {
        id: pdfSource
        url: root.url
        bytes: root.bytes instanceof ArrayBuffer ? root.bytes : new ArrayBuffer(0)
    }

    PdfTextSelection {
        id: textSelection
        source: pdfSource
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.surface
    }

    // The pages, and what the keyboard and the Edit menu act on: the area
    // takes the keyboard focus (Tab, or a press on a page) for the selection's
    // keys, and its `selectedText`, `copy()` and `selectAll()` are what the
    // Edit menu's commands use (EditCommands). The page the keys act on is the
    // one selected in while any of it shows, else the one across the middle of
    // the view.
    Item {
        id: pageArea

        readonly property string selectedText: textSelection.selectedText

        function copy() {
            textSelection.copy()
        }
        function selectAll() {
            textSelection.selectAll(pageInView())
        }
        // Untyped: Qt 6.4's compiled code crashes on the item itemAtIndex() gives.
        function pageInView() {
            const chosen = pages.itemAtIndex(textSelection.page)
            if (chosen && chosen.y + chosen.height > pages.contentY && chosen.y < pages.contentY + pages.height)
                return textSelection.page
            const middle = pages.contentY + pages.height / 2
            const across = pages.indexAt(pages.width / 2, middle)
            return across >= 0 ? across : pages.indexAt(pages.width / 2, middle + pages.spacing)
        }

        objectName: "pdf.preview.pageArea"
        anchors.fill: parent
        activeFocusOnTab: true
        Accessible.role: Accessible.List
        Accessible.name: qsTr("Pages")
        Accessible.description: textSelection.selectedText !== ""
                                ? qsTr("Selected: %1").arg(textSelection.selectedText) : ""

        Keys.onPressed: event => {
            if (event.matches(StandardKey.Copy)) {
                copy()
                event.accepted = true
            } else if (event.matches(StandardKey.SelectAll)) {
                selectAll()
                event.accepted = true
            } else if (event.modifiers & Qt.ShiftModifier) {
                const page = pageInView()
                if (page !== textSelection.page && textSelection.selectedText === "")
                    textSelection.press(page, Qt.point(0, 0))  // from the page's start
                event.accepted = textSelection.extend(event.key)
            }
        }

        // The pages in one column, the widest as wide as the view less its
        // margins, each on white paper with a gap below it. Each page image
        // asks the document's PdfPages for its picture at the size it is shown;
        // the document stays while a drawing of it is under way, whatever
        // happens to the view. A new document is a new list of pictures, so
        // every page is made again for it.
        ListView {
            id: pages

            readonly property real margin: 14
            readonly property real scale: pdfSource.widestPage > 0
                                          ? Math.max(0, width - 2 * margin) / pdfSource.widestPage : 0

            objectName: "pdf.preview.pages"
            anchors.fill: parent
            model: pdfSource.pageImages
            spacing: 12
            topMargin: margin
            bottomMargin: margin
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {
                policy: ScrollBar.AsNeeded
            }

            delegate: Rectangle {
                id: page

                required property int index
                required property url modelData

                x: (pages.width - width) / 2
                width: pdfSource.pageSize(index).width * pages.scale
                height: pdfSource.pageSize(index).height * pages.scale
                color: "white"  // paper, in either appearance

                Image {
                    objectName: "pdf.preview.page." + page.index
                    anchors.fill: parent
                    asynchronous: true
                    cache: false
                    source: page.modelData
                    // The width alone (the provider keeps the page's shape): a
                    // resize asks for one new picture.
                    sourceSize.width: Math.ceil(page.width * Screen.devicePixelRatio)
                    Accessible.role: Accessible.Graphic
                    Accessible.name: qsTr("Page %1 of %2").arg(page.index + 1).arg(pdfSource.pageCount)
                }

                // The page's text, for a screen reader.
                Item {
                    objectName: "pdf.preview.text." + page.index
                    anchors.fill: parent
                    Accessible.role: Accessible.StaticText
                    Accessible.name: textSelection.pageText(page.index)
                }

                // The selected text, marked over the picture.
                Repeater {
                    model: textSelection.page === page.index ? textSelection.boxes : []
                    delegate: Rectangle {
                        required property rect modelData
                        x: modelData.x * pages.scale
                        y: modelData.y * pages.scale
                        width: modelData.width * pages.scale
                        height: modelData.height * pages.scale
                        color: Theme.accent
                        opacity: 0.3
                    }
                }

                MouseArea {
                    objectName: "pdf.preview.select." + page.index
                    anchors.fill: parent
                    preventStealing: true
                    cursorShape: Qt.IBeamCursor
                    onPressed: mouse => {
                        pageArea.forceActiveFocus(Qt.MouseFocusReason)
                        textSelection.press(page.index, Qt.point(mouse.x / pages.scale, mouse.y / pages.scale))
                    }
                    onPositionChanged: mouse => textSelection.drag(Qt.point(mouse.x / pages.scale,
                                                                            mouse.y / pages.scale))
                }
            }
        }

        KitFocusRing {
            objectName: "pdf.preview.focusRing"
            anchors.margins: 1
            shown: pageArea.activeFocus
        }
    }

    Spinner {
        objectName: "pdf.preview.spinner"
        anchors.centerIn: parent
        visible: pdfSource.status === PdfSource.Loading
        size: 22
    }

    KitInlineError {
        objectName: "pdf.preview.error"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, root.width - 48)
        visible: pdfSource.status === PdfSource.Failed
        text: pdfSource.lastError
        horizontalAlignment: Text.AlignHCenter
    }
}
