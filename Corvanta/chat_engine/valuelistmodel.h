#pragma once

// A list of plain values shown by QML as a list model.
//
// The stores keep their lists (intake chips, sessions) here; the messages of the
// open conversation have their own, packed list (MessageList). C++ reads
// `values()` and changes the list through the few operations below, each of
// which tells the views exactly what changed. A change to one row emits
// dataChanged for that row only, so a streamed answer never resets the list.
// `onChange` runs after every change, for the store's own change signal;
// `onAboutToChange` before any, while `values()` still holds the old list.
// Every operation checks its rows first: one out of range changes nothing.

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QVariant>

#include <QSet>

#include <functional>
#include <type_traits>
#include <utility>

template <class T>
class ValueListModel : public QAbstractListModel {
public:
    struct Role {
        QByteArray name;
        QVariant (*read)(const T &value);
    };

    explicit ValueListModel(QList<Role> roles, QObject *parent = nullptr)
        : QAbstractListModel(parent), m_roles(std::move(roles))
    {
    }

    std::function<void()> onChange;
    std::function<void()> onAboutToChange;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_values.size()); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        const qsizetype row = index.row();
        const qsizetype r = role - Qt::UserRole;
        if (!index.isValid() || row < 0 || row >= m_values.size() || r < 0 || r >= m_roles.size())
            return {};
        return m_roles[r].read(m_values[row]);
    }

    QHash<int, QByteArray> roleNames() const override
    {
        QHash<int, QByteArray> names;
        for (qsizetype i = 0; i < m_roles.size(); ++i)
            names.insert(Qt::UserRole + int(i), m_roles[i].name);
        return names;
    }

    const QList<T> &values() const { return m_values; }
    qsizetype size() const { return m_values.size(); }
    bool isEmpty() const { return m_values.isEmpty(); }
    const T &at(qsizetype i) const { return m_values.at(i); }

    // Whole-list assignment: nothing happens when the new list equals the old one.
    // A list of the same length changes row by row; any other list resets the view.
    bool assign(QList<T> values)
    {
        if (values == m_values)
            return false;
        aboutToChange();
        if (values.size() == m_values.size()) {
            for (qsizetype i = 0; i < values.size(); ++i) {
                if (values[i] == m_values[i])
                    continue;
                m_values[i] = std::move(values[i]);
                const QModelIndex at = index(int(i));
                Q_EMIT dataChanged(at, at);
            }
        } else {
            beginResetModel();
            m_values = std::move(values);
            endResetModel();
        }
        changed();
        return true;
    }

    void append(T value) { insert(m_values.size(), std::move(value)); }

    bool insert(qsizetype i, T value)
    {
        if (i < 0 || i > m_values.size())
            return false;
        aboutToChange();
        beginInsertRows({}, int(i), int(i));
        m_values.insert(i, std::move(value));
        endInsertRows();
        changed();
        return true;
    }

    bool removeAt(qsizetype i)
    {
        if (i < 0 || i >= m_values.size())
            return false;
        aboutToChange();
        beginRemoveRows({}, int(i), int(i));
        m_values.removeAt(i);
        endRemoveRows();
        changed();
        return true;
    }

    // Moves row `from` so that it ends up at row `to`.
    void move(qsizetype from, qsizetype to)
    {
        if (from == to || from < 0 || to < 0 || from >= m_values.size() || to >= m_values.size())
            return;
        aboutToChange();
        // Qt counts the destination before the row leaves its place.
        beginMoveRows({}, int(from), int(from), {}, int(to > from ? to + 1 : to));
        m_values.move(from, to);
        endMoveRows();
        changed();
    }

    // Removes every row for which `pred` holds, one removal per row.
    template <class Pred>
    void removeIf(Pred &&pred)
    {
        for (qsizetype i = m_values.size() - 1; i >= 0; --i)
            if (pred(m_values[i]))
                removeAt(i);
    }

    // Changes one row in place; always notifies.
    template <class Edit>
    bool edit(qsizetype i, Edit &&edit)
    {
        if (i < 0 || i >= m_values.size())
            return false;
        aboutToChange();
        edit(m_values[i]);
        const QModelIndex at = index(int(i));
        Q_EMIT dataChanged(at, at);
        changed();
        return true;
    }

    // Makes the list equal to `values` with row edits, matching rows by
    // `keyOf` (a row's id): a row whose key is gone is removed, a new one is
    // inserted, a kept row that moved is moved, and one whose value changed
    // reports dataChanged. Runs of removed or new rows go in one edit each; the
    // list is never reset. Returns whether anything changed (the callbacks run
    // once, around the whole update). Keys are meant to be unique (the store
    // that takes a list in drops repeats); a repeated key still ends as a row of
    // its own, so the list always equals `values`.
    template <class KeyOf>
    bool update(const QList<T> &values, KeyOf keyOf)
    {
        using Key = std::decay_t<std::invoke_result_t<KeyOf, const T &>>;
        const QList<T> &rows = m_values;  // read without detaching a list someone shares
        if (rows.isEmpty() && !values.isEmpty()) {
            // The first fill shares the list, whatever its size.
            aboutToChange();
            beginInsertRows({}, 0, int(values.size() - 1));
            m_values = values;
            endInsertRows();
            changed();
            return true;
        }
        bool touched = false;
        const auto touch = [&] {
            if (!touched)
                aboutToChange();
            touched = true;
        };
        const auto setRow = [&](qsizetype i, const T &value) {
            if (rows[i] == value)
                return;
            touch();
            m_values[i] = value;
            const QModelIndex at = index(int(i));
            Q_EMIT dataChanged(at, at);
        };

        // The rows that keep their places at either end, each compared once: a
        // changed one at the head is set now, one at the tail once the rows
        // between have settled.
        const qsizetype oldSize = rows.size();
        const qsizetype newSize = values.size();
        const qsizetype common = std::min(oldSize, newSize);
        qsizetype head = 0;
        for (; head < common; ++head) {
            if (rows[head] == values[head])
                continue;
            if (keyOf(rows[head]) != keyOf(values[head]))
                break;
            setRow(head, values[head]);
        }
        qsizetype tail = 0;
        QList<qsizetype> changedTail;  // counted from the end
        for (; tail < common - head; ++tail) {
            const T &was = rows[oldSize - 1 - tail];
            const T &now = values[newSize - 1 - tail];
            if (was == now)
                continue;
            if (keyOf(was) != keyOf(now))
                break;
            changedTail.append(tail);
        }

        // Between them: the old rows whose keys are gone leave, by runs from the end.
        const qsizetype newEnd = newSize - tail;
        QSet<Key> remaining;  // keys of the old rows still to be placed
        if (oldSize - tail > head) {
            QSet<Key> wanted;
            wanted.reserve(newEnd - head);
            for (qsizetype i = head; i < newEnd; ++i)
                wanted.insert(keyOf(values[i]));
            for (qsizetype end = oldSize - tail; end > head;) {
                qsizetype first = end;
                while (first > head && !wanted.contains(keyOf(rows[first - 1])))
                    --first;
                if (first < end) {
                    touch();
                    removeRows(first, end - first);
                }
                end = first;
                while (end > head && wanted.contains(keyOf(rows[end - 1])))
                    remaining.insert(keyOf(rows[--end]));
            }
        }

        // Then each new row in turn: the old row of its key moves up to it, or
        // the run of rows no old row has is inserted.
        for (qsizetype i = head; i < newEnd;) {
            const Key key = keyOf(values[i]);
            const qsizetype end = rows.size() - tail;  // the rows still to be placed end here
            if (remaining.remove(key)) {
                qsizetype at = i;
                while (at < end && keyOf(rows[at]) != key)
                    ++at;
                if (at > i && at < end) {
                    touch();
                    if (beginMoveRows({}, int(at), int(at), {}, int(i))) {
                        m_values.move(at, i);
                        endMoveRows();
                    }
                }
                if (at < end && keyOf(rows[i]) == key) {
                    setRow(i, values[i]);
                    ++i;
                    continue;
                }
            }
            qsizetype last = i + 1;
            while (last < newEnd && !remaining.contains(keyOf(values[last])))
                ++last;
            touch();
            beginInsertRows({}, int(i), int(last - 1));
            m_values.insert(i, last - i, T{});
            std::copy(values.cbegin() + i, values.cbegin() + last, m_values.begin() + i);
            endInsertRows();
            i = last;
        }
        // Old rows of a repeated key that found no place.
        if (rows.size() - tail > newEnd) {
            touch();
            removeRows(newEnd, rows.size() - tail - newEnd);
        }
        for (const qsizetype fromEnd : std::as_const(changedTail))
            setRow(newSize - 1 - fromEnd, values[newSize - 1 - fromEnd]);
        if (touched)
            changed();
        return touched;
    }

private:
    void removeRows(qsizetype first, qsizetype count)
    {
        beginRemoveRows({}, int(first), int(first + count - 1));
        m_values.remove(first, count);
        endRemoveRows();
    }
    void aboutToChange()
    {
        if (onAboutToChange)
            onAboutToChange();
    }
    void changed()
    {
        if (onChange)
            onChange();
    }

    QList<Role> m_roles;
    QList<T> m_values;
};

// QML sees a list of gadgets as a list of plain values.
template <class G>
QVariantList toVariantList(const QList<G> &values)
{
    QVariantList out;
    out.reserve(values.size());
    for (const G &value : values)
        out.append(QVariant::fromValue(value));
    return out;
}
