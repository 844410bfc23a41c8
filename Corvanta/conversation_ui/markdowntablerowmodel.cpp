#include "markdowntablerowmodel.h"

#include "markdownblockmodel.h"
#include "markdowninline.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QJSValue>
#include <QTextLayout>

#include <cmath>
#include <utility>

namespace {

// The header row's text is semibold.
constexpr int kHeaderWeight = 600;

}  // namespace

// Cells' text as their views set it: each inline run in its own font
// (strong, emphasis, code), in a cell's base font of the given size and weight.
class MarkdownTableRowModel::CellMeasure {
public:
    explicit CellMeasure(int pixelSize, int weight) : m_pixelSize(pixelSize), m_weight(weight) {}

    // The widest line of a cell; `plain` says whether the cell is one line of
    // plain Latin text, set in the base font alone.
    qreal width(const QString &cell, bool *plain = nullptr)
    {
        qreal widest = 0;
        qreal line = 0;
        const QList<InlineRun> runs = MarkdownView::inlineRuns(cell);
        if (plain) {
            *plain = runs.size() <= 1 && (runs.isEmpty() || (runs[0].styles == 0 && runs[0].link.isEmpty()));
            for (qsizetype i = 0; *plain && i < cell.size(); ++i)
                *plain = cell[i].unicode() < 0x250 && cell[i] != u'\n';
        }
        for (const InlineRun &run : runs) {
            const QFontMetricsF &metrics = fontFor(MarkdownView::runFont(run, m_pixelSize, m_weight)).metrics;
            const QStringList lines = run.text.split(u'\n');
            for (qsizetype i = 0; i < lines.size(); ++i) {
                if (i > 0) {
                    widest = std::max(widest, line);
                    line = 0;
                }
                line += metrics.horizontalAdvance(lines[i]);
            }
        }
        return std::max(widest, line);
    }

    // The height of a cell's text wrapped at `width`, as a TextEdit that wraps
    // (at a word, else anywhere) lays out its rich text: each line as tall as
    // its tallest run, rounded up.
    qreal height(const QString &cell, qreal width)
    {
        QString text;
        QList<QTextLayout::FormatRange> formats;
        for (const InlineRun &run : MarkdownView::inlineRuns(cell)) {
            QTextLayout::FormatRange range;
            range.start = int(text.size());
            range.length = int(run.text.size());
            range.format.setFont(fontFor(MarkdownView::runFont(run, m_pixelSize, m_weight)).font);
            formats.append(range);
            text += run.text;
        }
        text.replace(u'\n', QChar::LineSeparator);
        QTextLayout layout(text, fontFor(InlineFont{m_pixelSize, m_weight}).font);
        layout.setFormats(formats);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.setCacheEnabled(false);
        qreal height = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max<qreal>(width, 0));
            height += line.height();
        }
        layout.endLayout();
        return height;
    }

    // The height of one line of plain text in the base font.
    qreal lineHeight()
    {
        if (m_lineHeight < 0)
            m_lineHeight = height(QString(), 1000);
        return m_lineHeight;
    }

private:
    struct Font {
        QFont font;
        QFontMetricsF metrics;
    };
    const Font &fontFor(const InlineFont &inline_)
    {
        const int key =
            inline_.pixelSize * 100000 + inline_.weight * 10 + (inline_.italic ? 2 : 0) + (inline_.monospace ? 1 : 0);
        auto found = m_fonts.find(key);
        if (found == m_fonts.end()) {
            QFont font = QGuiApplication::font();
            if (inline_.monospace)
                font.setFamily(MarkdownView::monospaceFamily());
            font.setPixelSize(inline_.pixelSize);
            font.setWeight(QFont::Weight(inline_.weight));
            font.setItalic(inline_.italic);
            found = m_fonts.insert(key, Font{font, QFontMetricsF(font)});
        }
        return *found;
    }

    int m_pixelSize;
    int m_weight;
    QHash<int, Font> m_fonts;
    qreal m_lineHeight = -1;
};

