#pragma once

// One PDF document shown in a preview, and the image provider that draws its
// pages for the view.
//
// Qt Quick draws an image on its own thread, one request at a time, and a
// request asked for before a view went may still run after it (an image whose
// size changed twice has two requests queued, and a view that goes cancels only
// the newest). So nothing that draws a page reaches the document through the
// view: a page image asks the provider for "image://corvanta-pdf/<key>/<page>",
// and the provider looks the document up by its key. The document is shared:
// its PdfSource holds it while it is shown, and a request that found it holds
// it until its page is drawn. It goes with the last of them; a request that
// comes after that finds nothing and draws nothing.

#include <QImage>
#include <QList>
#include <QMutex>
#include <QQuickImageProvider>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTemporaryFile>
#include <QUrl>

#include <memory>

class QPdfDocument;

class PdfPages {
public:
    // The image provider's id in the engine (installConversationUi adds it).
    static constexpr const char *kProviderId = "corvanta-pdf";

    // The document in `file` (closed, already checked to be a PDF); null when
    // Qt PDF cannot open it or it has no pages. The file goes with the document.
    static std::shared_ptr<PdfPages> open(std::unique_ptr<QTemporaryFile> file);
    // The document with this key while anything still holds it, else null.
    // Safe on any thread.
    static std::shared_ptr<PdfPages> find(quint64 key);

    ~PdfPages();
    PdfPages(const PdfPages &) = delete;
    PdfPages &operator=(const PdfPages &) = delete;

    quint64 key() const { return m_key; }
    QUrl fileUrl() const;
    int pageCount() const { return int(m_pointSizes.size()); }
    // A page's size in points; empty for a page it does not have.
    QSizeF pageSize(int page) const;
    // The widest page's width, in points.
    qreal widestPage() const { return m_widest; }
    // The image a page image shows.
    QUrl pageImage(int page) const;

    // The page drawn into an image of `size` pixels, rounded up (a size of
    // more than kMaxPixels cut down to it with its shape, and at most kMaxSide
    // a side); a null image for a page it does not have or an empty size. Safe
    // on any thread: one drawing at a time.
    QImage render(int page, QSizeF size) const;
    static constexpr qint64 kMaxPixels = 32LL * 1024 * 1024;
    static constexpr int kMaxSide = 16384;

    // A stretch of a page's text: its characters [start, end) as Qt PDF gives
    // them (lines end in "\r\n"), and where they are drawn, in points from the
    // page's top left (no box for a character the document does not draw).
    struct Text {
        QString text;
        QList<QRectF> boxes;
        int start = 0;
        int end = 0;
    };
    // The whole text of a page; the text from the character at `from` to the
    // one at `to` (points on the page; empty unless both are on its text and
    // differ); `length` characters from `start`. Empty for a page the document
    // does not have. Safe on any thread, one at a time with the drawing.
    Text allText(int page) const;
    Text textBetween(int page, QPointF from, QPointF to) const;
    Text textAt(int page, int start, int length) const;

private:
    PdfPages() = default;

    quint64 m_key = 0;
    std::unique_ptr<QTemporaryFile> m_file;
    std::unique_ptr<QPdfDocument> m_document;  // touched only under m_drawing once open
    QList<QSizeF> m_pointSizes;                // fixed once open, read on any thread
    qreal m_widest = 0;
    mutable QMutex m_drawing;
};

// Draws "<key>/<page>" at the size a page image asks for (its sourceSize; one
// side alone keeps the page's shape), on Qt Quick's image thread.
class PdfPageProvider : public QQuickImageProvider {
public:
    PdfPageProvider();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};
