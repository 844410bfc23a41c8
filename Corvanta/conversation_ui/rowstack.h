#pragma once

#include <QList>

#include <algorithm>
#include <functional>

// Where each of a run of rows starts when they stand one below the other: a
// row's extent (its height, with whatever follows it) comes from the owner's
// function, asked once per row and kept until the owner says it changed.
// The tops are summed only as far as asked, and a place is found by binary
// search over them.
class RowStack {
public:
    explicit RowStack(std::function<qreal(qsizetype)> extent) : m_extent(std::move(extent)) {}

    // There are `count` rows; the extents from the old end on are asked again.
    void resize(qsizetype count);
    qsizetype count() const { return m_tops.size() - 1; }
    // The extent of `row` and of the rows after it may have changed.
    void changedFrom(qsizetype row) { m_valid = std::min(m_valid, std::max<qsizetype>(row, 0) + 1); }
    // Where `row` starts, from 0 to count() (the end).
    qreal top(qsizetype row) const;
    qreal end() const { return top(count()); }
    // The first row whose end is at or below `y`; the last row when none is
    // (0 when there are none).
    qsizetype rowAt(qreal y) const;

private:
    void ensure(qsizetype tops) const;

    std::function<qreal(qsizetype)> m_extent;
    mutable QList<qreal> m_tops{0};  // m_tops[i]: where row i starts; one more for the end
    mutable qsizetype m_valid = 1;   // how many of them hold
};
