#pragma once

// Rows with ids (anything with a QString `id`: matters, conversations) as a
// list model that changes only by row edits: a new list is reached by
// removing, moving, inserting and changing rows, never by a reset, so a view
// keeps the delegates (and their open menus) of the rows that stay.
//
// Ids are unique in the model: a list that holds an id twice keeps its first
// row with that id (dropRepeatedIds), and every begin…Rows call is made only
// where its precondition holds.

#include "uniqueids.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QString>

#include <utility>

template <class T>
class KeyedRowsModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    const QList<T> &rows() const { return m_rows; }

    qsizetype indexOf(const QString &id, qsizetype from = 0) const
    {
        for (qsizetype i = from; i < m_rows.size(); ++i)
            if (m_rows[i].id == id)
                return i;
        return -1;
    }

    // Inserts `row` at `at` (clamped to the list); nothing when its id is already here.
    bool insertAt(qsizetype at, T row)
    {
        if (indexOf(row.id) >= 0)
            return false;
        at = std::clamp(at, qsizetype(0), m_rows.size());
        beginInsertRows({}, int(at), int(at));
        m_rows.insert(at, std::move(row));
        endInsertRows();
        return true;
    }

    bool removeId(const QString &id)
    {
        const qsizetype at = indexOf(id);
        if (at < 0)
            return false;
        beginRemoveRows({}, int(at), int(at));
        m_rows.removeAt(at);
        endRemoveRows();
        return true;
    }

    // Moves row `from` so that it ends up at row `to` (both in the list).
    bool moveRow(qsizetype from, qsizetype to)
    {
        if (from == to || from < 0 || to < 0 || from >= m_rows.size() || to >= m_rows.size())
            return false;
        // Qt counts the destination before the row leaves its place.
        if (!beginMoveRows({}, int(from), int(from), {}, int(to > from ? to + 1 : to)))
            return false;
        m_rows.move(from, to);
        endMoveRows();
        return true;
    }

    // Changes the row with `row`'s id in place, when it differs.
    bool update(const T &row)
    {
        const qsizetype at = indexOf(row.id);
        if (at < 0 || m_rows[at] == row)
            return false;
        m_rows[at] = row;
        Q_EMIT dataChanged(index(int(at)), index(int(at)));
        return true;
    }

    // Makes the rows `next` (ids unique; later repeats are dropped here) by row edits.
    void sync(QList<T> next)
    {
        dropRepeatedIds(
            next, [](const T &row) { return row.id; }, "board row");
        syncUnique(std::move(next));
    }

    // sync() for rows whose ids are known to be unique.
    void syncUnique(QList<T> next)
    {
        // Filled from empty, or emptied: one edit for all the rows.
        if (m_rows.isEmpty() || next.isEmpty()) {
            if (!m_rows.isEmpty()) {
                beginRemoveRows({}, 0, int(m_rows.size() - 1));
                m_rows.clear();
                endRemoveRows();
            } else if (!next.isEmpty()) {
                beginInsertRows({}, 0, int(next.size() - 1));
                m_rows = std::move(next);
                endInsertRows();
            }
            return;
        }
        QSet<QString> kept;
        kept.reserve(next.size());
        for (const T &row : std::as_const(next))
            kept.insert(row.id);
        for (qsizetype i = m_rows.size() - 1; i >= 0; --i) {
            if (kept.contains(m_rows[i].id))
                continue;
            beginRemoveRows({}, int(i), int(i));
            m_rows.removeAt(i);
            endRemoveRows();
        }
        // Front to back, rows [0, i) are already next's: row i is kept in place,
        // moved up from further down, or inserted.
        for (qsizetype i = 0; i < next.size(); ++i) {
            const qsizetype at = m_rows.size() > i && m_rows[i].id == next[i].id ? i : indexOf(next[i].id, i);
            if (at < 0) {
                beginInsertRows({}, int(i), int(i));
                m_rows.insert(i, next[i]);
                endInsertRows();
                continue;
            }
            // A move up (at > i) is always a move beginMoveRows takes.
            if (at > i && beginMoveRows({}, int(at), int(at), {}, int(i))) {
                m_rows.move(at, i);
                endMoveRows();
            }
            if (m_rows[i] != next[i]) {
                m_rows[i] = std::move(next[i]);
                Q_EMIT dataChanged(index(int(i)), index(int(i)));
            }
        }
    }

protected:
    QList<T> m_rows;
};
