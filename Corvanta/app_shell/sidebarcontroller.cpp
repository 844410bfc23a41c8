#include "sidebarcontroller.h"

#include "appstate.h"
#include "kit.h"
#include "relativetime.h"
#include "shelltext.h"

#include <algorithm>
#include <utility>

SidebarController::SidebarController(QObject *parent) : QObject(parent), m_rows(this) {}

void SidebarController::setApp(AppState *app)
{
    if (m_app == app)
        return;
    Q_ASSERT_X(!m_app, "SidebarController", "the sidebar's AppState is set once");
    m_app = app;
    Q_EMIT appChanged();
    if (!app)
        return;
    // A change of the session list reaches the rows as it happens: a
    // conversation whose text changes, that is filed elsewhere, or that moves
    // in the list changes its own rows and its groups' headings; the list's
    // change signal that follows then has only the matters' order to check.
    // Anything else (conversations added or removed) rebuilds.
    const QAbstractItemModel *sessionModel = app->sessionList()->sessionModel();
    connect(sessionModel, &QAbstractItemModel::dataChanged, this, &SidebarController::sessionRowsChanged);
    connect(sessionModel, &QAbstractItemModel::rowsMoved, this, &SidebarController::sessionRowMoved);
    connect(sessionModel, &QAbstractItemModel::rowsInserted, this, [this] { m_stale = true; });
    connect(sessionModel, &QAbstractItemModel::rowsRemoved, this, [this] { m_stale = true; });
    connect(sessionModel, &QAbstractItemModel::modelReset, this, [this] { m_stale = true; });
    connect(sessionModel, &QAbstractItemModel::layoutChanged, this, [this] { m_stale = true; });
    // The matters' order changes with every change of the matters too (AppState
    // tells it first, then that the matters changed): one rebuild for both.
    connect(app, &AppState::activeMattersByRecencyChanged, this, &SidebarController::mattersByRecencyChanged);
    connect(app->sessionList(), &SessionListStore::sessionsChanged, this, &SidebarController::sessionsChanged);
    connect(app->sessionList(), &SessionListStore::sessionsAboutToChange, this,
            &SidebarController::sessionsAboutToChange);
    connect(app->sessionList(), &SessionListStore::listStateChanged, this, [this] {
        if (updateEmptyNote())
            Q_EMIT contentChanged();
    });
    connect(app->activeChat(), &ActiveChatStore::sessionIDChanged, this, &SidebarController::openSessionIDChanged);
    rebuild();
    Q_EMIT openSessionIDChanged();
}

void SidebarController::rebuild()
{
    if (!m_app)
        return;
    const bool rowsChanged = updateRows();
    if (updateEmptyNote() || rowsChanged)
        Q_EMIT contentChanged();
}

bool SidebarController::updateRows()
{
    const QList<ChatSession> &sessions = m_app->sessionList()->sessions();
    const QList<Matter> matters = m_app->activeMattersByRecency();
    m_activeMatters.clear();
    for (const Matter &matter : matters)
        m_activeMatters.insert(matter.id);
    const bool changed = m_rows.setRows(
        sidebarRows(sessions, matters,
                    [this](const QString &key, bool matter) { return matter ? isExpanded(key) : m_unfiledExpanded; }),
        sessions);
    m_groupOfRow.resize(sessions.size());
    for (qsizetype i = 0; i < sessions.size(); ++i)
        m_groupOfRow[i] = groupOf(sessions[i]);
    return changed;
}

std::optional<SidebarController::GroupKey> SidebarController::groupOf(const ChatSession &session) const
{
    if (!session.matterId)
        return GroupKey{};
    if (m_activeMatters.contains(*session.matterId))
        return GroupKey{.matter = true, .key = *session.matterId};
    return std::nullopt;
}

qsizetype SidebarController::groupRow(const GroupKey &group, qsizetype from) const
{
    // From heading to heading: a group's rows follow its heading while it is
    // open (its conversations, or the one "No chats" note).
    const QList<SidebarRow> &rows = m_rows.values();
    for (qsizetype i = from; i >= 0 && i < rows.size();) {
        const SidebarRow &row = rows[i];
        if (row.kind != SidebarRow::Kind::Group)
            return -1;
        if (row.matter == group.matter && row.key == group.key)
            return i;
        i += 1 + (row.expanded ? std::max(row.count, 1) : 0);
    }
    return -1;
}

