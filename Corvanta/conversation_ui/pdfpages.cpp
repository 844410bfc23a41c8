#include "pdfpages.h"

#include <QHash>
#include <QMutexLocker>
#include <QPdfDocument>
#include <QPdfSelection>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

// The documents by key, for the provider. It holds none of them: an entry
// gives a document only while something else holds it.
struct Registry {
    QMutex mutex;
    QHash<quint64, std::weak_ptr<PdfPages>> documents;
};

Registry &registry()
{
    static Registry shared;
    return shared;
}

std::atomic<quint64> g_nextKey{1};

// `size` in whole pixels (rounded up), or cut down with its shape to
// PdfPages::kMaxPixels (rounded down); each side from 1 to PdfPages::kMaxSide
// (a page far longer than it is wide is drawn squeezed).
QSize withinLimits(QSizeF size)
{
    const double pixels = size.width() * size.height();
    const bool cut = pixels > double(PdfPages::kMaxPixels);
    if (cut)
        size *= std::sqrt(double(PdfPages::kMaxPixels) / pixels);
    const auto side = [cut](double length) {
        return int(std::clamp(cut ? std::floor(length) : std::ceil(length), 1.0, double(PdfPages::kMaxSide)));
    };
    return QSize(side(size.width()), side(size.height()));
}

PdfPages::Text textOf(const QPdfSelection &selection)
{
    PdfPages::Text text{
        .text = selection.text(), .boxes = {}, .start = selection.startIndex(), .end = selection.endIndex()};
    for (const QPolygonF &polygon : selection.bounds()) {
        const QRectF box = polygon.boundingRect();
        if (box.width() > 0 && box.height() > 0)
            text.boxes.append(box);
    }
    return text;
}

}  // namespace

std::shared_ptr<PdfPages> PdfPages::open(std::unique_ptr<QTemporaryFile> file)
{
    if (!file)
        return nullptr;
    auto document = std::make_unique<QPdfDocument>();
    if (document->load(file->fileName()) != QPdfDocument::Error::None ||
        document->status() != QPdfDocument::Status::Ready || document->pageCount() < 1)
        return nullptr;
    std::shared_ptr<PdfPages> pages(new PdfPages);
    pages->m_file = std::move(file);
    for (int page = 0; page < document->pageCount(); ++page) {
        const QSizeF size = document->pagePointSize(page);
        pages->m_pointSizes.append(size);
        pages->m_widest = std::max(pages->m_widest, size.width());
    }
    pages->m_document = std::move(document);
    pages->m_key = g_nextKey.fetch_add(1);
    Registry &known = registry();
    const QMutexLocker lock(&known.mutex);
    known.documents.insert(pages->m_key, pages);
    return pages;
}

std::shared_ptr<PdfPages> PdfPages::find(quint64 key)
{
    Registry &known = registry();
    const QMutexLocker lock(&known.mutex);
    return known.documents.value(key).lock();
}

// The last holder may be a request on Qt Quick's image thread. The document
// and its file are then freed there: nothing posts events to either, and no
// other holder is left to touch them.
PdfPages::~PdfPages()
{
    Registry &known = registry();
    const QMutexLocker lock(&known.mutex);
    // A document with the same key can't have come since: keys are not reused.
    known.documents.remove(m_key);
}

QUrl PdfPages::fileUrl() const
{
    return QUrl::fromLocalFile(m_file->fileName());
}

QSizeF PdfPages::pageSize(int page) const
{
    return page >= 0 && page < m_pointSizes.size() ? m_pointSizes.at(page) : QSizeF();
}

QUrl PdfPages::pageImage(int page) const
{
    return QUrl(QStringLiteral("image://%1/%2/%3").arg(QLatin1StringView(kProviderId)).arg(m_key).arg(page));
}

QImage PdfPages::render(int page, QSizeF size) const
{
    if (page < 0 || page >= m_pointSizes.size() || !(size.width() > 0) || !(size.height() > 0))
        return {};
    const QSize pixels = withinLimits(size);
    const QMutexLocker lock(&m_drawing);
    return m_document->render(page, pixels);
}

PdfPageProvider::PdfPageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image, QQuickImageProvider::ForceAsynchronousImageLoading)
{
}

QImage PdfPageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    const QList<QStringView> parts = QStringView(id).split(u'/');
    bool keyRead = false;
    bool pageRead = false;
    const quint64 key = parts.size() == 2 ? parts.at(0).toULongLong(&keyRead) : 0;
    const int page = parts.size() == 2 ? parts.at(1).toInt(&pageRead) : -1;
    // Held from here until the page is drawn, whatever happens to the view.
    const std::shared_ptr<PdfPages> pages = keyRead && pageRead ? PdfPages::find(key) : nullptr;
    const QSizeF points = pages ? pages->pageSize(page) : QSizeF();
    if (points.isEmpty())
        return {};
    QSizeF target = points;  // one pixel a point, unless asked otherwise
    if (requestedSize.width() > 0 && requestedSize.height() > 0)
        target = QSizeF(requestedSize);
    else if (requestedSize.width() > 0)
        target = QSizeF(requestedSize.width(), requestedSize.width() * points.height() / points.width());
    else if (requestedSize.height() > 0)
        target = QSizeF(requestedSize.height() * points.width() / points.height(), requestedSize.height());
    const QImage image = pages->render(page, target);
    if (size)
        *size = image.size();
    return image;
}

PdfPages::Text PdfPages::allText(int page) const
{
    if (page < 0 || page >= m_pointSizes.size())
        return {};
    const QMutexLocker lock(&m_drawing);
    return textOf(m_document->getAllText(page));
}

PdfPages::Text PdfPages::textBetween(int page, QPointF from, QPointF to) const
{
    if (page < 0 || page >= m_pointSizes.size())
        return {};
    const QMutexLocker lock(&m_drawing);
    return textOf(m_document->getSelection(page, from, to));
}

PdfPages::Text PdfPages::textAt(int page, int start, int length) const
{
    if (page < 0 || page >= m_pointSizes.size() || start < 0 || length < 0)
        return {};
    const QMutexLocker lock(&m_drawing);
    return textOf(m_document->getSelectionAtIndex(page, start, length));
}
