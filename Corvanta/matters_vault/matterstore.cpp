/*
 * Keeps the list of matters and carries out changes to it, and to which matter a conversation is
 * filed under, through calls to the service. Renames and filings show at once and are settled by a
 * ticket when the reply comes; create, delete and merge change the list after the service has
 * answered. Filing is written to the session list store, which holds the conversations, while
 * titles are edited in the model here. A reply that is no longer `current` ends its task before it
 * changes anything. Failures are told through the last error.
 */
#include "matterstore.h"

#include "apiclient.h"
#include "apierror.h"
#include "devauth.h"
#include "endpoints.h"
#include "eventtransformer.h"
#include "jsonvalues.h"
#include "optionalvariant.h"
#include "outcome.h"
#include "sessionliststore.h"
#include "userdata.h"

#include <QPointer>
#include <QTimer>

namespace {

using MattersList = MattersListResponseOf<Matter>;
using MatterCreated = MatterCreateResponseOf<Matter>;

// The conversation with `id`, or null.
const ChatSession *findSession(const SessionListStore *sessions, const QString &id)
{
    // The pointer leads into the session store's own list, so it is to be used before that list
    // changes and not kept across a co_await.
    if (!sessions)
        return nullptr;
    for (const ChatSession &session : sessions->sessions())
        if (session.id == id)
            return &session;
    return nullptr;
}

// A matter's title within MatterStore::kTitleLimit: the service's replies and
// a pasted name have no limit.
QString cappedMatterTitle(const QString &title)
{
    return leadingGraphemes(title, MatterStore::kTitleLimit);
}
Matter capped(Matter matter)
{
    matter.title = cappedMatterTitle(matter.title);
    return matter;
}

// The model also holds matters that are not active; columnMatters() does the filtering, so a view
// bound straight to these roles meets both kinds.
QList<KeyedListModel<Matter>::Role> matterRoles()
{
    return {
        {"matter", [](const Matter &m) { return QVariant::fromValue(m); }},
        {"matterId", [](const Matter &m) { return QVariant(m.id); }},
        {"title", [](const Matter &m) { return QVariant(m.title); }},
        {"status", [](const Matter &m) { return QVariant(m.status); }},
    };
}

}  // namespace

MatterStore::MatterStore(APIClient *api, EventTransformer *transformer, SessionListStore *sessions, QObject *parent)
    : QObject(parent), m_api(api), m_sessions(sessions), m_matters("matters", matterRoles(), this)
{
    UserData::enroll(this);
    m_matters.onChange = [this] { Q_EMIT mattersChanged(); };
    if (transformer) {
        // The callback holds a weak pointer instead of `this`, so an event that arrives after the
        // store is destroyed does nothing.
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

void MatterStore::forgetUser()
{
    setMatters({});
    setLastError(std::nullopt);
}

// Replaces the whole list. The new generation number and the cleared title tickets keep a rename
// still waiting for its reply from writing over a title that came with this list.
void MatterStore::setMatters(QList<Matter> matters)
{
    for (Matter &matter : matters)
        matter = capped(std::move(matter));
    ++m_listGeneration;
    m_titles.clear();
    m_matters.sync(std::move(matters));
}

void MatterStore::setIsLoading(bool value)
{
    if (m_isLoading == value)
        return;
    m_isLoading = value;
    Q_EMIT isLoadingChanged();
}

// An equal text is not signalled again: the same failure twice in a row emits once, unless the
// error was cleared in between, as load() does when it starts.
void MatterStore::setLastError(const std::optional<QString> &text)
{
    if (m_lastError == text)
        return;
    m_lastError = text;
    Q_EMIT lastErrorChanged();
}

// A column order function, when set, decides alone which matters appear and in what order, and
// gets the inactive ones too. Without it, the active matters keep their list order.
QList<Matter> MatterStore::columnMatters() const
{
    // A named empty list, so that the reference below has something to bind to when there is no
    // session store.
    const QList<ChatSession> none;
    const QList<ChatSession> &sessions = m_sessions ? m_sessions->sessions() : none;
    if (m_columnOrder)
        return m_columnOrder(sessions, m_matters.values());
    QList<Matter> active;
    for (const Matter &matter : m_matters.values())
        if (isActive(matter))
            active.append(matter);
    return active;
}

void MatterStore::refile(const QString &from, const std::optional<QString> &to)
{
    if (!m_sessions)
        return;
    // The ids are gathered first because setMatter() changes the list this loop walks.
    // Conversations filed under no matter hold an empty optional, which equals no id, so they are
    // left alone.
    QStringList filed;
    for (const ChatSession &session : m_sessions->sessions())
        if (session.matterId == from)
            filed.append(session.id);
    for (const QString &id : filed)
        m_sessions->setMatter(id, to);
}

// A failed load keeps the matters already listed and sets the error. With the development sign-in
// bypass nothing is requested and the list stays as it is.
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
        const Matter made = capped(reply->matter);
        // replace() returning false means the id is not listed yet; the new matter then goes to
        // the top.
        if (!m_matters.replace(made))
            m_matters.insert(0, made);
        co_return true;
    }
    if (done.errorKind == APIError::Kind::Decoding) {
        // The service did create it; the list tells what it made.
        co_await load();
        // True even if the reload failed, because the matter exists on the service; load() has
        // then set the error itself.
        co_return true;
    }
    setLastError(done.failure);
    co_return false;
}