qsizetype SidebarController::sessionRowIn(qsizetype groupRow, int listRow) const
{
    if (groupRow < 0)
        return -1;
    const QList<SidebarRow> &rows = m_rows.values();
    const SidebarRow &group = rows[groupRow];
    if (!group.expanded || group.count == 0)
        return -1;
    // A group's conversations stand in the order of the session list.
    const auto first = rows.cbegin() + groupRow + 1;
    const auto last = first + std::min<qsizetype>(group.count, rows.cend() - first);
    const auto found =
        std::lower_bound(first, last, listRow, [](const SidebarRow &row, int value) { return row.listRow < value; });
    return found != last && found->listRow == listRow ? found - rows.cbegin() : -1;
}

void SidebarController::sessionRowsChanged(const QModelIndex &top, const QModelIndex &bottom)
{
    const QList<ChatSession> &sessions = m_app->sessionList()->sessions();
    for (int row = top.row(); row <= bottom.row() && !m_stale; ++row) {
        if (row < 0 || row >= m_groupOfRow.size() || row >= sessions.size()) {
            m_stale = true;
            break;
        }
        const ChatSession &now = sessions.at(row);
        const std::optional<GroupKey> was = m_groupOfRow[row];
        const qsizetype flat = was ? sessionRowIn(groupRow(*was), row) : -1;
        const SidebarRow *shown = flat >= 0 ? &m_rows.row(flat) : nullptr;
        if (shown && shown->key != now.id) {
            m_stale = true;
            break;
        }
        if (groupOf(now) != was) {
            m_stale = !refile(row, was, flat);
            m_refiled = true;
            continue;
        }
        // Its own row; a new time may also change the matters' order.
        if (!shown || shown->lastMessageAt != now.lastMessageAt)
            m_refiled = true;
        if (shown)
            m_rows.setRow(flat, sessionRow(now, row, shown->groupKey, shown->matter));
        m_absorbed = true;
    }
}

bool SidebarController::refile(int listRow, const std::optional<GroupKey> &was, qsizetype shown)
{
    const ChatSession &session = m_app->sessionList()->sessions().at(listRow);
    const std::optional<GroupKey> group = groupOf(session);
    // It leaves its group: the heading counts one fewer; an open matter left
    // empty shows "No chats", Unfiled left empty goes.
    if (was) {
        const qsizetype heading = groupRow(*was);
        if (heading < 0)
            return false;
        if (shown >= 0)
            m_rows.removeAt(shown);
        SidebarRow left = m_rows.row(heading);
        --left.count;
        if (left.count == 0 && !left.matter) {
            m_rows.removeAt(heading);
        } else {
            m_rows.replace(heading, left);
            if (left.count == 0 && left.expanded)
                m_rows.insertUnique(heading + 1, SidebarRow{.kind = SidebarRow::Kind::NoChats,
                                                            .matter = true,
                                                            .expanded = false,
                                                            .count = 0,
                                                            .listRow = -1,
                                                            .key = left.key,
                                                            .groupKey = left.key,
                                                            .title = {},
                                                            .lastMessageAt = std::nullopt});
        }
    }
    m_groupOfRow[listRow] = group;
    if (!group)
        return true;
    // It joins its new group, in the session list's order; Unfiled shows again
    // (last) with its first conversation.
    qsizetype heading = groupRow(*group);
    if (heading < 0) {
        if (group->matter)
            return false;
        heading = m_rows.size();
        m_rows.insertUnique(heading, SidebarRow{.kind = SidebarRow::Kind::Group,
                                                .matter = false,
                                                .expanded = m_unfiledExpanded,
                                                .count = 0,
                                                .listRow = -1,
                                                .key = {},
                                                .groupKey = {},
                                                .title = QStringLiteral("Unfiled"),
                                                .lastMessageAt = std::nullopt});
    }
    SidebarRow joined = m_rows.row(heading);
    const int before = joined.count;
    ++joined.count;
    m_rows.replace(heading, joined);
    if (!joined.expanded)
        return true;
    if (before == 0 && joined.matter)
        m_rows.removeAt(heading + 1);  // its "No chats"
    const QList<SidebarRow> &rows = m_rows.values();
    const auto first = rows.cbegin() + heading + 1;
    const auto at = std::lower_bound(first, first + before, listRow,
                                     [](const SidebarRow &row, int value) { return row.listRow < value; });
    m_rows.insertUnique(at - rows.cbegin(), sessionRow(session, listRow, group->key, group->matter));
    return true;
}

