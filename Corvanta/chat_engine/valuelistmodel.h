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

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QVariant>

#include <functional>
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

    void insert(qsizetype i, T value)
    {
        aboutToChange();
        beginInsertRows({}, int(i), int(i));
        m_values.insert(i, std::move(value));
        endInsertRows();
        changed();
    }

    void removeAt(qsizetype i)
    {
        aboutToChange();
        beginRemoveRows({}, int(i), int(i));
        m_values.removeAt(i);
        endRemoveRows();
        changed();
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
    void edit(qsizetype i, Edit &&edit)
    {
        aboutToChange();
        edit(m_values[i]);
        const QModelIndex at = index(int(i));
        Q_EMIT dataChanged(at, at);
        changed();
    }

private:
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
