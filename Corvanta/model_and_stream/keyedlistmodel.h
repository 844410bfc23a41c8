#pragma once

// The one list model of the program: rows of plain values, each known by a key
// (its id), shown by QML as a list model.
//
// Every list a view shows is built on it: the conversations, the intake chips,
// the vault's documents, the matters and the board's columns and cards, the
// sidebar's rows, a message's delegated runs and shared files. C++ reads
// `values()` and changes the list through the operations below, each of which
// tells the views exactly what changed; nothing ever resets the list.
//
// - `sync()` makes the list equal to a new one by row edits: a row whose key is
//   gone is removed, a new one is inserted, a kept row that moved is moved, and
//   one whose value changed reports dataChanged for its row alone. A view keeps
//   the delegates (and their open menus) of the rows that stay.
// - Keys are unique in the model. A list that holds a key twice keeps its first
//   row with that key; the others are dropped with one log line
//   (dropRepeatedIds). `insert()` refuses a key the model already holds.
// - Every begin…Rows call is made only where its precondition holds: an
//   operation on a row out of range changes nothing.
//
// A row's key is `KeyedRowKey<T>::of(row)`: its `id` unless a type says
// otherwise. A row's look (what dataChanged is for) is its value compared with
// `KeyedRowKey<T>::sameLook`, by default `==`: a row that differs only in what
// no role shows is stored without a signal.
//
// Roles are given as a table of names and readers; a model that needs more
// (an object per row, rows read lazily) derives and overrides data() and
// roleNames(). `onAboutToChange` runs before a change, while `values()` still
// holds the old list; `onChange` after it, for the owner's change signal.

#include "uniqueids.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <functional>
#include <iterator>
#include <type_traits>
#include <utility>

template <class T>
struct KeyedRowKey {
    static const QString &of(const T &row) { return row.id; }
    static bool sameLook(const T &a, const T &b) { return a == b; }
};

template <class T>
class KeyedListModel : public QAbstractListModel {
public:
    using Key = std::decay_t<decltype(KeyedRowKey<T>::of(std::declval<const T &>()))>;

    struct Role {
        QByteArray name;
        QVariant (*read)(const T &value);
    };

    // `what` names the list in the log line about repeated keys ("session", "board row").
    explicit KeyedListModel(const char *what, QList<Role> roles = {}, QObject *parent = nullptr)
        : QAbstractListModel(parent), m_what(what), m_roles(std::move(roles))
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

    // The row of `key` at or after `from`; -1 when there is none.
    qsizetype indexOf(const Key &key, qsizetype from = 0) const
    {
        for (qsizetype i = std::max(from, qsizetype(0)); i < m_values.size(); ++i)
            if (KeyedRowKey<T>::of(m_values[i]) == key)
                return i;
        return -1;
    }
    bool contains(const Key &key) const { return indexOf(key) >= 0; }

    bool append(T value) { return insert(m_values.size(), std::move(value)); }

    // Inserts `value` as row `i`; nothing when `i` is out of range or its key is already here.
    bool insert(qsizetype i, T value)
    {
        return !contains(KeyedRowKey<T>::of(value)) && insertUnique(i, std::move(value));
    }