void SidebarController::sessionRowMoved(const QModelIndex &, int first, int last, const QModelIndex &, int row)
{
    // A change that moves many conversations (a list sorted anew) is rebuilt once.
    if (++m_moves > kMovesApplied)
        m_stale = true;
    if (m_stale)
        return;
    const int to = row > first ? row - 1 : row;
    if (first != last || first < 0 || first >= m_groupOfRow.size() || to < 0 || to >= m_groupOfRow.size()) {
        m_stale = true;
        return;
    }
    const int from = first;
    const std::optional<GroupKey> group = m_groupOfRow[from];
    const qsizetype heading = group ? groupRow(*group) : -1;
    const qsizetype moved = sessionRowIn(heading, from);
    // The conversations between the two places each move one place in the
    // list, in whichever group they are: in each open group they are one run.
    const int low = std::min(from, to), high = std::max(from, to);
    const int step = from < to ? -1 : 1;
    const QList<SidebarRow> &rows = m_rows.values();
    for (qsizetype i = 0; i < rows.size();) {
        const bool open = rows[i].expanded;
        const int count = rows[i].count;
        const qsizetype end = i + 1 + (open ? std::max(count, 1) : 0);
        if (open && count > 0) {
            const auto begin = std::lower_bound(rows.cbegin() + i + 1, rows.cbegin() + end, low,
                                                [](const SidebarRow &r, int value) { return r.listRow < value; });
            for (qsizetype j = begin - rows.cbegin(); j < end && rows[j].listRow <= high; ++j)
                if (j != moved)
                    m_rows.setListRow(j, rows[j].listRow + step);
        }
        i = end;
    }
    m_groupOfRow.move(from, to);
    if (moved < 0) {
        m_absorbed = true;
        return;
    }
    m_rows.setListRow(moved, to);
    // Its own place in its group, among the others in the list's order.
    const auto byPlace = [](const SidebarRow &r, int value) { return r.listRow < value; };
    const qsizetype begin = heading + 1, end = begin + rows[heading].count;
    qsizetype target = moved;
    if (moved > begin && rows[moved - 1].listRow > to)
        target = std::lower_bound(rows.cbegin() + begin, rows.cbegin() + moved, to, byPlace) - rows.cbegin();
    else if (moved + 1 < end && rows[moved + 1].listRow < to)
        target = std::lower_bound(rows.cbegin() + moved + 1, rows.cbegin() + end, to, byPlace) - rows.cbegin() - 1;
    if (target != moved)
        m_rows.move(moved, target);
    m_absorbed = true;
}

void SidebarController::sessionsAboutToChange()
{
    // The rows not read yet share the list: read them before it changes, so
    // the change copies nothing and the rows keep what they showed.
    m_rows.resolveAll();
    m_sessionsChanging = true;
}

void SidebarController::mattersByRecencyChanged()
{
    // The order of matters follows the conversations too: while they change,
    // the end of their change puts the groups in order.
    if (!m_sessionsChanging)
        rebuild();
}

bool SidebarController::reorderGroups()
{
    const QList<Matter> matters = m_app->activeMattersByRecency();
    if (matters.size() != m_activeMatters.size())
        return false;
    // Each matter's group in turn: the groups before it are in place, so its
    // heading is found after them; a group out of place moves up, row by row.
    qsizetype place = 0;
    for (const Matter &matter : matters) {
        const qsizetype at = groupRow(GroupKey{.matter = true, .key = matter.id}, place);
        if (at < 0)
            return false;
        const SidebarRow &heading = m_rows.values()[at];
        const qsizetype size = 1 + (heading.expanded ? std::max(heading.count, 1) : 0);
        for (qsizetype k = 0; at != place && k < size; ++k)
            m_rows.move(at + k, place + k);
        place += size;
    }
    return place == m_rows.size() || groupRow(GroupKey{}, place) == place;
}

bool SidebarController::updateEmptyNote()
{
    // "No conversations yet." while there is no matter and Unfiled is not shown.
    const bool nothingListed = sidebarShowsEmptyNote(m_app->hasMatters(), groupRow(GroupKey{}) >= 0);
    const SessionListStore *list = m_app->sessionList();
    const Kit::ListBody body = Kit::listBody(list->sessions().size(), list->isListed(), !list->loadFailure().isEmpty());
    const bool showEmptyNote = nothingListed && body == Kit::Empty;
    // The matters' groups show without the list too: the failure shows over them.
    const QString loadFailure = body == Kit::Failed ? list->loadFailure() : QString();
    const bool failureChanged = std::exchange(m_loadFailure, loadFailure) != loadFailure;
    return (std::exchange(m_showEmptyNote, showEmptyNote) != showEmptyNote) || failureChanged;
}

