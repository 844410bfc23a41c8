#include "markdowntablerowmodel.h"

#include "conversationfinder.h"
#include "markdownblockmodel.h"

#include <utility>

MarkdownTableRowModel::MarkdownTableRowModel(MarkdownBlockModel *blocks, qsizetype block)
    : LiveRowsModel(blocks), m_blocks(blocks), m_block(block)
{
}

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
    } else if (newCount > oldCount) {
        m_source.append(rows.sliced(oldCount));
        m_rich.resize(newCount);
        m_shown.resize(newCount);
        m_heights.resize(newCount, -1);
    }
    m_stack.resize(newCount);
    if (newCount != oldCount)
        showLiveRows();
    if (newCount != oldCount) {
        updateSpace();
        Q_EMIT countChanged();
    }
    if (changed && std::exchange(m_current, std::nullopt).value_or(Cell()).row >= 0)
        marksChanged();
}

void MarkdownTableRowModel::release()
{
    setRows({});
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

void MarkdownTableRowModel::setRowHeight(int row, qreal height)
{
    if (row < 0 || row >= m_heights.size() || height <= 0 || m_heights[row] == height)
        return;
    const bool first = !std::exchange(m_measured, true);
    if (first)
        m_estimate = height;
    m_heights[row] = height;
    m_stack.changedFrom(first ? 0 : row);
    // A row the view shows is in neither space around it.
    if (first || row < windowFirst() || row >= windowFirst() + windowCount())
        updateSpace();
}

void MarkdownTableRowModel::updateSpace()
{
    const qreal above = m_stack.top(windowFirst());
    const qreal below = m_stack.end() - m_stack.top(windowFirst() + windowCount());
    if (above == m_above && below == m_below)
        return;
    m_above = above;
    m_below = below;
    Q_EMIT spaceChanged();
}

qreal MarkdownTableRowModel::rowTop(qsizetype row) const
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
