#include "liverowsmodel.h"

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