QString SidebarController::noChatsText() const
{
    return m_loadFailure.isEmpty() ? tr("No chats") : tr("Chats not loaded");
}

void SidebarController::retryLoad()
{
    if (m_app)
        m_app->sessionList()->reload();
}

void SidebarController::sessionsChanged()
{
    const bool stale = m_stale || (!m_absorbed && !m_refiled);
    const bool refiled = m_refiled;
    m_absorbed = m_refiled = m_stale = m_sessionsChanging = false;
    m_moves = 0;
    if (stale || (refiled && !reorderGroups())) {
        rebuild();
        return;
    }
    if (updateEmptyNote())
        Q_EMIT contentChanged();
}

void SidebarController::setUnfiledExpanded(bool expanded)
{
    if (m_unfiledExpanded == expanded)
        return;
    m_unfiledExpanded = expanded;
    if (m_app)
        updateRows();
    Q_EMIT unfiledExpandedChanged();
}

void SidebarController::setExpanded(const QString &matterID, bool expanded)
{
    const auto found = m_matterExpansions.constFind(matterID);
    if (found != m_matterExpansions.cend() && *found == expanded)
        return;
    m_matterExpansions.insert(matterID, expanded);
    if (m_app)
        updateRows();
}

QVariant SidebarController::openSessionID() const
{
    if (!m_app || !m_app->activeChat()->sessionID())
        return {};
    return *m_app->activeChat()->sessionID();
}

QString SidebarController::openSessionKey() const
{
    return m_app ? m_app->activeChat()->sessionID().value_or(QString()) : QString();
}

QString SidebarController::timeText(double lastMessageTime, double now)
{
    if (qIsNaN(lastMessageTime))
        return {};
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(qint64(lastMessageTime), Qt::UTC);
    return relativeTimeText(
        moment, qIsNaN(now) ? QDateTime::currentDateTimeUtc() : QDateTime::fromMSecsSinceEpoch(qint64(now), Qt::UTC));
}

void SidebarController::openSession(const QString &id)
{
    if (m_app)
        m_app->activeChat()->openSession(id);
}

bool SidebarController::activateRow(int index)
{
    if (index < 0 || index >= m_rows.size())
        return false;
    const SidebarRow row = m_rows.row(index);
    switch (row.kind) {
        case SidebarRow::Kind::Group:
            if (row.matter)
                setExpanded(row.key, !row.expanded);
            else
                setUnfiledExpanded(!row.expanded);
            return false;
        case SidebarRow::Kind::Session:
            openSession(row.key);
            return true;
        case SidebarRow::Kind::NoChats:
            break;
    }
    return false;
}

QString SidebarController::deleteTitle() const
{
    return ShellText::deleteTitle(m_pendingDelete ? std::optional<QString>(m_pendingDelete->title) : std::nullopt);
}

QString SidebarController::deleteMessage() const
{
    return ShellText::deleteChatMessage();
}

void SidebarController::setPendingDelete(std::optional<ChatSession> session)
{
    if (m_pendingDelete == session)
        return;
    m_pendingDelete = std::move(session);
    Q_EMIT pendingDeleteChanged();
}

void SidebarController::requestDelete(const QString &id)
{
    if (!m_app)
        return;
    for (const ChatSession &session : m_app->sessionList()->sessions()) {
        if (session.id == id) {
            setPendingDelete(session);
            return;
        }
    }
}

void SidebarController::cancelDelete()
{
    setPendingDelete(std::nullopt);
}

void SidebarController::confirmDelete()
{
    if (!m_pendingDelete)
        return;
    ChatSession session = *m_pendingDelete;
    setPendingDelete(std::nullopt);  // the dialog closes before the service answers
    deleteSession(std::move(session));
}

QCoro::Task<> SidebarController::deleteSession(ChatSession session)
{
    const QPointer<SidebarController> self(this);
    const QPointer<AppState> app = m_app;
    if (!app)
        co_return;
    const bool deleted = co_await app->sessionList()->deleteSession(session.id);
    if (!app)
        co_return;
    // Start a new chat only if the deleted conversation is still the open one now
    // that the service has answered: another conversation opened meanwhile stays.
    if (deleted && app->activeChat()->sessionID() == session.id)
        app->activeChat()->startNewChat();
    if (self)
        Q_EMIT sessionDeleted(session.id, deleted);
}
