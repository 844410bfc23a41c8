#include "messageindex.h"

namespace {

std::optional<qsizetype> lookup(const QHash<QString, qsizetype> &hash, const QString &key)
{
    const auto it = hash.constFind(key);
    return it == hash.cend() ? std::nullopt : std::optional<qsizetype>(it.value());
}

// Keeps the smallest row for a key: the first message that holds it.
void keepFirst(QHash<QString, qsizetype> &hash, const QString &key, qsizetype i)
{
    auto it = hash.find(key);
    if (it == hash.end())
        hash.insert(key, i);
    else if (i < it.value())
        it.value() = i;
}

}  // namespace

MessageIndex::MessageIndex(const ValueListModel<ChatMessage> &messages) : m_messages(messages)
{
    const auto *model = &messages;
    m_connections = {
        QObject::connect(model, &QAbstractItemModel::rowsInserted,
                         [this](const QModelIndex &, int first, int last) { appended(first, last); }),
        QObject::connect(model, &QAbstractItemModel::dataChanged,
                         [this](const QModelIndex &from, const QModelIndex &to) { changed(from.row(), to.row()); }),
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, [this] { m_stale = true; }),
        QObject::connect(model, &QAbstractItemModel::rowsMoved, [this] { m_stale = true; }),
        QObject::connect(model, &QAbstractItemModel::modelReset, [this] { m_stale = true; }),
        QObject::connect(model, &QAbstractItemModel::layoutChanged, [this] { m_stale = true; }),
    };
    rebuild();
}

MessageIndex::~MessageIndex()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        QObject::disconnect(connection);
}

MessageIndex::Row MessageIndex::describe(const ChatMessage &message)
{
    Row row{.turnID = message.turnID, .role = message.role};
    for (const DelegateRun &run : message.delegateRuns) {
        row.runIDs.append(run.id);
        if (run.status == ToolStatus::running)
            ++row.running;
    }
    if (message.verification)
        row.verificationID = message.verification->verificationId;
    return row;
}

// --- Lookups -------------------------------------------------------------------------

// The lookups are const for the store; a stale index is rebuilt on the way.
void MessageIndex::ensure() const
{
    if (m_stale)
        const_cast<MessageIndex *>(this)->rebuild();
}

std::optional<qsizetype> MessageIndex::firstOfTurn(const QString &turnID) const
{
    ensure();
    return lookup(m_firstOfTurn, turnID);
}

std::optional<qsizetype> MessageIndex::lastOfTurn(const QString &turnID) const
{
    ensure();
    return lookup(m_lastOfTurn, turnID);
}

std::optional<qsizetype> MessageIndex::lastAnswer() const
{
    ensure();
    return m_lastAnswer;
}

std::optional<qsizetype> MessageIndex::holdingRun(const QString &scopeID) const
{
    ensure();
    return lookup(m_runHolder, scopeID);
}

std::optional<qsizetype> MessageIndex::showingVerification(const QString &verificationID) const
{
    ensure();
    return lookup(m_verificationHolder, verificationID);
}

bool MessageIndex::hasRunningDelegates() const
{
    if (!m_stale)
        return m_running > 0;
    // The store asks after every change of the list: a whole new conversation
    // is only scanned here, and indexed at its first lookup.
    for (const ChatMessage &message : m_messages.values())
        for (const DelegateRun &run : message.delegateRuns)
            if (run.status == ToolStatus::running)
                return true;
    return false;
}

// --- Keeping in step -----------------------------------------------------------------

void MessageIndex::appended(qsizetype first, qsizetype last)
{
    // Only messages added at the end keep the rows before them where they were.
    if (m_stale || first != m_rows.size()) {
        m_stale = true;
        return;
    }
    for (qsizetype i = first; i <= last; ++i) {
        Row row = describe(m_messages.at(i));
        add(i, row);
        m_rows.append(std::move(row));
    }
}

void MessageIndex::changed(qsizetype first, qsizetype last)
{
    if (m_stale)
        return;
    for (qsizetype i = first; i <= last && !m_stale; ++i) {
        Row now = describe(m_messages.at(i));
        Row &was = m_rows[i];
        // An edit may add runs and a verification; any other change of what the
        // index reads rebuilds it.
        const bool sameRuns = now.runIDs.size() >= was.runIDs.size() &&
                              std::equal(was.runIDs.cbegin(), was.runIDs.cend(), now.runIDs.cbegin());
        const bool sameVerification = !was.verificationID || was.verificationID == now.verificationID;
        if (now.turnID != was.turnID || now.role != was.role || !sameRuns || !sameVerification) {
            m_stale = true;
            return;
        }
        addRuns(i, now.runIDs.mid(was.runIDs.size()));
        if (!was.verificationID && now.verificationID)
            addVerification(i, *now.verificationID);
        m_running += now.running - was.running;
        was = std::move(now);
    }
}

void MessageIndex::add(qsizetype i, const Row &row)
{
    if (row.role != MessageRole::user && row.turnID) {
        keepFirst(m_firstOfTurn, *row.turnID, i);
        m_lastOfTurn.insert(*row.turnID, i);
    }
    if (row.role == MessageRole::assistant)
        m_lastAnswer = i;
    addRuns(i, row.runIDs);
    if (row.verificationID)
        addVerification(i, *row.verificationID);
    m_running += row.running;
}

void MessageIndex::addRuns(qsizetype i, const QStringList &runIDs)
{
    for (const QString &id : runIDs)
        keepFirst(m_runHolder, id, i);
}

void MessageIndex::addVerification(qsizetype i, const QString &verificationID)
{
    keepFirst(m_verificationHolder, verificationID, i);
}

void MessageIndex::rebuild()
{
    m_stale = false;
    m_rows.clear();
    m_firstOfTurn.clear();
    m_lastOfTurn.clear();
    m_runHolder.clear();
    m_verificationHolder.clear();
    m_lastAnswer.reset();
    m_running = 0;
    const QList<ChatMessage> &messages = m_messages.values();
    m_rows.reserve(messages.size());
    for (qsizetype i = 0; i < messages.size(); ++i) {
        Row row = describe(messages[i]);
        add(i, row);
        m_rows.append(std::move(row));
    }
}
