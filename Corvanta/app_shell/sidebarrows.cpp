#include "sidebarrows.h"

#include "shelltext.h"

#include <QHash>

#include <algorithm>

QList<SidebarRow> sidebarRows(const QList<ChatSession> &sessions, const QList<Matter> &activeMatters,
                              const std::function<bool(const QString &key, bool matter)> &expanded)
{
    // Each group's conversations as rows of the session list, in list order.
    const qsizetype unfiled = activeMatters.size();
    QList<QList<int>> members(unfiled + 1);
    QHash<QString, qsizetype> groupOfMatter;
    groupOfMatter.reserve(activeMatters.size());
    for (qsizetype g = 0; g < activeMatters.size(); ++g)
        groupOfMatter.insert(activeMatters[g].id, g);
    for (qsizetype i = 0; i < sessions.size(); ++i) {
        const std::optional<QString> &matter = sessions[i].matterId;
        const qsizetype group = matter ? groupOfMatter.value(*matter, -1) : unfiled;
        if (group >= 0)
            members[group].append(int(i));
    }

    QList<SidebarRow> rows;
    const auto addGroup = [&](qsizetype g) {
        const bool matter = g < unfiled;
        const QString key = matter ? activeMatters[g].id : QString();
        const QList<int> &list = members[g];
        const bool open = expanded(key, matter);
        rows.append(SidebarRow{.kind = SidebarRow::Kind::Group,
                               .matter = matter,
                               .expanded = open,
                               .count = int(list.size()),
                               .listRow = -1,
                               .key = key,
                               .groupKey = key,
                               .title = matter ? activeMatters[g].title : QStringLiteral("Unfiled"),
                               .lastMessageAt = std::nullopt});
        if (!open)
            return;
        if (list.isEmpty()) {
            rows.append(SidebarRow{.kind = SidebarRow::Kind::NoChats,
                                   .matter = matter,
                                   .expanded = false,
                                   .count = 0,
                                   .listRow = -1,
                                   .key = key,
                                   .groupKey = key,
                                   .title = {},
                                   .lastMessageAt = std::nullopt});
            return;
        }
        // Read when first asked for (see SidebarRowModel::row).
        for (const int i : list)
            rows.append(SidebarRow{.kind = SidebarRow::Kind::Session,
                                   .matter = matter,
                                   .expanded = false,
                                   .count = 0,
                                   .listRow = i,
                                   .key = {},
                                   .groupKey = key,
                                   .title = {},
                                   .lastMessageAt = std::nullopt,
                                   .pending = true});
    };
    qsizetype size = activeMatters.size() + 1;
    for (const QList<int> &list : members)
        size += list.size();
    rows.reserve(size);
    for (qsizetype g = 0; g < unfiled; ++g)
        addGroup(g);
    if (!members[unfiled].isEmpty())
        addGroup(unfiled);
    return rows;
}

SidebarRow sessionRow(const ChatSession &session, int listRow, const QString &groupKey, bool matter)
{
    return SidebarRow{.kind = SidebarRow::Kind::Session,
                      .matter = matter,
                      .expanded = false,
                      .count = 0,
                      .listRow = listRow,
                      .key = session.id,
                      .groupKey = groupKey,
                      .title = ShellText::rowTitle(session.title),
                      .lastMessageAt = session.lastMessageAt};
}

namespace {

// A pending conversation row read from its session list.
void resolve(SidebarRow &row, const QList<ChatSession> &sessions)
{
    row = sessionRow(sessions.at(row.listRow), row.listRow, row.groupKey, row.matter);
}

qsizetype countPending(const QList<SidebarRow> &rows, qsizetype from, qsizetype to)
{
    return std::count_if(rows.cbegin() + from, rows.cbegin() + to, [](const SidebarRow &row) { return row.pending; });
}

}  // namespace

SidebarRowModel::SidebarRowModel(QObject *parent) : QAbstractListModel(parent) {}

const SidebarRow &SidebarRowModel::row(qsizetype row) const
{
    SidebarRow &value = m_rows[row];
    if (value.pending) {
        resolve(value, m_sessions);
        if (--m_pending == 0)
            m_sessions = {};
    }
    return value;
}

void SidebarRowModel::resolveAll()
{
    for (qsizetype i = 0; i < m_rows.size() && m_pending > 0; ++i)
        row(i);
}

