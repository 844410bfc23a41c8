/*
 * Turns presses, drags and key moves on a PDF page into one range of characters, with its text and
 * the bands that mark it. Pointer input becomes a character position through positionAt(), key
 * input walks the page's text, and both end in select(), which alone writes the selection and
 * reports it. A page's text is read from the document once and kept until the document changes.
 * Public calls that read the document go through hasDocument() first, so they never work on a
 * document the source has already replaced.
 */
#include "pdftextselection.h"

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>

namespace {

// How far from a character a point still finds it, in points: Qt PDF's reach.
constexpr qreal kReach = 8;

QString withNewlines(QString text)
{
    // Each line end gets one character shorter, so indexes into the result are not positions in
    // PageText::text.
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// The boxes of characters on one line joined into one band, as a selection
// is marked: a box that shares more than half its height with the band
// before it joins it.
QList<QRectF> lineBands(const QList<QRectF> &boxes)
{
    QList<QRectF> bands;
    for (const QRectF &box : boxes) {
        if (!bands.isEmpty()) {
            QRectF &band = bands.last();
            // Negative when the two stand apart. A band from 10 to 22 and a box from 14 to 24
            // share 8, more than half of 10, so they join.
            const qreal shared = std::min(band.bottom(), box.bottom()) - std::max(band.top(), box.top());
            if (shared > std::min(band.height(), box.height()) / 2) {
                band = band.united(box);
                continue;
            }
        }
        bands.append(box);
    }
    return bands;
}

}  // namespace

PdfTextSelection::PdfTextSelection(QObject *parent) : QObject(parent) {}

void PdfTextSelection::setSource(PdfSource *source)
{
    if (source == m_source)
        return;
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (source)
        connect(source, &PdfSource::localUrlChanged, this, &PdfTextSelection::documentChanged);
    documentChanged();
    Q_EMIT sourceChanged();
}

void PdfTextSelection::documentChanged()
{
    // The kept texts belong to the document before, so they go along with it; ends of -1 then let
    // select() clear without reading a page.
    m_pages = m_source ? m_source->pages() : nullptr;
    m_texts.clear();
    select(0, -1, -1);
}

bool PdfTextSelection::hasDocument()
{
    // The view may ask for a new document's text before the source's change
    // signal has reached this selection.
    if (m_source && m_source->pages() != m_pages)
        documentChanged();
    return m_pages != nullptr;
}

const PdfTextSelection::PageText &PdfTextSelection::pageTextOf(int page)
{
    // The reference holds until another page's text is added or the texts are cleared, so callers
    // use it for one page at a time.
    PageText &known = m_texts[page];
    if (known.read || !m_pages)
        return known;
    // Set before reading, so a page without text is not asked for again.
    known.read = true;
    const PdfPages::Text all = m_pages->allText(page);
    known.text = all.text;
    known.count = std::min(int(all.text.size()), all.end);
    for (const QRectF &box : all.boxes)
        known.area = known.area.united(box);
    known.lines = lineBands(all.boxes);
    if (!all.boxes.isEmpty())
        known.lastBox = all.boxes.last();
    return known;
}

int PdfTextSelection::positionOnText(int page, QPointF point)
{
    const PageText &text = pageTextOf(page);
    // Also true with no document, which keeps m_pages from being used below when it is null.
    if (text.lastBox.isEmpty())
        return -1;
    // Qt PDF finds the characters under two points: the one under `point`
    // comes first, unless it is the last one.
    const QPointF last(text.lastBox.right() - std::min(0.5, text.lastBox.width() / 2), text.lastBox.center().y());
    const PdfPages::Text between = m_pages->textBetween(page, point, last);
    int index = -1;
    // With no text between the points, the last character is taken only within kReach of its box:
    // if that ends at x = 100, 107 still counts and 109 does not.
    if (!between.text.isEmpty())
        index = between.start;
    else if (text.lastBox.adjusted(-kReach, -kReach, kReach, kReach).contains(point))
        index = text.count - 1;
    if (index < 0 || index >= text.count)
        return -1;
    // A character whose box runs from 10 to 16 gives its own index at x = 12 and the next one at x
    // = 14.
    const PdfPages::Text glyph = m_pages->textAt(page, index, 1);
    if (!glyph.boxes.isEmpty() && point.x() > glyph.boxes.first().center().x())
        ++index;
    return index;
}

int PdfTextSelection::positionAt(int page, QPointF point)
{
    const PageText &text = pageTextOf(page);
    if (!m_pages || text.area.isEmpty())
        return -1;
    if (point.y() < text.area.top())
        return 0;
    if (point.y() > text.area.bottom())
        return text.count;
    const int under = positionOnText(page, point);
    if (under >= 0)
        return under;
    // Beside a line or between lines: the nearest place on the nearest line
    // (its start left of it, its end right of it).
    const QRectF *nearest = nullptr;
    qreal across = 0;
    qreal along = 0;
    for (const QRectF &line : text.lines) {
        const qreal dy = std::max({line.top() - point.y(), point.y() - line.bottom(), 0.0});
        const qreal dx = std::max({line.left() - point.x(), point.x() - line.right(), 0.0});
        // The distance up or down decides first; the sideways one only parts lines equally far,
        // such as two columns side by side.
        if (!nearest || dy < across || (dy == across && dx < along)) {
            nearest = &line;
            across = dy;
            along = dx;
        }
    }
    if (!nearest)
        return -1;
    // At most half the width, so the lower bound given to std::clamp never passes the upper one,
    // even on a very narrow line.
    const qreal inset = std::min(0.5, nearest->width() / 2);
    const qreal x = std::clamp(point.x(), nearest->left() + inset, nearest->right() - inset);
    return positionOnText(page, QPointF(x, nearest->center().y()));
}

void PdfTextSelection::press(int page, QPointF point)
{
    if (!hasDocument() || page < 0 || page >= m_pages->pageCount())
        return;
    // On a page without text this is -1: the page still becomes the current one, but drag() then
    // does nothing.
    const int at = positionAt(page, point);
    select(page, at, at);
}

void PdfTextSelection::drag(QPointF point)
{
    if (!hasDocument() || m_anchor < 0)
        return;
    const int at = positionAt(m_page, point);
    if (at >= 0)
        select(m_page, m_anchor, at);
}

void PdfTextSelection::selectAll(int page)
{
    const int chosen = page < 0 ? m_page : page;
    if (!hasDocument() || chosen >= m_pages->pageCount())
        return;
    select(chosen, 0, pageTextOf(chosen).count);
}

bool PdfTextSelection::extend(int key)
{
    if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up && key != Qt::Key_Down)
        return false;
    if (!hasDocument())
        return true;
    const PageText &page = pageTextOf(m_page);
    const QString &text = page.text;
    const int count = page.count;
    // With nothing pressed yet, the keys select from the start of the page.
    const int anchor = m_anchor < 0 ? 0 : m_anchor;
    int cursor = std::clamp(m_cursor < 0 ? 0 : m_cursor, 0, count);
    // True between the two characters of a line end, where Left and Right must not leave the
    // cursor.
    const auto isBreak = [&](int at) {
        return at > 0 && at < count && text.at(at - 1) == u'\r' && text.at(at) == u'\n';
    };
    // Position 0 is answered first, because a search from -1 would begin at the text's last
    // character.
    const auto lineStart = [&](int at) { return at <= 0 ? 0 : int(text.lastIndexOf(u'\n', at - 1)) + 1; };
    const auto lineEnd = [&](int at) {
        const qsizetype end = text.indexOf(QStringLiteral("\r\n"), at);
        return end < 0 || end > count ? count : int(end);
    };
    switch (key) {
        case Qt::Key_Left:
            cursor = std::max(0, cursor - 1);
            if (isBreak(cursor))
                --cursor;  // a line's end is one step
            break;
        case Qt::Key_Right:
            cursor = std::min(count, cursor + 1);
            if (isBreak(cursor))
                ++cursor;
            break;
        case Qt::Key_Up: {
            const int start = lineStart(cursor);
            if (start < 2) {
                cursor = 0;
                break;
            }
            // Two back from a line's start is the end of the line above. In "abcd\r\nef\r\nghij",
            // Up from 13 has start 10 and above 6, and min(6 + 3, 8) stops at 8, after "ef".
            const int above = lineStart(start - 2);
            cursor = std::min(above + (cursor - start), start - 2);
            break;
        }
        case Qt::Key_Down: {
            const int end = lineEnd(cursor);
            if (end >= count) {
                cursor = count;
                break;
            }
            const int below = end + 2;
            // The column is counted afresh from the cursor each time, so passing through a shorter
            // line loses the old one.
            cursor = std::min(below + (cursor - lineStart(cursor)), lineEnd(below));
            break;
        }
    }
    select(m_page, anchor, cursor);
    return true;
}