MarkdownTableRowModel::MarkdownTableRowModel(MarkdownBlockModel *blocks, qsizetype block)
    : LiveRowsModel(blocks), m_blocks(blocks), m_block(block)
{
}

MarkdownTableRowModel::~MarkdownTableRowModel() = default;

QHash<int, QByteArray> MarkdownTableRowModel::roleNames() const
{
    return {{CellsRole, "cells"}, {RowRole, "row"}};
}

QVariant MarkdownTableRowModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const qsizetype row = windowFirst() + index.row();
    switch (role) {
        case RowRole:
            return int(row);
        case CellsRole:
            if (!m_shown[row])
                m_shown[row] = markedCells(row);
            return *m_shown[row];
        default:
            return {};
    }
}

QStringList MarkdownTableRowModel::markedCells(qsizetype row) const
{
    if (m_rich[row].isEmpty()) {
        for (const QString &cell : m_source[row])
            m_rich[row].append(m_blocks->cellText(cell, m_block));
    }
    if (!m_blocks->finding())
        return m_rich[row];
    if (!m_current)
        m_current = m_blocks->findCell(m_block);
    QStringList marked = m_rich[row];
    for (qsizetype c = 0; c < marked.size(); ++c)
        marked[c] = m_blocks->markFound(marked[c], row == m_current->row && c == m_current->cell ? m_current->at : -1);
    return marked;
}

void MarkdownTableRowModel::setTable(const MarkdownBlock::Table &table, const BlockFont &font)
{
    const bool measureAll = table.headers.size() != m_natural.size() || font != m_font;
    const bool headersChanged = table.headers != m_headers;
    m_headers = table.headers;
    // The space around the live rows is summed once the new rows' widths are
    // known: a one-line plain cell is estimated from its width alone.
    m_holdSpace = true;
    if (font != m_font) {
        m_font = font;
        m_cells.reset();
        estimateAgain();
    }
    if (measureAll)
        m_natural = QList<qreal>(table.headers.size(), 0);
    const qsizetype oldCount = m_source.size();
    // The rows that change or come are measured; a column keeps what it had.
    qsizetype firstChanged = std::min(oldCount, table.rows.size());
    for (qsizetype row = 0; row < firstChanged; ++row) {
        if (m_source[row] != table.rows[row])
            firstChanged = row;
    }
    setRows(table.rows);
    const QList<qreal> before = m_natural;
    widen(measureAll || headersChanged, measureAll ? 0 : firstChanged, m_source.size());
    m_holdSpace = false;
    updateSpace();
    if (m_natural != before || measureAll)
        Q_EMIT naturalWidthsChanged();
}

void MarkdownTableRowModel::widen(bool headers, qsizetype from, qsizetype to)
{
    const auto widenTo = [this](qsizetype column, qreal textWidth) {
        const qreal width = std::ceil(textWidth) + 2 * kCellPadding;
        if (column < m_natural.size() && width > m_natural[column])
            m_natural[column] = width;
    };
    if (headers) {
        CellMeasure header(m_font.pixelSize, std::max(m_font.weight, kHeaderWeight));
        for (qsizetype c = 0; c < m_headers.size(); ++c)
            widenTo(c, header.width(m_headers[c]));
    }
    CellMeasure cells(m_font.pixelSize, m_font.weight);
    for (qsizetype row = from; row < to; ++row) {
        // A one-line plain cell's width tells its estimate without a layout.
        m_plainWidths[row] = QList<qreal>(m_source[row].size(), -1);
        m_estimates[row] = -1;
        for (qsizetype c = 0; c < m_source[row].size(); ++c) {
            bool plain = false;
            const qreal width = cells.width(m_source[row][c], &plain);
            widenTo(c, width);
            if (plain)
                m_plainWidths[row][c] = width;
        }
    }
    if (from < to)
        m_stack.changedFrom(from);
}

