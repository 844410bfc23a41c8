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

    Rectangle {
        anchors.fill: parent
        color: Theme.surface
    }

    // The pages in one column, the widest as wide as the view less its margins,
    // each on white paper with a gap below it. Each page image asks the
    // document's PdfPages for its picture at the size it is shown; the
    // document stays while a drawing of it is under way, whatever happens to
    // the view.
    ListView {
        id: pages

        readonly property real margin: 14
        readonly property real scale: pdfSource.widestPage > 0
                                      ? Math.max(0, width - 2 * margin) / pdfSource.widestPage : 0

        objectName: "pdf.preview.pages"
        anchors.fill: parent
        model: pdfSource.pageCount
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

            x: (pages.width - width) / 2
            width: pdfSource.pageSize(index).width * pages.scale
            height: pdfSource.pageSize(index).height * pages.scale
            color: "white"  // paper, in either appearance

            Image {
                objectName: "pdf.preview.page." + page.index
                anchors.fill: parent
                asynchronous: true
                cache: false
                source: pdfSource.pageImage(page.index)
                // The width alone (the provider keeps the page's shape): a
                // resize asks for one new picture.
                sourceSize.width: Math.ceil(page.width * Screen.devicePixelRatio)
                Accessible.role: Accessible.Graphic
                Accessible.name: qsTr("Page %1 of %2").arg(page.index + 1).arg(pdfSource.pageCount)
            }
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
