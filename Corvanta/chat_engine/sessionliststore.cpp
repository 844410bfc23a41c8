#include "sessionliststore.h"

#include "apiclient.h"
#include "devauth.h"
#include "endpoints.h"
#include "optionalvariant.h"
#include "outcome.h"
#include "uniqueids.h"
#include "userdata.h"

#include <QPointer>
#include <QTimeZone>

#include <algorithm>
#include <utility>

namespace {

QVariant optionalText(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant();
}

QList<KeyedListModel<ChatSession>::Role> sessionRoles()
{
    using S = ChatSession;
    return {
        {"session", [](const S &s) { return QVariant::fromValue(s); }},
        {"sessionId", [](const S &s) { return QVariant(s.id); }},
        {"title", [](const S &s) { return QVariant(s.title); }},
        {"matterId", [](const S &s) { return optionalText(s.matterId); }},
        {"matterTitle", [](const S &s) { return optionalText(s.matterTitle); }},
        {"createdAt", [](const S &s) { return QVariant(s.createdAt); }},
        {"lastMessageAt", [](const S &s) { return s.lastMessageAt ? QVariant(*s.lastMessageAt) : QVariant(); }},
        {"agentType", [](const S &s) { return optionalText(s.agentType); }},
        {"messageCount", [](const S &s) { return s.messageCount ? QVariant(*s.messageCount) : QVariant(); }},
    };
}

}  // namespace

SessionListStore::SessionListStore(APIClient *api, QObject *parent)
    : QObject(parent), m_api(api), m_sessions("conversation", sessionRoles(), this)
{
    UserData::enroll(this);
    m_sessions.onChange = [this] { Q_EMIT sessionsChanged(); };
    m_sessions.onAboutToChange = [this] { Q_EMIT sessionsAboutToChange(); };
}

void SessionListStore::forgetUser()
{
    setSessions({});
    setListState(false, QString());
    setLastError(std::nullopt);
}

void SessionListStore::setSessions(QList<ChatSession> sessions)
{
    // A refresh usually brings the same list with one conversation renamed,
    // added or removed: that one row changes, with its own row signal.
    m_sessions.sync(std::move(sessions));
    setListState(true, QString());
}

void SessionListStore::setListState(bool listed, const QString &loadFailure)
{
    if (m_list.set(listed, loadFailure))
        Q_EMIT listStateChanged();
}

void SessionListStore::setIsLoading(bool value)
{
    if (m_isLoading == value)
        return;
    m_isLoading = value;
    Q_EMIT isLoadingChanged();
}

void SessionListStore::setLastError(const std::optional<QString> &text)
{
    m_errorIsLoads = false;
    if (m_lastError == text)
        return;
    m_lastError = text;
    Q_EMIT lastErrorChanged();
}

QDateTime SessionListStore::distantPast()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

QList<ChatSession> SessionListStore::sessionsFromBoard(const BoardResponse &board)
{
    QList<ChatSession> out;
    const auto make = [](const BoardResponse::BoardSession &s, const std::optional<QString> &matterId,
                         const std::optional<QString> &matterTitle) {
        return ChatSession{
            .id = s.sessionId,
            .title = cappedTitle(s.title.value_or(QStringLiteral("Untitled"))),
            .matterId = matterId,
            .matterTitle = matterTitle ? std::optional(cappedTitle(*matterTitle)) : std::nullopt,
            .createdAt = s.lastMessageAt.value_or(distantPast()),
            .lastMessageAt = s.lastMessageAt,
            .agentType = QStringLiteral("varo"),
            .messageCount = s.messageCount,
        };
    };
    for (const BoardResponse::BoardMatter &matter : board.matters)
        for (const BoardResponse::BoardSession &session : matter.sessions)
            out.append(make(session, matter.id, matter.title));
    for (const BoardResponse::BoardSession &session : board.unassigned.sessions)
        out.append(make(session, std::nullopt, std::nullopt));
    dropRepeatedIds(
        out, [](const ChatSession &session) -> const QString & { return session.id; }, "conversation");
    return out;
}

