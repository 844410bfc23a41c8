#include "sidebarcontroller.h"

#include "appstate.h"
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
    // A conversation whose title (or other text) changes is applied to its one
    // row as the session list reports it; the list's change signal that follows
    // then has nothing left to do. Anything that can move rows rebuilds.
    connect(app->sessionList()->sessionModel(), &QAbstractItemModel::dataChanged, this,
            &SidebarController::sessionRowsChanged);
    // The matters' order changes with every change of the matters too (AppState
    // tells it first, then that the matters changed): one rebuild for both.
    connect(app, &AppState::activeMattersByRecencyChanged, this, &SidebarController::mattersByRecencyChanged);
    connect(app->sessionList(), &SessionListStore::sessionsChanged, this, &SidebarController::sessionsChanged);
    connect(app->sessionList(), &SessionListStore::sessionsAboutToChange, this,
            &SidebarController::sessionsAboutToChange);
    connect(app->activeChat(), &ActiveChatStore::sessionIDChanged, this, &SidebarController::openSessionIDChanged);
    rebuild();
    Q_EMIT openSessionIDChanged();
}

void SidebarController::rebuild()
{
    if (!m_app)
        return;
    const QList<ChatSession> &sessions = m_app->sessionList()->sessions();
    const bool showEmptyNote = !m_app->hasMatters() && std::none_of(sessions.cbegin(), sessions.cend(),
                                                                    [](const ChatSession &s) { return !s.matterId; });
    const bool noteChanged = std::exchange(m_showEmptyNote, showEmptyNote) != showEmptyNote;
    if (updateRows() || noteChanged)
        Q_EMIT contentChanged();
}

bool SidebarController::updateRows()
{
    const QList<ChatSession> &sessions = m_app->sessionList()->sessions();
    const bool changed = m_rows.setRows(
        sidebarRows(sessions, m_app->activeMattersByRecency(),
                    [this](const QString &key, bool matter) { return matter ? isExpanded(key) : m_unfiledExpanded; }),
        sessions);
    m_flatRows.fill(-1, sessions.size());
    const QList<SidebarRow> &rows = m_rows.values();
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (rows[i].listRow >= 0 && rows[i].listRow < m_flatRows.size())
            m_flatRows[rows[i].listRow] = int(i);
    return changed;
}

void SidebarController::sessionRowsChanged(const QModelIndex &top, const QModelIndex &bottom)
{
    const QList<ChatSession> &sessions = m_app->sessionList()->sessions();
    for (int row = top.row(); row <= bottom.row() && !m_stale; ++row) {
        const ChatSession &now = sessions.at(row);
        const int flat = m_flatRows.value(row, -1);
        const SidebarRow *shown = flat >= 0 && flat < m_rows.size() ? &m_rows.row(flat) : nullptr;
        // Only a change that keeps the conversation on its row: same id, group and time.
        if (!shown || shown->key != now.id || shown->matter != now.matterId.has_value() ||
            shown->groupKey != now.matterId.value_or(QString()) || shown->lastMessageAt != now.lastMessageAt) {
            m_stale = true;
            break;
        }
        m_rows.setRow(flat, sessionRow(now, row, shown->groupKey, shown->matter));
        m_absorbed = true;
    }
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
    // the end of their change rebuilds once.
    if (!m_sessionsChanging)
        rebuild();
}

void SidebarController::sessionsChanged()
{
    const bool done = m_absorbed && !m_stale;
    m_absorbed = m_stale = m_sessionsChanging = false;
    if (done)
        Q_EMIT contentChanged();  // `groups` reads the lists again
    else
        rebuild();
}

SidebarContent SidebarController::content() const
{
    if (!m_app)
        return {};
    return sidebarContent(m_app->sessionList()->sessions(), m_app->activeMattersByRecency(), m_app->hasMatters());
}

QVariantList SidebarController::groups() const
{
    const SidebarContent current = content();
    QVariantList values;
    values.reserve(current.groups.size());
    for (const SidebarGroup &group : current.groups)
        values.append(groupValue(group));
    return values;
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

QVariantMap SidebarController::matterExpansions() const
{
    QVariantMap map;
    for (auto it = m_matterExpansions.cbegin(); it != m_matterExpansions.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

void SidebarController::setExpanded(const QString &matterID, bool expanded)
{
    const auto found = m_matterExpansions.constFind(matterID);
    if (found != m_matterExpansions.cend() && *found == expanded)
        return;
    m_matterExpansions.insert(matterID, expanded);
    if (m_app)
        updateRows();
    Q_EMIT matterExpansionsChanged();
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

bool SidebarController::isSessionSelected(int destination, const QVariant &openSessionID, const QString &id)
{
    return destination == AppDestination::Chat && openSessionID.isValid() && !openSessionID.isNull() &&
           openSessionID.toString() == id;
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
