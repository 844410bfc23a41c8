/*
 * Sorts the store's conversations into card lists, one per matter column plus one for the
 * unassigned, and keeps them in step with the conversation list. The board listens to the store
 * and to the session model: row signals edit just the cards concerned, while a reset, a layout
 * change or a repeated id sorts everything anew through syncAll. Two records make the small edits
 * possible: m_rowIds mirrors the list's ids row by row, and m_filedUnder holds the matter each
 * conversation was last sorted under, empty for unassigned. Both must change together with the
 * cards, since later signals are read against them. User actions go to the store, and the board
 * follows through the signals that come back.
 */
#include "mattersboard.h"

#include "kit.h"
#include "relativeclock.h"
#include "sessionliststore.h"
#include "uniqueids.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------
// SessionCardsModel

SessionCardsModel::SessionCardsModel(QObject *parent) : KeyedListModel("board card", {}, parent)
{
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(this, signal, this, &SessionCardsModel::countChanged);
    // The cards' times follow the clock the sidebar's follow.
    connect(RelativeClock::instance(), &RelativeClock::nowChanged, this, [this] {
        // With no cards the last index would be row -1, so nothing is sent. The role list limits
        // the refresh to the time texts.
        if (!isEmpty())
            Q_EMIT dataChanged(index(0), index(int(size()) - 1), {TimeTextRole});
    });
}

QVariant SessionCardsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= size())
        return {};
    const ChatSession &session = at(index.row());
    switch (role) {
        case SessionIdRole:
            return session.id;
        case TitleRole:
            return session.title;
        case MatterIdRole:
            // An unassigned conversation answers with an empty string, the same key the board uses
            // for its unassigned list.
            return session.matterId.value_or(QString());
        case TimeTextRole:
            return session.lastMessageAt ? RelativeClock::instance()->text(session.lastMessageAt) : QString();
        default:
            return {};
    }
}

QHash<int, QByteArray> SessionCardsModel::roleNames() const
{
    return {{SessionIdRole, "sessionId"}, {TitleRole, "title"}, {MatterIdRole, "matterId"}, {TimeTextRole, "timeText"}};
}

// ---------------------------------------------------------------------------
// MatterColumnsModel

QVariant MatterColumnsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= size())
        return {};
    const Matter &matter = at(index.row());
    switch (role) {
        case MatterIdRole:
            return matter.id;
        case TitleRole:
            return matter.title;
        case CardsRole:
            return QVariant::fromValue(cardsOf(matter.id));
        default:
            return {};
    }
}

QHash<int, QByteArray> MatterColumnsModel::roleNames() const
{
    return {{MatterIdRole, "matterId"}, {TitleRole, "title"}, {CardsRole, "cards"}};
}

// Returns the ids of the columns that are new. Their card models are still empty, and the caller
// has to fill them; the columns that stay keep their models and cards.
QStringList MatterColumnsModel::setMatters(const QList<Matter> &matters)
{
    QStringList added;
    for (const Matter &matter : matters) {
        if (m_cards.contains(matter.id))
            continue;
        // The models are made before sync() inserts the rows, because a view may ask for CardsRole
        // as soon as a row appears.
        m_cards.insert(matter.id, new SessionCardsModel(this));
        added.append(matter.id);
    }
    sync(matters);
    // The cards of a column that left go with its delegate.
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        // Checked against the rows after sync(), so a model goes only when its column is gone.
        // deleteLater leaves the pointer usable for delegates still being torn down in this turn
        // of the event loop.
        if (indexOf(it.key()) >= 0) {
            ++it;
            continue;
        }
        (*it)->deleteLater();
        // erase() returns the next entry, which is why this branch does not advance the iterator
        // itself.
        it = m_cards.erase(it);
    }
    return added;
}

// ---------------------------------------------------------------------------
// The rules

std::optional<QString> MattersBoard::firstString(const QStringList &strings)
{
    if (strings.isEmpty())
        return std::nullopt;
    return strings.first();
}

// Reads the first dropped string as a conversation id and pairs it with the matter it leaves. The
// result is empty when nothing was dropped, when the id is not in the list, or when the
// conversation is already unassigned.
std::optional<std::pair<QString, QString>> MattersBoard::unassignDrop(const QList<ChatSession> &sessions,
                                                                      const QStringList &strings)
{
    const std::optional<QString> id = firstString(strings);
    if (!id)
        return std::nullopt;
    for (const ChatSession &session : sessions) {
        if (session.id != *id)
            continue;
        if (!session.matterId)
            return std::nullopt;
        return std::pair{session.id, *session.matterId};
    }
    return std::nullopt;
}

