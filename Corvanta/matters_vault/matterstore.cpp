#include "matterstore.h"

#include "apiclient.h"
#include "apierror.h"
#include "devauth.h"
#include "endpoints.h"
#include "eventtransformer.h"
#include "optionalvariant.h"
#include "outcome.h"
#include "sessionliststore.h"
#include "uniqueids.h"
#include "valuelistmodel.h"

#include <QPointer>
#include <QTimer>

namespace {

using MattersList = MattersListResponseOf<Matter>;
using MatterCreated = MatterCreateResponseOf<Matter>;

// The conversation with `id`, or null.
const ChatSession *findSession(const SessionListStore *sessions, const QString &id)
{
    if (!sessions)
        return nullptr;
    for (const ChatSession &session : sessions->sessions())
        if (session.id == id)
            return &session;
    return nullptr;
}

}  // namespace

MatterStore::MatterStore(APIClient *api, EventTransformer *transformer, SessionListStore *sessions, QObject *parent)
    : QObject(parent), m_api(api), m_sessions(sessions)
{
    if (transformer) {
        const QPointer<MatterStore> weak(this);
        m_subscription = transformer->subscribe([weak](const TransformedEvent &event) {
            if (weak)
                weak->onTransformedEvent(event);
        });
    }
}

void MatterStore::onTransformedEvent(const TransformedEvent &event)
{
    if (!std::holds_alternative<varo::MattersShouldRefresh>(event.kind))
        return;
    // Each event its own load, started after the handler has returned; the
    // timer's context drops it when the store is gone by then.
    QTimer::singleShot(0, this, [this] { load(); });
}

void MatterStore::setMatters(QList<Matter> matters)
{
    ++m_listGeneration;
    m_titles.clear();
    dropRepeatedIds(
        matters, [](const Matter &m) { return m.id; }, "matters");
    replaceMatters(std::move(matters));
}

void MatterStore::replaceMatters(QList<Matter> matters)
{
    if (matters == m_matters)
        return;
    m_matters = std::move(matters);
    Q_EMIT mattersChanged();
}

void MatterStore::setIsLoading(bool value)
{
    if (m_isLoading == value)
        return;
    m_isLoading = value;
    Q_EMIT isLoadingChanged();
}

void MatterStore::setLastError(const std::optional<QString> &text)
{
    if (m_lastError == text)
        return;
    m_lastError = text;
    Q_EMIT lastErrorChanged();
}

QVariantList MatterStore::mattersValue() const
{
    return toVariantList(m_matters);
}

qsizetype MatterStore::indexOf(const QString &id) const
{
    for (qsizetype i = 0; i < m_matters.size(); ++i)
        if (m_matters[i].id == id)
            return i;
    return -1;
}

QList<Matter> MatterStore::columnMatters() const
{
    const QList<ChatSession> none;
    const QList<ChatSession> &sessions = m_sessions ? m_sessions->sessions() : none;
    if (m_columnOrder)
        return m_columnOrder(sessions, m_matters);
    QList<Matter> active;
    for (const Matter &matter : m_matters)
        if (isActive(matter))
            active.append(matter);
    return active;
}

void MatterStore::refile(const QString &from, const std::optional<QString> &to)
{
    if (!m_sessions)
        return;
    QStringList filed;
    for (const ChatSession &session : m_sessions->sessions())
        if (session.matterId == from)
            filed.append(session.id);
    for (const QString &id : filed)
        m_sessions->setMatter(id, to);
}

QCoro::Task<> MatterStore::load()
{
    if (isDevAuthBypassEnabled())
        co_return;
    setIsLoading(true);
    setLastError(std::nullopt);
    auto done = co_await outcomeOf(*m_api, this, Endpoints::listMatters<MattersList>(*m_api));
    if (!done.current)
        co_return;
    if (done.reply)
        setMatters(std::move(done.reply->matters));
    else
        setLastError(done.failure);
    setIsLoading(false);
}

QCoro::Task<bool> MatterStore::create(QString title, std::optional<QString> practiceArea,
                                      std::optional<QString> clientName)
{
    MatterCreateRequest body{.title = title, .practiceArea = practiceArea, .clientName = clientName};
    const auto done = co_await outcomeOf(*m_api, this, Endpoints::createMatter<MatterCreated>(*m_api, std::move(body)));
    if (!done.current)
        co_return false;
    const std::optional<MatterCreated> &reply = done.reply;
    if (reply) {
        // Never a second entry for one id: a matter already listed (a reload got
        // there first) takes the reply's values in its place.
        const qsizetype at = indexOf(reply->matter.id);
        if (at >= 0) {
            if (m_matters[at] != reply->matter) {
                m_matters[at] = reply->matter;
                Q_EMIT mattersChanged();
            }
        } else {
            m_matters.prepend(reply->matter);
            Q_EMIT mattersChanged();
        }
        co_return true;
    }
    if (done.errorKind == APIError::Kind::Decoding) {
        // The service did create it; the list tells what it made.
        co_await load();
        co_return true;
    }
    setLastError(done.failure);
    co_return false;
}