    // insert() for a row whose key the caller knows is not here: no search of the list.
    bool insertUnique(qsizetype i, T value)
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
        removeRun(i, 1);
        changed();
        return true;
    }

    bool removeKey(const Key &key) { return removeAt(indexOf(key)); }

    // Removes every row for which `pred` holds, a run of neighbours in one edit;
    // returns how many went.
    template <class Pred>
    qsizetype removeIf(Pred &&pred)
    {
        qsizetype removed = 0;
        for (qsizetype end = m_values.size(); end > 0;) {
            qsizetype first = end;
            while (first > 0 && pred(std::as_const(m_values)[first - 1]))
                --first;
            if (first < end) {
                if (removed == 0)
                    aboutToChange();
                removeRun(first, end - first);
                removed += end - first;
            }
            end = first;
            while (end > 0 && !pred(std::as_const(m_values)[end - 1]))
                --end;
        }
        if (removed > 0)
            changed();
        return removed;
    }

    // Moves row `from` so that it ends up at row `to` (both in the list).
    bool move(qsizetype from, qsizetype to)
    {
        if (from == to || from < 0 || to < 0 || from >= m_values.size() || to >= m_values.size())
            return false;
        aboutToChange();
        moveRow(from, to);
        changed();
        return true;
    }

    // Changes row `i` in place with `edit`; it must keep the row's key. Reports
    // the row when its look changed.
    template <class Edit>
    bool edit(qsizetype i, Edit &&edit)
    {
        if (i < 0 || i >= m_values.size())
            return false;
        T value = m_values[i];
        edit(value);
        return replace(i, std::move(value));
    }

    // Sets row `i` to `value`, a row of the same key; true when it changed.
    bool replace(qsizetype i, T value)
    {
        if (i < 0 || i >= m_values.size() || KeyedRowKey<T>::of(value) != KeyedRowKey<T>::of(m_values[i]) ||
            m_values[i] == value)
            return false;
        const bool shown = !KeyedRowKey<T>::sameLook(m_values[i], value);
        if (shown)
            aboutToChange();
        m_values[i] = std::move(value);
        if (shown) {
            const QModelIndex at = index(int(i));
            Q_EMIT dataChanged(at, at);
            changed();
        }
        return shown;
    }

    // Sets the row with `value`'s key to `value`; nothing when the key is not here.
    bool replace(T value)
    {
        const qsizetype at = indexOf(KeyedRowKey<T>::of(value));
        return at >= 0 && replace(at, std::move(value));
    }

    // Makes the list equal to `values`, less its repeated keys, by row edits (see
    // above). Runs of removed or new rows go in one edit each. Returns whether
    // anything shown changed; the callbacks run once, around the whole change.
    bool sync(QList<T> values)
    {
        dropRepeatedIds(values, &KeyedRowKey<T>::of, m_what);
        return syncUnique(values);
    }

    // sync() for a list whose keys (`keyOf`) are known to be unique.
    template <class KeyOf = decltype(&KeyedRowKey<T>::of)>
    bool syncUnique(const QList<T> &values, KeyOf keyOf = &KeyedRowKey<T>::of)
    {
        using K = std::decay_t<std::invoke_result_t<KeyOf, const T &>>;
        const QList<T> &rows = m_values;  // read without detaching a list someone shares
        if (rows.isEmpty()) {
            if (values.isEmpty())
                return false;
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
            if (KeyedRowKey<T>::sameLook(rows[i], value)) {
                m_values[i] = value;
                return;
            }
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
        QSet<K> remaining;  // keys of the old rows still to be placed
        if (oldSize - tail > head) {
            QSet<K> wanted;
            wanted.reserve(newEnd - head);
            for (qsizetype i = head; i < newEnd; ++i)
                wanted.insert(keyOf(values[i]));
            for (qsizetype end = oldSize - tail; end > head;) {
                qsizetype first = end;
                while (first > head && !wanted.contains(keyOf(rows[first - 1])))
                    --first;
                if (first < end) {
                    touch();
                    removeRun(first, end - first);
                }
                end = first;
                while (end > head && wanted.contains(keyOf(rows[end - 1])))
                    remaining.insert(keyOf(rows[--end]));
            }
        }

        // Then each new row in turn: the old row of its key moves up to it, or
        // the run of rows no old row has is inserted.
        for (qsizetype i = head; i < newEnd;) {
            const K key = keyOf(values[i]);
            if (remaining.remove(key)) {
                const qsizetype end = rows.size() - tail;  // the rows still to be placed end here
                qsizetype at = i;
                while (at < end && keyOf(rows[at]) != key)
                    ++at;
                // Found unless a key came twice, which the caller promised it does not.
                if (at < end) {
                    if (at > i) {
                        touch();
                        moveRow(at, i);
                    }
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
        // Old rows that found no place (only where a key came twice after all).
        if (rows.size() - tail > newEnd) {
            touch();
            removeRun(newEnd, rows.size() - tail - newEnd);
        }
        for (const qsizetype fromEnd : std::as_const(changedTail))
            setRow(newSize - 1 - fromEnd, values[newSize - 1 - fromEnd]);
        if (touched)
            changed();
        return touched;
    }

protected:
    // A row as stored, for a model whose rows are completed when first read
    // (the change is no change of the list: no signal).
    T &storedRow(qsizetype i) const { return m_values[i]; }

private:
    void removeRun(qsizetype first, qsizetype count)
    {
        beginRemoveRows({}, int(first), int(first + count - 1));
        if (m_values.isDetached()) {
            m_values.remove(first, count);
        } else {
            // A list still shared with whoever gave it (the first fill shares
            // it): copy only the rows that stay, none when every row goes,
            // where removing in place would copy them all first.
            const QList<T> &rows = m_values;
            QList<T> kept;
            if (count < rows.size()) {
                kept.reserve(rows.size() - count);
                std::copy(rows.cbegin(), rows.cbegin() + first, std::back_inserter(kept));
                std::copy(rows.cbegin() + first + count, rows.cend(), std::back_inserter(kept));
            }
            m_values = std::move(kept);
        }
        endRemoveRows();
    }
    void moveRow(qsizetype from, qsizetype to)
    {
        // Qt counts the destination before the row leaves its place.
        if (beginMoveRows({}, int(from), int(from), {}, int(to > from ? to + 1 : to))) {
            m_values.move(from, to);
            endMoveRows();
        }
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

    const char *m_what;
    QList<Role> m_roles;
    mutable QList<T> m_values;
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