// Without a value in filedUnder every active matter is offered; with one, the matter the
// conversation is already under is left out.
QList<Matter> MattersBoard::assignableMatters(const QList<Matter> &matters, const std::optional<QString> &filedUnder)
{
    QList<Matter> out;
    for (const Matter &matter : matters)
        if (MatterStore::isActive(matter) && (!filedUnder || matter.id != *filedUnder))
            out.append(matter);
    return out;
}

QList<Matter> MattersBoard::mergeTargets(const QList<Matter> &matters, const QString &matterId)
{
    QList<Matter> out;
    for (const Matter &matter : matters)
        if (MatterStore::isActive(matter) && matter.id != matterId)
            out.append(matter);
    return out;
}

QString MattersBoard::deleteChatTitle(const QString &title)
{
    const QString shown = title.isEmpty() ? tr("Untitled chat") : title;
    return tr("Delete \"%1\"?").arg(shown);
}

QString MattersBoard::deleteMatterTitle(const QString &title)
{
    return tr("Delete \"%1\"?").arg(title);
}

// Gives a signed speed: negative towards the start, positive towards the end, 0 between the zones.
// With a zone of 20, a pointer 5 from the start has depth (20 - 5) / 20 = 0.75 and scrolls at
// 0.5625 of kEdgeMaxSpeed. A pointer beyond an edge is clamped to full speed.
qreal MattersBoard::edgeScrollSpeed(qreal position, qreal width)
{
    // Written as a negation so that a width that is not a number is refused along with zero and
    // negative ones; the division by the zone below needs a positive width.
    if (!(width > 0) || !std::isfinite(position))
        return 0;
    // A quarter of the width at most, so that on a narrow board the two zones cannot meet and a
    // stretch without scrolling stays in the middle.
    const qreal zone = std::min(kEdgeZone, width / 4);
    // How deep into a zone the pointer is: 0 at its inner border, 1 at the edge.
    const auto depth = [zone](qreal fromEdge) { return std::clamp((zone - fromEdge) / zone, qreal(0), qreal(1)); };
    const qreal toStart = depth(position);
    const qreal toEnd = depth(width - position);
    // Squared: a slow, controllable start, quick at the very edge.
    if (toStart > 0)
        return -kEdgeMaxSpeed * toStart * toStart;
    if (toEnd > 0)
        return kEdgeMaxSpeed * toEnd * toEnd;
    return 0;
}

QString MattersBoard::mergeTitle(const QString &title)
{
    return tr("Merge \"%1\" into\u2026").arg(title);
}

bool MattersBoard::opensCreateSheet()
{
    return qEnvironmentVariableIsSet("CORVANTA_OPEN_SHEET") &&
           qEnvironmentVariable("CORVANTA_OPEN_SHEET") == QLatin1String("create_matter");
}

// ---------------------------------------------------------------------------
// The board

MattersBoard::MattersBoard(QObject *parent) : QObject(parent), m_columns(this), m_unassigned(this) {}

// Moves the board to another store, or to none. The old connections go first, so that signals of
// the former store cannot edit cards sorted from the new one.
void MattersBoard::setStore(MatterStore *store)
{
    if (m_store == store)
        return;
    // The connections are kept as handles because several end in lambdas, which cannot be
    // disconnected by naming a slot.
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_store = store;
    if (store) {
        m_connections.append(connect(store, &MatterStore::mattersChanged, this, &MattersBoard::syncColumns));
        m_connections.append(connect(store, &MatterStore::lastErrorChanged, this, &MattersBoard::lastErrorChanged));
        if (SessionListStore *sessions = store->sessionList()) {
            const QAbstractItemModel *model = sessions->sessionModel();
            m_connections.append(connect(sessions, &SessionListStore::listStateChanged, this,
                                         &MattersBoard::unassignedEmptyTextChanged));
            m_connections.append(
                connect(sessions, &SessionListStore::sessionsChanged, this, &MattersBoard::unassignedEmptyTextChanged));
            m_connections.append(
                connect(model, &QAbstractItemModel::rowsInserted, this,
                        [this](const QModelIndex &, int first, int last) { sessionsInserted(first, last); }));
            // The cards are taken out before the removal, while the list can still tell which ids
            // stand in those rows.
            m_connections.append(
                connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                        [this](const QModelIndex &, int first, int last) { sessionsAboutToBeRemoved(first, last); }));
            // With repeated ids the handler above did nothing, and a removed first row may uncover
            // a later one with the same id, so everything is sorted again. Otherwise the cards are
            // already right and just the columns are asked for anew.
            m_connections.append(connect(model, &QAbstractItemModel::rowsRemoved, this, [this] {
                if (m_repeatedSessions > 0)
                    syncAll();
                else
                    syncColumns();
            }));
            m_connections.append(connect(
                model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &from, const QModelIndex &to) { sessionsEdited(from.row(), to.row()); }));
            m_connections.append(connect(model, &QAbstractItemModel::modelReset, this, &MattersBoard::syncAll));
            m_connections.append(connect(model, &QAbstractItemModel::rowsMoved, this,
                                         [this](const QModelIndex &, int first, int last, const QModelIndex &,
                                                int destination) { sessionsMoved(first, last, destination); }));
            m_connections.append(connect(model, &QAbstractItemModel::layoutChanged, this, &MattersBoard::syncAll));
        }
    }
    Q_EMIT storeChanged();
    Q_EMIT lastErrorChanged();
    Q_EMIT unassignedEmptyTextChanged();
    // Needed with no store as well: the list then reads as empty, which clears the cards and the
    // columns.
    syncAll();
}

