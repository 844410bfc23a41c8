/*
 * Adds up row extents into starting places only as far as a caller needs.
 */
#include "rowstack.h"

#include <algorithm>

void RowStack::resize(qsizetype count)
{
    // Tops already summed stay: growing from 10 rows to 12 keeps up to 11 of them.
    m_valid = std::min(m_valid, std::min(count, m_tops.size() - 1) + 1);
    m_tops.resize(count + 1);
}

void RowStack::ensure(qsizetype tops) const
{
    // m_valid is at least 1, so there is a top before `i`.
    for (qsizetype i = m_valid; i < tops; ++i)
        m_tops[i] = m_tops[i - 1] + m_extent(i - 1);
    m_valid = std::max(m_valid, tops);
}

qreal RowStack::top(qsizetype row) const
{
    row = std::clamp<qsizetype>(row, 0, count());
    ensure(row + 1);
    return m_tops[row];
}

qsizetype RowStack::rowAt(qreal y) const
{
    const qsizetype rows = count();
    if (rows == 0)
        return 0;
    ensure(rows + 1);
    // The first row whose next one starts at or after `y`.
    const auto next = std::lower_bound(m_tops.cbegin() + 1, m_tops.cend(), y);
    return std::min<qsizetype>(next - (m_tops.cbegin() + 1), rows - 1);
}
