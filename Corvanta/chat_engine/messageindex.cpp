/*
 * Maintains hash tables from turns, delegated runs and verifications to message rows, driven by
 * the list model's signals. Messages added at the end go through describe and add, and edited ones
 * are compared with what was stored for their row. A change that cannot be applied in place only
 * sets m_stale, and the next lookup rebuilds everything through ensure. The tables hold row
 * numbers, so they are valid only while no indexed row has moved.
 */
#include "messageindex.h"

#include <algorithm>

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
    // Edits can reach rows in any order, so a run added to row 2 has to replace a holder recorded
    // earlier at row 5.
    if (it == hash.end())
        hash.insert(key, i);
    else if (i < it.value())
        it.value() = i;
}

}  // namespace

// Holds the list by reference, so the list must outlive every lookup. The connections are kept
// because the lambdas capture this with no receiver object that would end them.
MessageIndex::MessageIndex(const MessageList &messages) : m_messages(messages)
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
    // A signal arriving after destruction would otherwise run a lambda on a dead index.
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        QObject::disconnect(connection);
}

quint64 MessageIndex::turnKey(const std::optional<QString> &turnID)
{
    if (!turnID)
        return 0;
    const quint64 key = qHash(*turnID, 0);
    // A hash of 0 is moved to 1, since 0 means no turn. Any clash this causes is settled in
    // ofTurn.
    return key ? key : 1;
}

// Reads from the list everything the index uses of a message. All run ids are collected but only
// running ones counted: three runs with one running give three ids and a count of 1.
MessageIndex::Described MessageIndex::describe(qsizetype i) const
{
    Described message{.row = {.turnKey = turnKey(m_messages.turnIDAt(i)), .role = m_messages.roleAt(i)}};
    for (const DelegateRun &run : m_messages.delegateRunsAt(i)) {
        message.runIDs.append(run.id);
        if (run.status == ToolStatus::running)
            ++message.row.running;
    }
    if (const VerificationRun *verification = m_messages.verificationAt(i))
        message.verificationID = verification->verificationId;
    return message;
}

// --- Lookups -------------------------------------------------------------------------

// The lookups are const for the store; a stale index is rebuilt on the way.
void MessageIndex::ensure() const
{
    if (m_stale)
        const_cast<MessageIndex *>(this)->rebuild();
}

std::optional<qsizetype> MessageIndex::ofTurn(const QString &turnID, bool first) const
{
    ensure();
    // Equal ids have equal keys, so a missing key proves that the turn has no indexed message.
    const auto it = m_turns.constFind(turnKey(turnID));
    if (it == m_turns.cend())
        return std::nullopt;
    const qsizetype found = first ? it->first : it->last;
    if (m_messages.turnIDAt(found) == turnID)
        return found;
    // Another turn has the same key and holds that end of the rows: look the long way.
    const qsizetype size = m_messages.size();
    for (qsizetype n = 0; n < size; ++n) {
        // For the last message the scan runs backwards: with five messages, n = 0 looks at row 4.
        const qsizetype i = first ? n : size - 1 - n;
        if (m_messages.roleAt(i) != MessageRole::user && m_messages.turnIDAt(i) == turnID)
            return i;
    }
    return std::nullopt;
}

std::optional<qsizetype> MessageIndex::firstOfTurn(const QString &turnID) const
{
    return ofTurn(turnID, true);
}

std::optional<qsizetype> MessageIndex::lastOfTurn(const QString &turnID) const
{
    return ofTurn(turnID, false);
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
    // The running count is only current while the index is not stale.
    if (!m_stale)
        return m_running > 0;
    // The store asks after every change of the list: a whole new conversation
    // is only scanned here, and indexed at its first lookup.
    for (qsizetype i = 0; i < m_messages.size(); ++i)
        for (const DelegateRun &run : m_messages.delegateRunsAt(i))
            if (run.status == ToolStatus::running)
                return true;
    return false;
}

// --- Keeping in step -----------------------------------------------------------------