QString MattersBoard::unassignedEmptyText() const
{
    const SessionListStore *sessions = m_store ? m_store->sessionList() : nullptr;
    if (!sessions)
        return tr("Nothing unassigned");
    // While the list is still waiting the text stays empty, so the board does not claim that
    // nothing is unassigned before it knows.
    switch (Kit::listBody(sessions->sessions().size(), sessions->isListed(), !sessions->loadFailure().isEmpty())) {
        case Kit::Waiting:
            return {};
        case Kit::Failed:
            return notLoadedText();
        case Kit::Rows:
        case Kit::Empty:
            break;
    }
    return tr("Nothing unassigned");
}

QString MattersBoard::matterEmptyText() const
{
    return conversationsFailure().isEmpty() ? tr("Drop conversations here") : notLoadedText();
}

// A load failure is reported only when Kit::listBody chooses the failed state, so a failure text
// alone is not enough to replace the usual empty text.
QString MattersBoard::conversationsFailure() const
{
    const SessionListStore *sessions = m_store ? m_store->sessionList() : nullptr;
    if (!sessions || Kit::listBody(sessions->sessions().size(), sessions->isListed(),
                                   !sessions->loadFailure().isEmpty()) != Kit::Failed)
        return {};
    return sessions->loadFailure();
}

void MattersBoard::retryConversations()
{
    if (SessionListStore *sessions = m_store ? m_store->sessionList() : nullptr)
        sessions->reload();
}

const QList<ChatSession> &MattersBoard::sessionList() const
{
    // A lasting empty list, so that a reference can be returned even when there is no store or no
    // conversation list.
    static const QList<ChatSession> none;
    const SessionListStore *sessions = m_store ? m_store->sessionList() : nullptr;
    return sessions ? sessions->sessions() : none;
}

// An empty key stands for the unassigned list. Callers check the result for null, as a matter may
// have no column here.
SessionCardsModel *MattersBoard::cardsFor(const QString &matterKey)
{
    return matterKey.isEmpty() ? &m_unassigned : m_columns.cardsOf(matterKey);
}

QStringList MattersBoard::placeColumns()
{
    return m_columns.setMatters(m_store ? m_store->columnMatters() : QList<Matter>());
}

// Brings the columns up to date and fills just the new ones. Columns that stay are left alone,
// because the row handlers keep their cards current.
void MattersBoard::syncColumns()
{
    const QStringList added = placeColumns();
    if (added.isEmpty())
        return;
    // A new column's cards: its conversations, in list order.
    QHash<QString, QList<ChatSession>> cards;
    // Each new column gets an entry first, so the lookup below passes over conversations of other
    // columns, and a column without conversations is still synced to an empty list.
    for (const QString &id : added)
        cards.insert(id, {});
    for (const ChatSession &session : sessionList()) {
        const QString key = session.matterId.value_or(QString());
        const auto found = cards.find(key);
        // The list can already hold a change whose row signal has not been handled yet. Such a
        // conversation is still recorded under its old key, so it is skipped here and its own
        // handler places it; otherwise it could have a card in two columns.
        if (found != cards.end() && m_filedUnder.value(session.id) == key)
            found->append(session);
    }
    for (auto it = cards.cbegin(); it != cards.cend(); ++it)
        m_columns.cardsOf(it.key())->sync(*it);
}

