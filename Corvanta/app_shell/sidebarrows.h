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
    enum class Kind : quint8 { Group, NoChats, Session };
    Kind kind = Kind::Group;
    bool matter = false;  // the group is a matter's (not Unfiled)
    bool expanded = false;
    int count = 0;     // a group: its number of conversations
    int listRow = -1;  // a conversation: its row in the session list
    QString key;       // a group: its matter id (empty for Unfiled); a conversation: its id
    QString groupKey;  // the group the row belongs to
    QString title;     // a group's title; a conversation's row title (empty when untitled)
    std::optional<QDateTime> lastMessageAt;

    // The same row of the list, whatever its texts (or its place in the session list) now say.
    bool sameRow(const SidebarRow &other) const
    {
        return kind == other.kind && matter == other.matter && key == other.key && groupKey == other.groupKey;
    }
    // Shows the same: everything but its place in the session list.
    bool looksSame(const SidebarRow &other) const
    {
        return kind == other.kind && matter == other.matter && expanded == other.expanded && count == other.count &&
               key == other.key && groupKey == other.groupKey && title == other.title &&
               lastMessageAt == other.lastMessageAt;
    }
    bool operator==(const SidebarRow &) const = default;
};

// The flat rows of the groups sidebarContent() makes of the same lists (the
// conversations refer to their row in `sessions`); `expanded` tells whether a
// group (by its key and whether it is a matter) is open.
QList<SidebarRow> sidebarRows(const QList<ChatSession> &sessions, const QList<Matter> &activeMatters,
                              const std::function<bool(const QString &key, bool matter)> &expanded);

// A conversation's row: `listRow` is its row in the session list.
SidebarRow sessionRow(const ChatSession &session, int listRow, const QString &groupKey, bool matter);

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
        LastMessageAtRole,    // undefined when the conversation has no message time
        LastMessageTimeRole,  // the same in milliseconds since the epoch; NaN when it has none
    };

    explicit SidebarRowModel(QObject *parent = nullptr);

    const QList<SidebarRow> &rows() const { return m_rows; }
    // Replaces the rows with the fewest row signals: changed rows report
    // dataChanged; only the run between the unchanged ends is removed and inserted.
    // Returns whether anything changed.
    bool setRows(QList<SidebarRow> rows);
    // Replaces one row that stays the same row (only its texts change).
    void setRow(qsizetype row, SidebarRow value);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    bool updateRow(qsizetype row, SidebarRow &&value);

    QList<SidebarRow> m_rows;
};