void MarkdownTableRowModel::setRows(const QList<QStringList> &rows)
{
    const qsizetype oldCount = m_source.size();
    const qsizetype newCount = rows.size();
    const qsizetype common = std::min(oldCount, newCount);
    // A changed row moves the places of the text after it: the current match
    // is looked for again.
    bool changed = false;
    for (qsizetype row = 0; row < common; ++row) {
        if (m_source[row] == rows[row])
            continue;
        changed = true;
        m_source[row] = rows[row];
        m_rich[row].clear();
        // Its estimate goes; a row the view shows measures again.
        m_estimates[row] = -1;
        m_plainWidths[row].clear();
        if (row < windowFirst() || row >= windowFirst() + windowCount())
            m_heights[row] = -1;
        m_stack.changedFrom(row);
        if (m_shown[row]) {
            m_shown[row].reset();
            const int at = int(row - windowFirst());
            Q_EMIT dataChanged(index(at), index(at), {CellsRole});
        }
    }
    if (newCount < oldCount) {
        changed = true;
        // The rows the view was given past the new end go first, while they are there.
        moveWindow(std::min(windowFirst(), newCount), std::min(windowFirst() + windowCount(), newCount));
        m_source.resize(newCount);
        m_rich.resize(newCount);
        m_shown.resize(newCount);
        m_heights.resize(newCount);
        m_estimates.resize(newCount);
        m_plainWidths.resize(newCount);
    } else if (newCount > oldCount) {
        m_source.append(rows.sliced(oldCount));
        m_rich.resize(newCount);
        m_shown.resize(newCount);
        m_heights.resize(newCount, -1);
        m_estimates.resize(newCount, -1);
        m_plainWidths.resize(newCount);
    }
    m_stack.resize(newCount);
    if (newCount != oldCount)
        showLiveRows();
    if (newCount != oldCount || changed)
        updateSpace();
    if (newCount != oldCount)
        Q_EMIT countChanged();
    if (changed && std::exchange(m_current, std::nullopt).value_or(Cell()).row >= 0)
        marksChanged();
}

void MarkdownTableRowModel::release()
{
    setRows({});
    m_cells.reset();
    m_blocks = nullptr;
}

void MarkdownTableRowModel::setLiveRange(int first, int last)
{
    if (first == m_liveFirst && last == m_liveLast)
        return;
    m_liveFirst = first;
    m_liveLast = last;
    showLiveRows();
    updateSpace();
}

void MarkdownTableRowModel::showLiveRows()
{
    moveWindow(liveStart(), liveEnd());
}

void MarkdownTableRowModel::leaving(qsizetype from, qsizetype to)
{
    for (qsizetype row = from; row < to; ++row) {
        m_shown[row].reset();
        m_rich[row].clear();  // rendered again when it comes back
    }
}

void MarkdownTableRowModel::setColumnWidths(const QList<qreal> &widths)
{
    if (widths == m_widths)
        return;
    m_widths = widths;
    // The rows the view shows measure themselves again at the new widths.
    for (qsizetype row = 0; row < m_heights.size(); ++row) {
        if (row < windowFirst() || row >= windowFirst() + windowCount())
            m_heights[row] = -1;
    }
    estimateAgain();
}

void MarkdownTableRowModel::setColumnWidths(const QVariant &widths)
{
    const QVariantList list =
        widths.canConvert<QJSValue>() ? widths.value<QJSValue>().toVariant().toList() : widths.toList();
    QList<qreal> reals;
    reals.reserve(list.size());
    for (const QVariant &width : list)
        reals.append(width.toReal());
    setColumnWidths(reals);
}

void MarkdownTableRowModel::estimateAgain()
{
    m_estimates.fill(-1);
    m_stack.changedFrom(0);
    updateSpace();
}

