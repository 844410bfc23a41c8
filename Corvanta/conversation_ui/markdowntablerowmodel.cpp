#include "markdowntablerowmodel.h"

#include "conversationfinder.h"
#include "markdownblockmodel.h"

#include <utility>

MarkdownTableRowModel::MarkdownTableRowModel(MarkdownBlockModel *blocks, qsizetype block)
    : QAbstractListModel(blocks), m_blocks(blocks), m_block(block)
{
}

int MarkdownTableRowModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_count);
}

QHash<int, QByteArray> MarkdownTableRowModel::roleNames() const
{
    return {{CellsRole, "cells"}, {RowRole, "row"}};
}

QVariant MarkdownTableRowModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const qsizetype row = m_first + index.row();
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
    const MarkdownBlockModel::Find &find = m_blocks->m_find;
    if (find.text.isEmpty())
        return m_rich[row];
    if (!m_current)
        m_current = m_blocks->findCell(m_block);
    QStringList marked = m_rich[row];
    for (qsizetype c = 0; c < marked.size(); ++c)
        marked[c] = ConversationFinder::markRichText(
            marked[c], find.text, row == m_current->row && c == m_current->cell ? int(m_current->at) : -1, find.match,
            find.current);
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
            const int at = int(row - m_first);
            emit dataChanged(index(at), index(at), {CellsRole});
        }
    }
    if (newCount < oldCount) {
        changed = true;
        // The rows the view was given past the new end go first, while they are there.
        if (m_first + m_count > newCount) {
            const qsizetype keep = std::max<qsizetype>(newCount - m_first, 0);
            beginRemoveRows({}, int(keep), int(m_count - 1));
            m_count = keep;
            endRemoveRows();
        }
        m_source.resize(newCount);
        m_rich.resize(newCount);
        m_shown.resize(newCount);
        m_heights.resize(newCount);
        m_first = std::min(m_first, newCount);
    } else if (newCount > oldCount) {
        m_source.append(rows.sliced(oldCount));
        m_rich.resize(newCount);
        m_shown.resize(newCount);
        m_heights.resize(newCount, -1);
    }
    if (newCount != oldCount)
        showLiveRows();
    if (newCount != oldCount) {
        updateSpace();
        emit countChanged();
    }
    if (changed && std::exchange(m_current, std::nullopt).value_or(Cell()).row >= 0)
        marksChanged();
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

// The rows the view is given (m_first, m_count) move to the live ones, a step
// at a time, each told while it happens: rows go and come at the ends, and
// the rows both hold keep their views.
void MarkdownTableRowModel::showLiveRows()
{
    const qsizetype newStart = liveStart();
    const qsizetype newEnd = liveEnd();
    const auto forget = [this](qsizetype from, qsizetype to) {
        for (qsizetype row = from; row < to; ++row) {
            m_shown[row].reset();
            m_rich[row].clear();  // rendered again when it comes back
        }
    };
    if (newStart >= m_first + m_count || newEnd <= m_first || newStart >= newEnd) {
        if (m_count > 0) {
            beginRemoveRows({}, 0, int(m_count - 1));
            forget(m_first, m_first + m_count);
            m_count = 0;
            endRemoveRows();
        }
        m_first = newStart;
        if (newStart >= newEnd)
            return;
    }
    if (newStart > m_first) {
        beginRemoveRows({}, 0, int(newStart - m_first - 1));
        forget(m_first, newStart);
        m_count -= newStart - m_first;
        m_first = newStart;
        endRemoveRows();
    }
    if (newEnd < m_first + m_count) {
        beginRemoveRows({}, int(newEnd - m_first), int(m_count - 1));
        forget(newEnd, m_first + m_count);
        m_count = newEnd - m_first;
        endRemoveRows();
    }
    if (newStart < m_first) {
        beginInsertRows({}, 0, int(m_first - newStart - 1));
        m_count += m_first - newStart;
        m_first = newStart;
        endInsertRows();
    }
    if (newEnd > m_first + m_count) {
        beginInsertRows({}, int(m_count), int(newEnd - m_first - 1));
        m_count = newEnd - m_first;
        endInsertRows();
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
    // A row the view shows is in neither space around it.
    if (first || row < m_first || row >= m_first + m_count)
        updateSpace();
}

void MarkdownTableRowModel::updateSpace()
{
    qreal above = 0;
    qreal below = 0;
    for (qsizetype row = 0; row < m_first; ++row)
        above += rowHeight(row);
    for (qsizetype row = m_first + m_count; row < m_source.size(); ++row)
        below += rowHeight(row);
    if (above == m_above && below == m_below)
        return;
    m_above = above;
    m_below = below;
    emit spaceChanged();
}

qreal MarkdownTableRowModel::rowTop(qsizetype row) const
{
    qreal top = m_bodyTop;
    for (qsizetype before = 0; before < std::min(row, m_source.size()); ++before)
        top += rowHeight(before);
    return top;
}

int MarkdownTableRowModel::rowAt(qreal y) const
{
    qreal bottom = 0;
    for (qsizetype row = 0; row < m_source.size(); ++row) {
        bottom += rowHeight(row);
        if (bottom >= y)
            return int(row);
    }
    return int(std::max<qsizetype>(m_source.size() - 1, 0));
}

void MarkdownTableRowModel::renderAgain()
{
    for (QStringList &rich : m_rich)
        rich.clear();
    for (qsizetype row = m_first; row < m_first + m_count; ++row) {
        if (m_shown[row]) {
            m_shown[row].reset();
            emit dataChanged(index(int(row - m_first)), index(int(row - m_first)), {CellsRole});
        }
    }
}

void MarkdownTableRowModel::marksChanged()
{
    // Only the rows the view was given, and of those only the ones whose
    // marks differ: a key that leaves a row's marks as they were costs it
    // nothing but the look.
    m_current.reset();
    for (qsizetype row = m_first; row < m_first + m_count; ++row) {
        if (!m_shown[row])
            continue;
        QStringList marked = markedCells(row);
        if (marked == *m_shown[row])
            continue;
        m_shown[row] = std::move(marked);
        emit dataChanged(index(int(row - m_first)), index(int(row - m_first)), {CellsRole});
    }
}
