#include "liverowsmodel.h"

#include <algorithm>

int LiveRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_count);
}

void LiveRowsModel::leaving(qsizetype, qsizetype) {}

void LiveRowsModel::moveWindow(qsizetype start, qsizetype end)
{
    if (start >= m_first + m_count || end <= m_first || start >= end) {
        // Nothing in common: every row goes, the new ones come.
        if (m_count > 0) {
            beginRemoveRows({}, 0, int(m_count - 1));
            leaving(m_first, m_first + m_count);
            m_count = 0;
            endRemoveRows();
        }
        m_first = start;
        if (start >= end)
            return;
    }
    if (start > m_first) {
        beginRemoveRows({}, 0, int(start - m_first - 1));
        leaving(m_first, start);
        m_count -= start - m_first;
        m_first = start;
        endRemoveRows();
    }
    if (end < m_first + m_count) {
        beginRemoveRows({}, int(end - m_first), int(m_count - 1));
        leaving(end, m_first + m_count);
        m_count = end - m_first;
        endRemoveRows();
    }
    if (start < m_first) {
        beginInsertRows({}, 0, int(m_first - start - 1));
        m_count += m_first - start;
        m_first = start;
        endInsertRows();
    }
    if (end > m_first + m_count) {
        beginInsertRows({}, int(m_count), int(end - m_first - 1));
        m_count = end - m_first;
        endInsertRows();
    }
}

void LiveRowsModel::insertIntoList(qsizetype at, qsizetype count, bool taken)
{
    if (count <= 0)
        return;
    const bool between = at > m_first && at < m_first + m_count;
    const bool atAnEnd = at == m_first || at == m_first + m_count;
    if (between || (taken && atAnEnd)) {
        beginInsertRows({}, int(at - m_first), int(at - m_first + count - 1));
        m_count += count;
        endInsertRows();
    } else if (at <= m_first && m_count > 0) {
        m_first += count;  // above the window: its rows move down
    }                      // an empty window is placed anew when it next moves
}

void LiveRowsModel::leaveList(qsizetype at, qsizetype count)
{
    const qsizetype from = std::max(at, m_first);
    const qsizetype to = std::min(at + count, m_first + m_count);
    if (from >= to)
        return;
    beginRemoveRows({}, int(from - m_first), int(to - m_first - 1));
    leaving(from, to);
    m_count -= to - from;
    endRemoveRows();
}

void LiveRowsModel::removedFromList(qsizetype at, qsizetype count)
{
    // The rows gone from above the window (those in it left with leaveList).
    m_first -= std::clamp<qsizetype>(m_first - at, 0, count);
}
