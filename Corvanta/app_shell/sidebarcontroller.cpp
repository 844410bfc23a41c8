#include "sidebarcontroller.h"

#include "appstate.h"
#include "shelltext.h"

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
    connect(app, &AppState::activeMattersByRecencyChanged, this, &SidebarController::rebuild);
    connect(app, &AppState::mattersChanged, this, &SidebarController::rebuild);
    connect(app->sessionList(), &SessionListStore::sessionsChanged, this, &SidebarController::rebuild);
    connect(app->activeChat(), &ActiveChatStore::sessionIDChanged, this, &SidebarController::openSessionIDChanged);
    rebuild();
    Q_EMIT openSessionIDChanged();
}

void SidebarController::rebuild()
{
    if (!m_app)
        return;
    SidebarContent content =
        sidebarContent(m_app->sessionList()->sessions(), m_app->activeMattersByRecency(), m_app->hasMatters());
    if (content == m_content)
        return;
    m_content = std::move(content);
    updateRows();
    Q_EMIT contentChanged();
}

void SidebarController::updateRows()
{
    m_rows.setRows(sidebarRows(m_content, [this](const QString &key, bool matter) {
        return matter ? isExpanded(key) : m_unfiledExpanded;
    }));
}

QVariantList SidebarController::groups() const
{
    QVariantList values;
    values.reserve(m_content.groups.size());
    for (const SidebarGroup &group : m_content.groups)
        values.append(groupValue(group));
    return values;
}

void SidebarController::setUnfiledExpanded(bool expanded)
{
    if (m_unfiledExpanded == expanded)
        return;
    m_unfiledExpanded = expanded;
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
    updateRows();
    Q_EMIT matterExpansionsChanged();
}

QVariant SidebarController::openSessionID() const
{
    if (!m_app || !m_app->activeChat()->sessionID())
        return {};
    return *m_app->activeChat()->sessionID();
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

QString SidebarController::deleteTitle() const
{
    return ShellText::deleteTitle(m_pendingDelete ? std::optional<QString>(m_pendingDelete->title) : std::nullopt);
}

QString SidebarController::deleteMessage() const
{
    return ShellText::kDeleteChatMessage;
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