// Rebuilds both records and every card list from the conversation list. It relies on nothing
// recorded earlier, which makes it the fallback whenever a small edit cannot be trusted to fit.
void MattersBoard::syncAll()
{
    const QList<ChatSession> &list = sessionList();
    m_filedUnder.clear();
    m_filedUnder.reserve(list.size());
    m_rowIds.clear();
    m_rowIds.reserve(list.size());
    QHash<QString, QList<ChatSession>> filed;
    QList<ChatSession> unfiled;
    qsizetype repeated = 0;
    for (const ChatSession &session : list) {
        // Repeated rows are recorded too, since m_rowIds has to line up with the list row by row.
        m_rowIds.append(session.id);
        const qsizetype known = m_filedUnder.size();
        QString &filedUnder = m_filedUnder[session.id];
        // The lookup above adds an entry for an unknown id, so an unchanged size means the id was
        // seen before. For the ids a, b, a the third lookup leaves the size at 2: repeated becomes
        // 1 and the first a keeps its place.
        if (m_filedUnder.size() == known) {
            ++repeated;
            continue;
        }
        filedUnder = session.matterId.value_or(QString());
        (filedUnder.isEmpty() ? unfiled : filed[filedUnder]).append(session);
    }
    // Logged only when the count differs from the last sort, so that repeated full sorts do not
    // fill the log with the same message.
    if (repeated > 0 && repeated != m_repeatedSessions)
        logRepeatedIds(repeated, "board card");
    // While this is above zero the row handlers fall back to syncAll, as one row no longer stands
    // for one card.
    m_repeatedSessions = repeated;
    placeColumns();
    // Each conversation is on one column at most now.
    m_unassigned.syncUnique(std::move(unfiled));
    // take() gives an empty list for a matter without conversations, which clears that column's
    // old cards. Conversations filed under a matter without a column stay behind in the map and
    // get no card.
    for (const Matter &matter : m_columns.values())
        m_columns.cardsOf(matter.id)->syncUnique(filed.take(matter.id));
}

// Finds where a card belongs by walking up the list to the nearest row with the same key that
// already has a card, and answers the place after it. If the rows above hold cards 0 and 1 of this
// column, the answer is 2; with none above it is 0. Rows of the same key still without a card are
// passed over, so several rows can be placed one after another.
qsizetype MattersBoard::cardPlace(qsizetype row, const QString &key, const SessionCardsModel &cards) const
{
    const QList<ChatSession> &list = sessionList();
    for (qsizetype above = row - 1; above >= 0; --above) {
        if (list[above].matterId.value_or(QString()) != key)
            continue;
        const qsizetype card = cards.indexOf(list[above].id);
        if (card >= 0)
            return card + 1;
    }
    return 0;
}

// Records the row's key and adds its card. The conversation must not have a card any more, so an
// edited one is removed from its old column first. The key is recorded even without a column,
// which lets syncColumns pick the conversation up if that column appears later.
void MattersBoard::place(qsizetype row)
{
    const ChatSession &session = sessionList()[row];
    const QString key = session.matterId.value_or(QString());
    m_filedUnder.insert(session.id, key);
    if (SessionCardsModel *cards = cardsFor(key))  // none: filed under a matter the board shows no column for
        cards->insert(std::clamp(cardPlace(row, key, *cards), qsizetype(0), cards->size()), session);
}

void MattersBoard::sessionsInserted(int first, int last)
{
    const QList<ChatSession> &list = sessionList();
    bool reorder = false;
    // Rows are taken in ascending order, so each insertion into m_rowIds lands at its final index.
    // With repeated ids the loop is skipped and the full sort below does the work.
    for (int row = first; row <= last && m_repeatedSessions == 0; ++row) {
        if (m_filedUnder.contains(list[row].id)) {
            syncAll();  // an id twice: the first row wins, wherever it is
            return;
        }
        m_rowIds.insert(row, list[row].id);
        place(row);
        // Only a conversation filed under a matter makes the board ask for the columns again.
        reorder = reorder || list[row].matterId;
    }
    if (m_repeatedSessions > 0)
        syncAll();
    else if (reorder)
        syncColumns();
}

void MattersBoard::sessionsAboutToBeRemoved(int first, int last)
{
    if (m_repeatedSessions > 0)
        return;  // sorted anew once removed
    const QList<ChatSession> &list = sessionList();
    // Done for the whole range at once, so m_rowIds already matches the list as it will be after
    // the removal.
    m_rowIds.remove(first, last - first + 1);
    for (int row = first; row <= last; ++row) {
        const QString key = m_filedUnder.take(list[row].id);
        if (SessionCardsModel *cards = cardsFor(key))
            cards->removeKey(list[row].id);
    }
}

