#pragma once

// The sidebar's state and actions: the "Matters" section's groups (from the
// conversation list and the active matters by recency), which groups are open,
// opening a conversation, and deleting one after a confirmation.

#include "appdestination.h"
#include "records.h"
#include "sidebarrows.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>
#include <QVariant>

#include <optional>

class AppState;

class SidebarController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppState *app READ app WRITE setApp NOTIFY appChanged)
    // The groups and their open conversations as one flat list, for the view.
    Q_PROPERTY(SidebarRowModel *rows READ rows CONSTANT)
    // "No conversations yet." only once the list came and holds none.
    Q_PROPERTY(bool showEmptyNote READ showEmptyNote NOTIFY contentChanged)
    // Why the conversation list could not load, while it could not (the matters'
    // groups then show without their conversations); empty otherwise.
    Q_PROPERTY(QString loadFailure READ loadFailure NOTIFY contentChanged)
    // What an open matter with no conversation shows: "No chats", or, while the
    // list could not load, that its conversations are not loaded.
    Q_PROPERTY(QString noChatsText READ noChatsText NOTIFY contentChanged)
    Q_PROPERTY(bool unfiledExpanded READ unfiledExpanded WRITE setUnfiledExpanded NOTIFY unfiledExpandedChanged)
    Q_PROPERTY(QVariant openSessionID READ openSessionID NOTIFY openSessionIDChanged)
    // The open conversation's id; empty when none is open.
    Q_PROPERTY(QString openSessionKey READ openSessionKey NOTIFY openSessionIDChanged)
    Q_PROPERTY(bool deletePending READ deletePending NOTIFY pendingDeleteChanged)
    Q_PROPERTY(QString deleteTitle READ deleteTitle NOTIFY pendingDeleteChanged)
    Q_PROPERTY(QString deleteMessage READ deleteMessage CONSTANT)

public:
    explicit SidebarController(QObject *parent = nullptr);

    AppState *app() const { return m_app; }
    void setApp(AppState *app);

    bool showEmptyNote() const { return m_showEmptyNote; }
    QString loadFailure() const { return m_loadFailure; }
    QString noChatsText() const;
    // The failure's Retry: loads the conversation list again.
    Q_INVOKABLE void retryLoad();
    SidebarRowModel *rows() { return &m_rows; }

    bool unfiledExpanded() const { return m_unfiledExpanded; }
    void setUnfiledExpanded(bool expanded);
    // A matter's group: closed until opened; remembered by matter id.
    Q_INVOKABLE bool isExpanded(const QString &matterID) const { return m_matterExpansions.value(matterID, false); }
    Q_INVOKABLE void setExpanded(const QString &matterID, bool expanded);

    QVariant openSessionID() const;
    QString openSessionKey() const;

    // A conversation row's time since its last message, both times in
    // milliseconds since the epoch; empty when it has none (NaN).
    Q_INVOKABLE static QString timeText(double lastMessageTime, double now);

    // Opens the conversation in the chat store (again, when it is open already).
    // The view then switches the destination to the chat.
    Q_INVOKABLE void openSession(const QString &id);
    // What a row of the list does when chosen: a group opens or closes, a
    // conversation opens in the chat. True when a conversation opened (the
    // view then shows the chat).
    Q_INVOKABLE bool activateRow(int row);

    // The delete confirmation.
    bool deletePending() const { return m_pendingDelete.has_value(); }
    QString deleteTitle() const;
    QString deleteMessage() const;
    Q_INVOKABLE void requestDelete(const QString &id);
    Q_INVOKABLE void cancelDelete();
    // Closes the dialog at once, then deletes; the chat starts anew only if the
    // deleted conversation is still the open one when the deletion succeeds.
    Q_INVOKABLE void confirmDelete();
    QCoro::Task<> deleteSession(ChatSession session);

Q_SIGNALS:
    void appChanged();
    void contentChanged();
    void unfiledExpandedChanged();
    void openSessionIDChanged();
    void pendingDeleteChanged();
    void sessionDeleted(const QString &id, bool deleted);

private:
    // A group of the list: a matter's (by its id) or Unfiled (matter false, key empty).
    struct GroupKey {
        bool matter = false;
        QString key;
        bool operator==(const GroupKey &) const = default;
    };

    void rebuild();
    bool updateRows();  // whether any row changed
    void sessionRowsChanged(const QModelIndex &top, const QModelIndex &bottom);
    void sessionRowMoved(const QModelIndex &parent, int first, int last, const QModelIndex &destination, int row);
    void sessionsAboutToChange();
    void sessionsChanged();
    void mattersByRecencyChanged();
    void setPendingDelete(std::optional<ChatSession> session);

    // The group a conversation belongs to; none when its matter is not an active one.
    std::optional<GroupKey> groupOf(const ChatSession &session) const;
    // The flat row of a group's heading at or after `from`; -1 when it is not shown.
    qsizetype groupRow(const GroupKey &group, qsizetype from = 0) const;
    // The flat row of the conversation at `listRow` of the session list in the
    // group headed at `groupRow`; -1 when the group is closed or lacks it.
    qsizetype sessionRowIn(qsizetype groupRow, int listRow) const;
    // The conversation at `listRow` left the group `was` (shown at flat row
    // `shown`, or not) for the one it now has: its row moves, the two counts change.
    bool refile(int listRow, const std::optional<GroupKey> &was, qsizetype shown);
    // Puts the matters' groups in the order of their latest conversations again;
    // false when the groups shown are not the active matters (then all is rebuilt).
    bool reorderGroups();
    bool updateEmptyNote();  // whether it changed

    QPointer<AppState> m_app;
    SidebarRowModel m_rows;
    bool m_showEmptyNote = false;
    QString m_loadFailure;
    // The group of each row of the session list as the rows show it, and the
    // active matters they were grouped by.
    QList<std::optional<GroupKey>> m_groupOfRow;
    QSet<QString> m_activeMatters;
    // A change of the session list is applied row by row while it happens: a
    // conversation renamed, filed elsewhere or moved in the list changes its own
    // rows and its groups' headings. `m_refiled`: some conversation's group or
    // time changed (the matters' order is checked once the change is over);
    // `m_stale`: some change could not be applied so (then the list's change
    // signal rebuilds everything).
    bool m_absorbed = false;
    bool m_refiled = false;
    bool m_stale = false;
    bool m_sessionsChanging = false;  // between the list's about-to-change and its change signals
    int m_moves = 0;                  // conversations moved in the list in this change
    static constexpr int kMovesApplied = 16;
    QHash<QString, bool> m_matterExpansions;
    bool m_unfiledExpanded = true;
    std::optional<ChatSession> m_pendingDelete;
};
