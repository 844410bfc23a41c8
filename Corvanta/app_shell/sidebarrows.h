#pragma once

// The "Matters" section as one flat list for a virtualised view: a row per
// group (matter or Unfiled), then, while the group is open, a row per
// conversation or the "No chats" note. The model applies a new list as the
// smallest edit it can find: a renamed conversation changes one row, a new one
// inserts one row, opening a group inserts its rows; it is never reset.

#include "sidebarcontent.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QQmlEngine>

#include <functional>
#include <optional>

struct SidebarRow {
    enum class Kind { Group, NoChats, Session };
    Kind kind = Kind::Group;
    QString key;       // a group: its matter id (empty for Unfiled); a conversation: its id
    QString groupKey;  // the group the row belongs to
    bool matter = false;  // the group is a matter's (not Unfiled)
    QString title;        // a group's title; a conversation's row title (empty when untitled)
    int count = 0;        // a group: its number of conversations
    bool expanded = false;
    std::optional<QDateTime> lastMessageAt;

    // The same row of the list, whatever its texts now say.
    bool sameRow(const SidebarRow &other) const
    {
        return kind == other.kind && matter == other.matter && key == other.key && groupKey == other.groupKey;
    }
    bool operator==(const SidebarRow &) const = default;
};

// The flat rows of `content`; `expanded` tells whether a group (by its row's
// key and whether it is a matter) is open.
QList<SidebarRow> sidebarRows(const SidebarContent &content,
                              const std::function<bool(const QString &key, bool matter)> &expanded);

class SidebarRowModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by SidebarController")

public:
    enum Kind { Group, NoChats, Session };
    Q_ENUM(Kind)

    enum Role {
        KindRole = Qt::UserRole + 1,
        KeyRole,
        MatterRole,
        TitleRole,
        UntitledRole,
        CountRole,
        ExpandedRole,
        LastMessageAtRole,  // undefined when the conversation has no message time
    };

    explicit SidebarRowModel(QObject *parent = nullptr);

    const QList<SidebarRow> &rows() const { return m_rows; }
    // Replaces the rows with the fewest row signals: changed rows report
    // dataChanged; only the run between the unchanged ends is removed and inserted.
    void setRows(QList<SidebarRow> rows);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    void updateRow(qsizetype row, SidebarRow &&value);

    QList<SidebarRow> m_rows;
};