void MattersBoard::sessionsMoved(int first, int last, int destination)
{
    if (m_repeatedSessions > 0) {
        syncAll();
        return;
    }
    // The rows keep their columns; each moved card takes its place among its column's cards.
    const qsizetype count = last - first + 1;
    // Qt gives the destination as counted before the move, so a move down has to subtract the rows
    // that left. Rows 1 to 2 moved to destination 5 start at row 3 afterwards; row 3 moved to
    // destination 1 starts at row 1.
    const qsizetype to = destination > last ? destination - count : destination;
    const QStringList moved = m_rowIds.mid(first, count);
    m_rowIds.remove(first, count);
    for (qsizetype i = 0; i < count; ++i)
        m_rowIds.insert(to + i, moved[i]);
    const QList<ChatSession> &list = sessionList();
    for (qsizetype row = to; row < to + count; ++row) {
        // The reordered ids must agree with the list. If they do not, the list has changed in some
        // further way and the single moves would put cards in wrong places.
        if (row >= list.size() || list[row].id != m_rowIds[row]) {
            syncAll();
            return;
        }
        const QString key = m_filedUnder.value(list[row].id);
        SessionCardsModel *cards = cardsFor(key);
        const qsizetype card = cards ? cards->indexOf(list[row].id) : -1;
        if (card < 0)
            continue;
        const qsizetype at = cardPlace(row, key, *cards);
        // cardPlace counts while the card is still in its old place, so a target past it shrinks
        // by one. With cards x, y, z and x now behind y, card is 0 and at is 2, so x moves to 1.
        cards->move(card, at > card ? at - 1 : at);
    }
    syncColumns();
}

void MattersBoard::sessionsEdited(int first, int last)
{
    const QList<ChatSession> &list = sessionList();
    // Rows that now hold other conversations (a list sorted anew) sort every card anew.
    for (int row = first; row <= last; ++row) {
        // The whole range is checked before any card is touched, so the fallback does not start
        // from half an edit. The size test has to come before m_rowIds is read.
        if (m_repeatedSessions > 0 || row >= m_rowIds.size() || m_rowIds[row] != list[row].id) {
            syncAll();
            return;
        }
    }
    bool reorder = false;
    for (int row = first; row <= last; ++row) {
        const ChatSession &session = list[row];
        // The list already holds the new matter, so the former one can be learned only from
        // m_filedUnder.
        const QString was = m_filedUnder.value(session.id);
        SessionCardsModel *cards = cardsFor(was);
        const qsizetype card = cards ? cards->indexOf(session.id) : -1;
        if (session.matterId.value_or(QString()) == was) {
            if (card >= 0) {
                // Compared before replace(), which overwrites the old time. A new last message
                // time can change the order of the columns.
                reorder = reorder || cards->values()[card].lastMessageAt != session.lastMessageAt;
                cards->replace(session);
            }
            continue;
        }
        // Taken from the old column before place() adds it to the new one, so the conversation is
        // not shown twice.
        if (cards)
            cards->removeKey(session.id);
        place(row);
        reorder = true;
    }
    // Runs after all rows are recorded, so a column that appears because of this edit is filled
    // with the conversations just filed under it.
    if (reorder)
        syncColumns();
}

// The store's error comes first; a failed deletion shows through only while the store has none.
QString MattersBoard::lastError() const
{
    if (m_store && m_store->lastError())
        return *m_store->lastError();
    return m_deleteError;
}

void MattersBoard::setDeleteError(const QString &text)
{
    if (m_deleteError == text)
        return;
    m_deleteError = text;
    Q_EMIT lastErrorChanged();
}

QCoro::Task<> MattersBoard::startUp()
{
    // The store is held weakly because it may be destroyed during either wait. After the first
    // wait only this local pointer is used, so the board itself may be gone by then.
    const QPointer<MatterStore> store = m_store;
    if (!store)
        co_return;
    co_await store->load();
    if (store && store->sessionList())
        co_await store->sessionList()->refresh();
}

void MattersBoard::start()
{
    // A QCoro task starts at once and runs on when its return value is dropped, so nothing has to
    // hold it.
    startUp();
}