// The strings are taken by value because the task goes on after the caller has returned. Blank
// drafts, unknown ids and unchanged titles end it without a request.
QCoro::Task<> MatterStore::rename(QString id, QString title)
{
    // Trimmed before it is capped, so that leading blanks don't use up the limit.
    const QString trimmed = cappedMatterTitle(title.trimmed());
    if (trimmed.isEmpty())
        co_return;
    const qsizetype at = m_matters.indexOf(id);
    if (at < 0)
        co_return;
    const QString old = m_matters.at(at).title;
    if (old == trimmed)
        co_return;
    const quint64 ticket = m_titles.begin(id, old);
    m_matters.edit(at, [&](Matter &matter) { matter.title = trimmed; });

    // Noted before the wait to detect a new list: if it is 4 here and a reload makes it 5, the
    // reply's title is not written.
    const quint64 generation = m_listGeneration;
    MatterRenamePatch patch{.title = trimmed};  // named: GCC 12 and braced temporaries in co_await
    const auto done = co_await outcomeOf(*m_api, this, Endpoints::renameMatter(*m_api, id, std::move(patch)));
    if (!done.current)
        co_return;
    // A reload since then says what holds now. The title is back before the
    // error is told, so whatever reacts to the error meets the card restored.
    const std::optional<QString> show = m_titles.end(id, ticket, trimmed, done.ok);
    // The row is looked up again because it may have shifted during the wait: a matter created
    // meanwhile goes in at row 0, so row 2 is now row 3.
    if (show && generation == m_listGeneration)
        m_matters.edit(m_matters.indexOf(id), [&](Matter &matter) { matter.title = *show; });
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
    // Removed after the refiling, so its conversations no longer name this matter when it leaves
    // the list.
    m_matters.removeKey(id);
}

QCoro::Task<> MatterStore::merge(QString source, QString into)
{
    // Without this check, a merge of a matter into itself that the service accepted would end by
    // removing that matter from the list.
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
    m_matters.removeKey(source);
}

// Shows the move before the service has answered. The matter the conversation is leaving is read
// before setMatter() overwrites it, and goes with the ticket for filed() to settle.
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
    // The outer optional is empty when there is nothing to show; the inner one is empty for
    // Unassigned.
    const std::optional<std::optional<QString>> show = m_filings.end(sessionId, ticket, to, ok);
    const ChatSession *now = findSession(m_sessions, sessionId);
    // A refused move goes back only while the card still sits where it put it.
    if (show && now && (ok || now->matterId == to))
        m_sessions->setMatter(sessionId, *show);
}

// A card dragged from A to B shows in B at once. If the service refuses and the user has since
// moved it to C, filed() leaves it in C. A conversation that isn't in the session list is still
// sent to the service.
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
    // Stricter than assign(): the conversation must be listed and still be filed under
    // `fromMatter`, so a late request cannot take it out of a matter it has moved to since.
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