void PdfTextSelection::clear()
{
    select(m_page, -1, -1);
}

void PdfTextSelection::copy() const
{
    if (!m_selectedText.isEmpty())
        QGuiApplication::clipboard()->setText(m_selectedText);
}

QString PdfTextSelection::pageText(int page)
{
    if (!hasDocument() || page < 0 || page >= m_pages->pageCount())
        return {};
    return withNewlines(pageTextOf(page).text);
}

void PdfTextSelection::select(int page, int anchor, int cursor)
{
    const int from = std::min(anchor, cursor);
    const int to = std::max(anchor, cursor);
    PdfPages::Text chosen;
    // Equal ends, as after a press, select nothing and leave the text and boxes empty.
    if (m_pages && from >= 0 && to > from && from < pageTextOf(page).count)
        chosen = m_pages->textAt(page, from, to - from);
    QString text = withNewlines(chosen.text);
    QList<QRectF> bands = lineBands(chosen.boxes);
    // A drag that stays at the same position ends here, without a signal.
    if (page == m_page && anchor == m_anchor && cursor == m_cursor && text == m_selectedText && bands == m_boxes)
        return;
    m_page = page;
    m_anchor = anchor;
    m_cursor = cursor;
    m_selectedText = std::move(text);
    m_boxes = std::move(bands);
    Q_EMIT selectionChanged();
}