QCoro::Task<> MatterStore::rename(QString id, QString title)
{
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty())
        co_return;
    const qsizetype at = indexOf(id);
    if (at < 0)
        co_return;
    const QString old = m_matters[at].title;
    if (old == trimmed)
        co_return;
    const quint64 ticket = m_titles.begin(id, old);
    m_matters[at].title = trimmed;
    Q_EMIT mattersChanged();

    const quint64 generation = m_listGeneration;
    MatterRenamePatch patch{.title = trimmed};  // named: GCC 12 and braced temporaries in co_await
    const auto done = co_await outcomeOf(*m_api, this, Endpoints::renameMatter(*m_api, id, std::move(patch)));
    if (!done.current)
        co_return;
    // A reload since then says what holds now. The title is back before the
    // error is told, so whatever reacts to the error meets the card restored.
    const std::optional<QString> show = m_titles.end(id, ticket, trimmed, done.ok);
    const qsizetype now = indexOf(id);
    if (show && now >= 0 && generation == m_listGeneration && m_matters[now].title != *show) {
        m_matters[now].title = *show;
        Q_EMIT mattersChanged();
    }
    if (!done.ok)
        setLastError(done.failure);
}

QCoro::Task<> MatterStore::deleteMatter(QString id)
{
    const auto done = co_await outcomeOf(*m_api, this, Endpoints::deleteMatter(*m_api, id));
    if (!done.current)
        co_return;
    if (!done.ok) {
        setLastError(done.failure);
        co_return;
    }
    // The service files the matter's conversations under no matter: show that now.
    refile(id, std::nullopt);
    if (m_matters.removeIf([&id](const Matter &matter) { return matter.id == id; }) > 0)
        Q_EMIT mattersChanged();
}

QCoro::Task<> MatterStore::merge(QString source, QString into)
{
    if (source == into)
        co_return;
    MatterMergeRequest body{.sourceMatterId = source};
    const auto done = co_await outcomeOf(*m_api, this, Endpoints::mergeMatter(*m_api, into, std::move(body)));
    if (!done.current)
        co_return;
    if (!done.ok) {
        setLastError(done.failure);
        co_return;
    }
    // The source's conversations now belong to the target.
    refile(source, into);
    if (m_matters.removeIf([&source](const Matter &matter) { return matter.id == source; }) > 0)
        Q_EMIT mattersChanged();
}

quint64 MatterStore::fileLocally(const QString &sessionId, const std::optional<QString> &to)
{
    const ChatSession *session = findSession(m_sessions, sessionId);
    const quint64 ticket = m_filings.begin(sessionId, session ? session->matterId : std::nullopt);
    if (m_sessions)
        m_sessions->setMatter(sessionId, to);
    return ticket;
}

void MatterStore::filed(const QString &sessionId, quint64 ticket, const std::optional<QString> &to, bool ok)
{
    const std::optional<std::optional<QString>> show = m_filings.end(sessionId, ticket, to, ok);
    const ChatSession *now = findSession(m_sessions, sessionId);
    // A refused move goes back only while the card still sits where it put it.
    if (show && now && (ok || now->matterId == to))
        m_sessions->setMatter(sessionId, *show);
}

QCoro::Task<> MatterStore::assign(QString sessionId, QString toMatter)
{
    const ChatSession *session = findSession(m_sessions, sessionId);
    if (session && session->matterId == toMatter)
        co_return;
    if (isDevAuthBypassEnabled()) {
        if (m_sessions)
            m_sessions->setMatter(sessionId, toMatter);
        co_return;
    }
    const quint64 ticket = fileLocally(sessionId, toMatter);

    MatterAssignRequest body{.sessionIds = {sessionId}};
    const auto done = co_await outcomeOf(*m_api, this, Endpoints::assignToMatter(*m_api, toMatter, std::move(body)));
    if (!done.current)
        co_return;
    // Back in its column first, then the error.
    filed(sessionId, ticket, toMatter, done.ok);
    if (!done.ok)
        setLastError(done.failure);
}

QCoro::Task<> MatterStore::unassign(QString sessionId, QString fromMatter)
{
    const ChatSession *session = findSession(m_sessions, sessionId);
    if (!session || !session->matterId || *session->matterId != fromMatter)
        co_return;
    if (isDevAuthBypassEnabled()) {
        m_sessions->setMatter(sessionId, std::nullopt);
        co_return;
    }
    const quint64 ticket = fileLocally(sessionId, std::nullopt);

    const auto done = co_await outcomeOf(*m_api, this, Endpoints::unassignFromMatter(*m_api, fromMatter, sessionId));
    if (!done.current)
        co_return;
    // Back in its column first, then the error.
    filed(sessionId, ticket, std::nullopt, done.ok);
    if (!done.ok)
        setLastError(done.failure);
}