void MessageIndex::appended(qsizetype first, qsizetype last)
{
    // Only messages added at the end keep the rows before them where they were.
    if (m_stale || first != m_rows.size()) {
        // With four rows indexed, an insertion at 4 is indexed below, while one at 2 shifts rows 2
        // and 3 and ends here.
        m_stale = true;
        return;
    }
    for (qsizetype i = first; i <= last; ++i) {
        const Described message = describe(i);
        add(i, message);
        m_rows.append(message.row);
    }
}

void MessageIndex::changed(qsizetype first, qsizetype last)
{
    // A stale index may have a different number of rows than the list, so m_rows must not be read
    // by row here.
    if (m_stale)
        return;
    for (qsizetype i = first; i <= last && !m_stale; ++i) {
        const Described now = describe(i);
        Row &was = m_rows[i];
        // An edit may add runs and a verification; any other change of what the
        // index reads rebuilds it.
        const QStringList wasRuns = m_runIDs.value(i);
        // The stored ids must be a prefix of the new ones: a, b may grow to a, b, c, but b, a
        // fails. The size test comes first because std::equal reads as many new ids as there were
        // old ones.
        const bool sameRuns = now.runIDs.size() >= wasRuns.size() &&
                              std::equal(wasRuns.cbegin(), wasRuns.cend(), now.runIDs.cbegin());
        const auto wasVerification = m_verificationIDs.constFind(i);
        const bool hadVerification = wasVerification != m_verificationIDs.cend();
        // A verification that changed or vanished fails here; a first one passes and is added
        // below.
        const bool sameVerification = !hadVerification || now.verificationID == *wasVerification;
        if (now.row.turnKey != was.turnKey || now.row.role != was.role || !sameRuns || !sameVerification) {
            // Old ids cannot be taken out singly, because the holder tables know only the first
            // row of an id and not the next one.
            m_stale = true;
            return;
        }
        if (now.runIDs.size() > wasRuns.size()) {
            addRuns(i, now.runIDs.mid(wasRuns.size()));
            m_runIDs.insert(i, now.runIDs);
        }
        if (!hadVerification && now.verificationID) {
            addVerification(i, *now.verificationID);
            m_verificationIDs.insert(i, *now.verificationID);
        }
        // Applies only the difference: a run that finishes takes a message from 2 running to 1 and
        // adds -1. It needs the old row, so the row is overwritten afterwards.
        m_running += now.row.running - was.running;
        was = now.row;
    }
}

// Merges one new message into the tables. Callers pass rows in ascending order and append the row
// to m_rows themselves.
void MessageIndex::add(qsizetype i, const Described &message)
{
    const Row &row = message.row;
    // Key 0 is left out, or all messages without a turn would be grouped as one.
    if (row.role != MessageRole::user && row.turnKey) {
        auto it = m_turns.find(row.turnKey);
        if (it == m_turns.end()) {
            m_turns.insert(row.turnKey, TurnRows{i, i});
        } else {
            it->first = std::min(it->first, i);
            it->last = std::max(it->last, i);
        }
    }
    // A plain assignment is enough because rows arrive in ascending order.
    if (row.role == MessageRole::assistant)
        m_lastAnswer = i;
    if (!message.runIDs.isEmpty()) {
        addRuns(i, message.runIDs);
        m_runIDs.insert(i, message.runIDs);
    }
    if (message.verificationID) {
        addVerification(i, *message.verificationID);
        m_verificationIDs.insert(i, *message.verificationID);
    }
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

// Empties every table before reading the list again, because add merges into what is there: a
// leftover holder at row 1 would win over the true one at row 4, and the running count would add
// up twice.
void MessageIndex::rebuild()
{
    m_stale = false;
    m_rows.clear();
    m_runIDs.clear();
    m_verificationIDs.clear();
    m_turns.clear();
    m_runHolder.clear();
    m_verificationHolder.clear();
    m_lastAnswer.reset();
    m_running = 0;
    const qsizetype size = m_messages.size();
    m_rows.reserve(size);
    for (qsizetype i = 0; i < size; ++i) {
        const Described message = describe(i);
        add(i, message);
        m_rows.append(message.row);
    }
}