qreal MarkdownTableRowModel::estimatedHeight(qsizetype row) const
{
    if (row < 0 || row >= m_source.size())
        return 0;
    if (m_widths.isEmpty())
        return m_estimate > 0 ? m_estimate : oneLineHeight();
    if (m_estimates[row] >= 0)
        return m_estimates[row];
    if (!m_cells)
        m_cells = std::make_unique<CellMeasure>(m_font.pixelSize, m_font.weight);
    // Every column has a cell; one the row lacks is empty, a line high.
    qreal tallest = 0;
    for (qsizetype c = 0; c < m_widths.size(); ++c) {
        const qreal width = m_widths[c] - 2 * kCellPadding;
        const qreal plainWidth = c < m_source[row].size() ? m_plainWidths[row].value(c, -1) : 0;
        if (plainWidth >= 0 && plainWidth <= width)
            tallest = std::max(tallest, m_cells->lineHeight());
        else
            tallest = std::max(tallest, m_cells->height(m_source[row].value(c), width));
    }
    return m_estimates[row] = std::ceil(tallest) + kCellPaddingTop + kCellPaddingBottom;
}

qreal MarkdownTableRowModel::estimatedTableHeight() const
{
    if (!m_cells)
        m_cells = std::make_unique<CellMeasure>(m_font.pixelSize, m_font.weight);
    return std::ceil(m_cells->lineHeight()) + 2 * HeaderCellPadding + m_stack.end();
}

qreal MarkdownTableRowModel::oneLineHeight() const
{
    if (!m_cells)
        m_cells = std::make_unique<CellMeasure>(m_font.pixelSize, m_font.weight);
    return std::ceil(m_cells->lineHeight()) + kCellPaddingTop + kCellPaddingBottom;
}

qreal MarkdownTableRowModel::setRowHeight(int row, qreal height)
{
    if (row < 0 || row >= m_heights.size() || height <= 0 || m_heights[row] == height)
        return 0;
    const qreal before = rowHeight(row);
    // Without column widths every row not shown takes the first one's height.
    const bool first = !std::exchange(m_measured, true) && m_widths.isEmpty();
    if (first)
        m_estimate = height;
    m_heights[row] = height;
    m_stack.changedFrom(first ? 0 : row);
    // A row the view shows is in neither space around it.
    if (first || row < windowFirst() || row >= windowFirst() + windowCount())
        updateSpace();
    return height - before;
}

void MarkdownTableRowModel::updateSpace()
{
    if (m_holdSpace)
        return;
    const qreal above = m_stack.top(windowFirst());
    const qreal below = m_stack.end() - m_stack.top(windowFirst() + windowCount());
    if (above == m_above && below == m_below)
        return;
    m_above = above;
    m_below = below;
    Q_EMIT spaceChanged();
}

qreal MarkdownTableRowModel::rowTop(int row) const
{
    return m_bodyTop + m_stack.top(row);
}

int MarkdownTableRowModel::rowAt(qreal y) const
{
    return int(m_stack.rowAt(y));
}

void MarkdownTableRowModel::renderAgain()
{
    for (QStringList &rich : m_rich)
        rich.clear();
    for (qsizetype row = windowFirst(); row < windowFirst() + windowCount(); ++row) {
        if (m_shown[row]) {
            m_shown[row].reset();
            Q_EMIT dataChanged(index(int(row - windowFirst())), index(int(row - windowFirst())), {CellsRole});
        }
    }
}

void MarkdownTableRowModel::marksChanged()
{
    // Only the rows the view was given, and of those only the ones whose
    // marks differ: a key that leaves a row's marks as they were costs it
    // nothing but the look.
    m_current.reset();
    for (qsizetype row = windowFirst(); row < windowFirst() + windowCount(); ++row) {
        if (!m_shown[row])
            continue;
        QStringList marked = markedCells(row);
        if (marked == *m_shown[row])
            continue;
        m_shown[row] = std::move(marked);
        Q_EMIT dataChanged(index(int(row - windowFirst())), index(int(row - windowFirst())), {CellsRole});
    }
}
