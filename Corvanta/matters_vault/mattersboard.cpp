#include "mattersboard.h"

#include "sessionliststore.h"
#include "valuelistmodel.h"

#include <QtGlobal>

// ---------------------------------------------------------------------------
// MatterColumnsModel

QVariant MatterColumnsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_columns.size())
        return {};
    const MatterColumnData &column = m_columns[index.row()];
    switch (role) {
        case MatterRole:
            return QVariant::fromValue(column.matter);
        case MatterIdRole:
            return column.matter.id;
        case TitleRole:
            return column.matter.title;
        case SessionsRole:
            return toVariantList(column.sessions);
        case CountRole:
            return int(column.sessions.size());
        default:
            return {};
    }
}

QHash<int, QByteArray> MatterColumnsModel::roleNames() const
{
    return {{MatterRole, "matter"},
            {MatterIdRole, "matterId"},
            {TitleRole, "title"},
            {SessionsRole, "sessions"},
            {CountRole, "count"}};
}

void MatterColumnsModel::setColumns(const QList<MatterColumnData> &columns)
{
    if (columns == m_columns)
        return;
    const auto idAt = [](const QList<MatterColumnData> &list, const QString &id) {
        for (qsizetype i = 0; i < list.size(); ++i)
            if (list[i].matter.id == id)
                return i;
        return qsizetype(-1);
    };
    // Columns that leave the board.
    for (qsizetype i = m_columns.size() - 1; i >= 0; --i) {
        if (idAt(columns, m_columns[i].matter.id) >= 0)
            continue;
        beginRemoveRows({}, int(i), int(i));
        m_columns.removeAt(i);
        endRemoveRows();
    }
    // Then, front to back: keep, move up, or insert; update what changed.
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const qsizetype at = idAt(m_columns, columns[i].matter.id);
        if (at < 0) {
            beginInsertRows({}, int(i), int(i));
            m_columns.insert(i, columns[i]);
            endInsertRows();
            continue;
        }
        if (at != i) {
            beginMoveRows({}, int(at), int(at), {}, int(i));
            m_columns.move(at, i);
            endMoveRows();
        }
        if (m_columns[i] != columns[i]) {
            m_columns[i] = columns[i];
            Q_EMIT dataChanged(index(int(i)), index(int(i)));
        }
    }
}

// ---------------------------------------------------------------------------
// The rules

std::optional<QString> MattersBoard::firstString(const QStringList &strings)
{
    if (strings.isEmpty())
        return std::nullopt;
    return strings.first();
}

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

QList<MatterColumnData> MattersBoard::columnsFor(const QList<ChatSession> &sessions, const QList<Matter> &ordered)
{
    QList<MatterColumnData> out;
    out.reserve(ordered.size());
    for (const Matter &matter : ordered) {
        MatterColumnData column{.matter = matter, .sessions = {}};
        for (const ChatSession &session : sessions)
            if (session.matterId && *session.matterId == matter.id)
                column.sessions.append(session);
        out.append(std::move(column));
    }
    return out;
}

QString MattersBoard::deleteChatTitle(const QString &title)
{
    const QString shown = title.isEmpty() ? QStringLiteral("Untitled chat") : title;
    return QStringLiteral("Delete \"") + shown + QStringLiteral("\"?");
}

QString MattersBoard::deleteMatterTitle(const QString &title)
{
    return QStringLiteral("Delete \"") + title + QStringLiteral("\"?");
}

QString MattersBoard::mergeTitle(const QString &title)
{
    return QStringLiteral("Merge \"") + title + QStringLiteral("\" into\u2026");
}

bool MattersBoard::opensCreateSheet()
{
    return qEnvironmentVariableIsSet("CORVANTA_OPEN_SHEET") &&
           qEnvironmentVariable("CORVANTA_OPEN_SHEET") == QLatin1String("create_matter");
}

// ---------------------------------------------------------------------------
// The board

MattersBoard::MattersBoard(QObject *parent) : QObject(parent), m_columns(this) {}

void MattersBoard::setStore(MatterStore *store)
{
    if (m_store == store)
        return;
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_store = store;
    if (store) {
        m_connections.append(connect(store, &MatterStore::mattersChanged, this, &MattersBoard::rebuild));
        m_connections.append(connect(store, &MatterStore::lastErrorChanged, this, &MattersBoard::errorTextChanged));
        if (SessionListStore *sessions = store->sessionList())
            m_connections.append(connect(sessions, &SessionListStore::sessionsChanged, this, &MattersBoard::rebuild));
    }
    Q_EMIT storeChanged();
    Q_EMIT errorTextChanged();
    rebuild();
}

void MattersBoard::rebuild()
{
    const SessionListStore *sessions = m_store ? m_store->sessionList() : nullptr;
    const QList<ChatSession> none;
    const QList<ChatSession> &list = sessions ? sessions->sessions() : none;
    m_columns.setColumns(m_store ? columnsFor(list, m_store->columnMatters()) : QList<MatterColumnData>());
    QList<ChatSession> unassigned;
    for (const ChatSession &session : list)
        if (!session.matterId)
            unassigned.append(session);
    if (unassigned != m_unassigned) {
        m_unassigned = std::move(unassigned);
        Q_EMIT unassignedChanged();
    }
}

QVariantList MattersBoard::unassignedValue() const
{
    return toVariantList(m_unassigned);
}

QString MattersBoard::errorText() const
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
    Q_EMIT errorTextChanged();
}

QCoro::Task<> MattersBoard::startUp()
{
    const QPointer<MatterStore> store = m_store;
    if (!store)
        co_return;
    co_await store->load();
    if (store && store->sessionList())
        co_await store->sessionList()->refresh();
}

void MattersBoard::start()
{
    startUp();
}

void MattersBoard::retry()
{
    setDeleteError({});
    if (m_store)
        m_store->load();
}

void MattersBoard::dismissError()
{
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
    deleteSessionTask(sessionId, !sessionId.isEmpty() && sessionId == m_openSessionId);
}

QCoro::Task<bool> MattersBoard::deleteSessionTask(QString sessionId, bool wasOpen)
{
    const QPointer<MattersBoard> self(this);
    const QPointer<SessionListStore> sessions = m_store ? m_store->sessionList() : nullptr;
    if (!sessions)
        co_return false;
    const bool deleted = co_await sessions->deleteSession(sessionId);
    if (!self)
        co_return deleted;
    if (deleted) {
        if (wasOpen)
            Q_EMIT newChatRequested();
    } else if (sessions) {
        // The board shows why the card came back.
        setDeleteError(sessions->lastError().value_or(QStringLiteral("The conversation could not be deleted.")));
    }
    co_return deleted;
}