bool SidebarRowModel::updateRow(qsizetype row, SidebarRow &&value)
{
    Q_ASSERT(!value.pending);
    const bool looksSame = this->row(row).looksSame(value);
    m_rows[row] = std::move(value);  // its place in the session list may still have moved
    if (looksSame)
        return false;
    const QModelIndex changed = index(int(row));
    Q_EMIT dataChanged(changed, changed);
    return true;
}

void SidebarRowModel::setRow(qsizetype row, SidebarRow value)
{
    Q_ASSERT(m_rows[row].sameRow(value));
    updateRow(row, std::move(value));
}

bool SidebarRowModel::setRows(QList<SidebarRow> rows, QList<ChatSession> sessions)
{
    if (m_rows.isEmpty()) {
        if (rows.isEmpty())
            return false;
        beginInsertRows({}, 0, int(rows.size() - 1));
        m_pending = countPending(rows, 0, rows.size());
        m_rows = std::move(rows);
        m_sessions = m_pending > 0 ? std::move(sessions) : QList<ChatSession>();
        endInsertRows();
        return true;
    }
    // The rows compared are read, the old ones from their list, the new ones
    // from theirs; the new rows that only arrive stay pending on `sessions`.
    const auto next = [&](qsizetype i) -> const SidebarRow & {
        if (rows[i].pending)
            resolve(rows[i], sessions);
        return rows[i];
    };
    bool changed = false;
    const qsizetype oldSize = m_rows.size();
    const qsizetype newSize = rows.size();
    qsizetype head = 0;
    while (head < oldSize && head < newSize && row(head).sameRow(next(head)))
        ++head;
    qsizetype tail = 0;
    while (tail < oldSize - head && tail < newSize - head &&
           row(oldSize - 1 - tail).sameRow(next(newSize - 1 - tail)))
        ++tail;

    for (qsizetype i = 0; i < head; ++i)
        changed |= updateRow(i, std::move(rows[i]));
    const qsizetype removed = oldSize - head - tail;
    changed |= removed > 0 || newSize - head - tail > 0;
    if (removed > 0) {
        beginRemoveRows({}, int(head), int(head + removed - 1));
        m_rows.remove(head, removed);
        endRemoveRows();
    }
    // Every old row left has been read: only the new ones can be pending now.
    m_pending = 0;
    m_sessions = {};
    const qsizetype inserted = newSize - head - tail;
    if (inserted > 0) {
        beginInsertRows({}, int(head), int(head + inserted - 1));
        m_rows.insert(head, inserted, SidebarRow{});
        for (qsizetype i = head; i < head + inserted; ++i)
            m_rows[i] = std::move(rows[i]);
        m_pending = countPending(m_rows, head, head + inserted);
        if (m_pending > 0)
            m_sessions = std::move(sessions);
        endInsertRows();
    }
    for (qsizetype i = newSize - tail; i < newSize; ++i)
        changed |= updateRow(i, std::move(rows[i]));
    return changed;
}

int SidebarRowModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SidebarRowModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const SidebarRow &row = this->row(index.row());
    switch (role) {
    case KindRole:
        return int(row.kind);
    case KeyRole:
        return row.key;
    case MatterRole:
        return row.matter;
    case TitleRole:
        return row.title;
    case UntitledRole:
        return row.kind == SidebarRow::Kind::Session && row.title.isEmpty();
    case CountRole:
        return row.count;
    case ExpandedRole:
        return row.expanded;
    case LastMessageAtRole:
        return row.lastMessageAt ? QVariant(*row.lastMessageAt) : QVariant();
    case LastMessageTimeRole:
        return row.lastMessageAt ? double(row.lastMessageAt->toMSecsSinceEpoch()) : qQNaN();
    default:
        return {};
    }
}

QHash<int, QByteArray> SidebarRowModel::roleNames() const
{
    return {
        {KindRole, "kind"},
        {KeyRole, "key"},
        {MatterRole, "matter"},
        {TitleRole, "title"},
        {UntitledRole, "untitled"},
        {CountRole, "count"},
        {ExpandedRole, "expanded"},
        {LastMessageAtRole, "lastMessageAt"},
        {LastMessageTimeRole, "lastMessageTime"},
    };
}