void MattersBoard::retry()
{
    setDeleteError({});
    if (!m_store)
        return;
    m_store->load();
    // The cards come from the conversation list: a list that did not load loads again.
    if (SessionListStore *sessions = m_store->sessionList(); sessions && !sessions->loadFailure().isEmpty())
        sessions->reload();
}

void MattersBoard::clearLastError()
{
    // Both sources are cleared, since lastError() would otherwise fall back to the one left over.
    setDeleteError({});
    if (m_store)
        m_store->setLastError(std::nullopt);
}

bool MattersBoard::dropOnUnassigned(const QStringList &strings)
{
    if (!m_store || !m_store->sessionList())
        return false;
    const auto drop = unassignDrop(m_store->sessionList()->sessions(), strings);
    if (!drop)
        return false;
    // The result says that the drop was accepted and handed to the store, not that the change has
    // succeeded.
    m_store->unassign(drop->first, drop->second);
    return true;
}

bool MattersBoard::dropOnColumn(const QString &matterId, const QStringList &strings)
{
    const std::optional<QString> id = firstString(strings);
    if (!id || !m_store)
        return false;
    m_store->assign(*id, matterId);
    return true;
}

QVariantList MattersBoard::assignTargets(const QVariant &filedUnder) const
{
    if (!m_store)
        return {};
    // An undefined or null value from QML means the conversation is not filed, so no matter is
    // left out.
    const std::optional<QString> matter =
        filedUnder.isValid() && !filedUnder.isNull() ? std::optional(filedUnder.toString()) : std::nullopt;
    return toVariantList(assignableMatters(m_store->matters(), matter));
}

QVariantList MattersBoard::mergeTargetsFor(const QString &matterId) const
{
    return m_store ? toVariantList(mergeTargets(m_store->matters(), matterId)) : QVariantList();
}

void MattersBoard::assign(const QString &sessionId, const QString &matterId)
{
    if (m_store)
        m_store->assign(sessionId, matterId);
}

void MattersBoard::unassign(const QString &sessionId, const QString &fromMatter)
{
    if (m_store)
        m_store->unassign(sessionId, fromMatter);
}

void MattersBoard::rename(const QString &matterId, const QString &draft)
{
    if (m_store)
        m_store->rename(matterId, draft);
}

void MattersBoard::merge(const QString &source, const QString &into)
{
    if (m_store && !into.isEmpty())
        m_store->merge(source, into);
}

void MattersBoard::deleteMatter(const QString &matterId)
{
    if (m_store)
        m_store->deleteMatter(matterId);
}

void MattersBoard::deleteSession(const QString &sessionId)
{
    // Whether the conversation is open is settled now, because another may be opened while the
    // deletion runs. The empty test keeps an empty id from matching when no conversation is open.
    deleteSessionTask(sessionId, !sessionId.isEmpty() && sessionId == m_openSessionId);
}

// The id is taken by value because the coroutine outlives the caller's argument. Answers whether
// the conversation was deleted, and false at once when there is no conversation list.
QCoro::Task<bool> MattersBoard::deleteSessionTask(QString sessionId, bool wasOpen)
{
    const QPointer<MattersBoard> self(this);
    const QPointer<SessionListStore> sessions = m_store ? m_store->sessionList() : nullptr;
    if (!sessions)
        co_return false;
    const bool deleted = co_await sessions->deleteSession(sessionId);
    // The board may have been destroyed during the wait, so its members and signals are off limits
    // until this check has passed.
    if (!self)
        co_return deleted;
    if (deleted) {
        if (wasOpen)
            Q_EMIT newChatRequested();
    } else if (sessions) {
        // The board shows why the card came back.
        setDeleteError(sessions->lastError().value_or(tr("The conversation could not be deleted.")));
    }
    co_return deleted;
}

// Answers the column as x and the card as y, with column -1 for the unassigned list. So (-1, 3) is
// the fourth unassigned card, (2, 0) the first card of the third column, and (-1, -1) means the
// conversation has no card; callers tell the two -1 cases apart by y.
QPoint MattersBoard::locateSession(const QString &sessionId) const
{
    if (const qsizetype card = m_unassigned.indexOf(sessionId); card >= 0)
        return {-1, int(card)};
    const QList<Matter> &columns = m_columns.values();
    for (qsizetype column = 0; column < columns.size(); ++column) {
        const SessionCardsModel *cards = m_columns.cardsOf(columns.at(column).id);
        const qsizetype card = cards ? cards->indexOf(sessionId) : -1;
        if (card >= 0)
            return {int(column), int(card)};
    }
    return {-1, -1};
}