QCoro::Task<> SessionListStore::refresh()
{
    if (isDevAuthBypassEnabled())
        co_return;
    setIsLoading(true);
    const QPointer<SessionListStore> self(this);
    const quint64 load = ++m_loads;
    const auto done = co_await outcomeOf(*m_api, this, Endpoints::mattersBoard(*m_api));
    if (!done.current) {
        // Signed out meanwhile: the list belongs to nobody now.
        if (self && load == m_loads)
            setIsLoading(false);
        co_return;
    }
    if (done.reply) {
        setSessions(sessionsFromBoard(*done.reply));
        // A load's error is answered by this load: the banner goes. A failed
        // delete's stays, since loading the list does not undo it.
        if (m_errorIsLoads)
            setLastError(std::nullopt);
    } else {
        setLastError(done.failure);
        m_errorIsLoads = true;
        setListState(m_list.listed, done.failure.isEmpty() ? tr("Couldn't load your conversations.") : done.failure);
    }
    setIsLoading(false);
}

bool SessionListStore::holds(const QString &sessionID) const
{
    const QList<ChatSession> &list = m_sessions.values();
    return std::any_of(list.cbegin(), list.cend(), [&](const ChatSession &s) { return s.id == sessionID; });
}

bool SessionListStore::acknowledge(const QString &sessionID)
{
    if (sessionID.isEmpty() || holds(sessionID) || isDevAuthBypassEnabled())
        return false;
    refresh();
    return true;
}

QCoro::Task<bool> SessionListStore::deleteSession(QString sessionID)
{
    std::optional<ChatSession> removed;
    qsizetype removedAt = -1;
    const QList<ChatSession> &list = m_sessions.values();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].id == sessionID) {
            removed = list[i];
            removedAt = i;
            m_sessions.removeAt(i);
            break;
        }
    }
    if (isDevAuthBypassEnabled())
        co_return true;

    const auto done = co_await outcomeOf(*m_api, this, Endpoints::deleteConversation(*m_api, sessionID));
    if (done.ok)
        co_return true;
    if (!done.current)
        co_return false;  // signed out meanwhile: nothing goes back
    // Put it back unless a refresh brought it back meanwhile, at its old place or
    // at the end when the list has become shorter since.
    if (removed) {
        const QList<ChatSession> &now = m_sessions.values();
        const bool back =
            std::any_of(now.cbegin(), now.cend(), [&](const ChatSession &s) { return s.id == sessionID; });
        if (!back)
            m_sessions.insert(std::min(removedAt, m_sessions.size()), *removed);
    }
    setLastError(done.failure);
    co_return false;
}

void SessionListStore::setMatter(const QString &sessionID, const std::optional<QString> &matterID)
{
    const QList<ChatSession> &list = m_sessions.values();
    const auto found =
        std::find_if(list.cbegin(), list.cend(), [&](const ChatSession &s) { return s.id == sessionID; });
    if (found == list.cend())
        return;
    const qsizetype at = found - list.cbegin();
    const bool refiled = found->matterId != matterID;
    m_sessions.edit(at, [&](ChatSession &s) { s.matterId = matterID; });
    if (!refiled)
        return;

    // Its place in the group: before the first conversation there that is
    // older (one without a message counts as the oldest; among equals the list's
    // own order holds), else after the group's last one. A group with no other
    // conversation leaves it in place.
    const auto newer = [](const std::optional<QDateTime> &a, const std::optional<QDateTime> &b) {
        return a && (!b || *a > *b);
    };
    const ChatSession &moved = list[at];
    qsizetype to = -1;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i == at || list[i].matterId != matterID)
            continue;
        const bool older = newer(moved.lastMessageAt, list[i].lastMessageAt);
        const bool asOld = !older && !newer(list[i].lastMessageAt, moved.lastMessageAt);
        if (older || (asOld && i > at)) {
            to = i < at ? i : i - 1;
            break;
        }
        to = i < at ? i + 1 : i;
    }
    if (to >= 0)
        m_sessions.move(at, to);
}

QList<ChatSession> SessionListStore::unfiledSessions() const
{
    QList<ChatSession> out;
    for (const ChatSession &session : m_sessions.values())
        if (!session.matterId)
            out.append(session);
    return out;
}

QVariantList SessionListStore::unfiledSessionsValue() const
{
    return toVariantList(unfiledSessions());
}
