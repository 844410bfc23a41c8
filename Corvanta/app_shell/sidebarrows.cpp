#include "sidebarrows.h"

#include "shelltext.h"

QList<SidebarRow> sidebarRows(const SidebarContent &content,
                              const std::function<bool(const QString &key, bool matter)> &expanded)
{
    QList<SidebarRow> rows;
    qsizetype size = content.groups.size();
    for (const SidebarGroup &group : content.groups)
        size += group.sessions.size();
    rows.reserve(size);
    for (const SidebarGroup &group : content.groups) {
        const bool matter = group.kind == SidebarGroup::Kind::Matter;
        const bool open = expanded(group.id, matter);
        rows.append(SidebarRow{.kind = SidebarRow::Kind::Group,
                               .key = group.id,
                               .groupKey = group.id,
                               .matter = matter,
                               .title = group.title,
                               .count = int(group.sessions.size()),
                               .expanded = open,
                               .lastMessageAt = std::nullopt});
        if (!open)
            continue;
        if (group.sessions.isEmpty()) {
            rows.append(SidebarRow{.kind = SidebarRow::Kind::NoChats,
                                   .key = {},
                                   .groupKey = group.id,
                                   .matter = matter,
                                   .title = {},
                                   .count = 0,
                                   .expanded = false,
                                   .lastMessageAt = std::nullopt});
            continue;
        }
        for (const ChatSession &session : group.sessions) {
            rows.append(SidebarRow{.kind = SidebarRow::Kind::Session,
                                   .key = session.id,
                                   .groupKey = group.id,
                                   .matter = matter,
                                   .title = ShellText::rowTitle(session.title),
                                   .count = 0,
                                   .expanded = false,
                                   .lastMessageAt = session.lastMessageAt});
        }
    }
    return rows;
}

SidebarRowModel::SidebarRowModel(QObject *parent) : QAbstractListModel(parent) {}

void SidebarRowModel::updateRow(qsizetype row, SidebarRow &&value)
{
    if (m_rows[row] == value)
        return;
    m_rows[row] = std::move(value);
    const QModelIndex changed = index(int(row));
    Q_EMIT dataChanged(changed, changed);
}

void SidebarRowModel::setRows(QList<SidebarRow> rows)
{
    const qsizetype oldSize = m_rows.size();
    const qsizetype newSize = rows.size();
    qsizetype head = 0;
    while (head < oldSize && head < newSize && m_rows[head].sameRow(rows[head]))
        ++head;
    qsizetype tail = 0;
    while (tail < oldSize - head && tail < newSize - head &&
           m_rows[oldSize - 1 - tail].sameRow(rows[newSize - 1 - tail]))
        ++tail;

    for (qsizetype i = 0; i < head; ++i)
        updateRow(i, std::move(rows[i]));
    const qsizetype removed = oldSize - head - tail;
    if (removed > 0) {
        beginRemoveRows({}, int(head), int(head + removed - 1));
        m_rows.remove(head, removed);
        endRemoveRows();
    }
    const qsizetype inserted = newSize - head - tail;
    if (inserted > 0) {
        beginInsertRows({}, int(head), int(head + inserted - 1));
        m_rows.insert(head, inserted, SidebarRow{});
        for (qsizetype i = head; i < head + inserted; ++i)
            m_rows[i] = std::move(rows[i]);
        endInsertRows();
    }
    for (qsizetype i = newSize - tail; i < newSize; ++i)
        updateRow(i, std::move(rows[i]));
}

int SidebarRowModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SidebarRowModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const SidebarRow &row = m_rows[index.row()];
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
    };
}
