#pragma once

// MatterStore: the user's matters (case folders) as the service lists them, and
// every change to them: create, rename, merge, delete, and filing one
// conversation into a matter or out of it. Filing is optimistic: the
// conversation moves in the conversation list at once and moves back when the
// service refuses; so does a renamed matter's title. After several changes of
// one item in a row, a refused latest change goes back to the last value the
// service confirmed. Each "session_update" event of the stream reloads the list.
// A list that holds a matter id twice keeps the first matter with it. A title,
// listed, made or renamed, keeps at most its first MatterStore::kTitleLimit
// characters: whole as a person names a matter, however long, with a bound for
// what the service may send.
//
// Operations never throw: a failure becomes lastError. Every continuation
// checks the client's sign-in epoch before it writes, so nothing of one user
// lands after a sign-out.

#include "keyedlistmodel.h"
#include "records.h"
#include "varoevent.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QUuid>
#include <QVariant>
#include <QVariantList>

#include <QHash>

#include <functional>
#include <optional>

class APIClient;
class EventTransformer;
class SessionListStore;

// The optimistic changes of items in flight: per item, the last value the
// service confirmed, and which change is the latest. Each change takes a ticket
// as it starts; as it ends, the ledger says what to show, if anything changes.
template <class Value>
class OptimisticLedger {
public:
    quint64 begin(const QString &id, const Value &shown)
    {
        Entry &entry = m_entries[id];
        if (entry.inFlight++ == 0) {
            entry.confirmed = shown;
            entry.latestFailed = false;
        }
        entry.latest = ++m_tickets;
        return entry.latest;
    }

    // A refused latest change shows the confirmed value; a change the service
    // took after the latest was refused shows its own.
    std::optional<Value> end(const QString &id, quint64 ticket, const Value &value, bool ok)
    {
        const auto found = m_entries.find(id);
        if (found == m_entries.end())
            return std::nullopt;
        Entry &entry = *found;
        std::optional<Value> show;
        if (ok) {
            entry.confirmed = value;
            if (entry.latestFailed)
                show = value;
        } else if (ticket == entry.latest) {
            entry.latestFailed = true;
            show = entry.confirmed;
        }
        if (--entry.inFlight == 0)
            m_entries.erase(found);
        return show;
    }

    void clear() { m_entries.clear(); }

private:
    struct Entry {
        Value confirmed{};
        quint64 latest = 0;
        int inFlight = 0;
        bool latestFailed = false;
    };
    QHash<QString, Entry> m_entries;
    quint64 m_tickets = 0;
};

// Matter as a QML value type (`matter`): a menu of matters takes the store's
// list and declares `required property matter modelData`, so qmllint checks the
// fields it reads.
struct MatterForeign {
    Q_GADGET
    QML_FOREIGN(Matter)
    QML_VALUE_TYPE(matter)
};

class MatterStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("AppState owns the matter store")
    // The matters in the service's order (a new matter first), as a list model
    // that changes by row edits; roles: matter (the Matter), matterId, title, status.
    Q_PROPERTY(QAbstractListModel *matterModel READ matterModel CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    // The text of the last failed operation; empty when none failed.
    Q_PROPERTY(QString lastError READ lastErrorText NOTIFY lastErrorChanged)

public:
    // The longest matter title kept, in user-perceived characters. The screens
    // cut a title to what they show (with an ellipsis) and tell a screen reader
    // the whole of it.
    static constexpr int kTitleLimit = 500;

    // The order of the board's matter columns, from the conversations and the
    // matters; by default the active matters in list order. AppState hands in
    // its most-recently-active order.
    using ColumnOrder = std::function<QList<Matter>(const QList<ChatSession> &, const QList<Matter> &)>;

    // `transformer` may be null (no refresh on events); `sessions` is the
    // conversation list that filing, merging and deleting keep in step.
    MatterStore(APIClient *api, EventTransformer *transformer, SessionListStore *sessions, QObject *parent = nullptr);

    const QList<Matter> &matters() const { return m_matters.values(); }
    QAbstractListModel *matterModel() { return &m_matters; }
    void setMatters(QList<Matter> matters);  // notifies only on a change; also the sample data
    // Sign-out (UserData): no matter or error of the signed-in user is kept.
    void forgetUser();
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &lastError() const { return m_lastError; }
    // The same for QML: empty when there is none.
    QString lastErrorText() const { return m_lastError.value_or(QString()); }
    void setLastError(const std::optional<QString> &text);
    SessionListStore *sessionList() const { return m_sessions; }
    std::optional<QUuid> subscription() const { return m_subscription; }

    void setColumnOrder(ColumnOrder order) { m_columnOrder = std::move(order); }
    QList<Matter> columnMatters() const;

    // Replaces the list with the service's; nothing in the developer sign-in mode.
    QCoro::Task<> load();
    // Creates a matter and puts it first. True when the service created it
    // (also when its reply could not be read and the list was reloaded instead).
    QCoro::Task<bool> create(QString title, std::optional<QString> practiceArea, std::optional<QString> clientName);
    QCoro::Task<> rename(QString id, QString title);
    QCoro::Task<> deleteMatter(QString id);
    QCoro::Task<> merge(QString source, QString into);
    QCoro::Task<> assign(QString sessionId, QString toMatter);
    QCoro::Task<> unassign(QString sessionId, QString fromMatter);

    // For QML: start the operation and return at once.
    Q_INVOKABLE void startLoad() { load(); }
    Q_INVOKABLE void clearLastError() { setLastError(std::nullopt); }

    // Whether a matter is offered as a column, a merge target or an "Assign to…" choice.
    static bool isActive(const Matter &matter) { return matter.status == u"active"; }

Q_SIGNALS:
    void mattersChanged();
    void isLoadingChanged();
    void lastErrorChanged();

private:
    void onTransformedEvent(const TransformedEvent &event);
    void setIsLoading(bool value);
    // Moves every conversation filed under `from` to `to`, locally.
    void refile(const QString &from, const std::optional<QString> &to);
    // Files a conversation under `to` at once (a ticket of m_filings), and back
    // as the ledger says when the service's answer `ok` comes.
    quint64 fileLocally(const QString &sessionId, const std::optional<QString> &to);
    void filed(const QString &sessionId, quint64 ticket, const std::optional<QString> &to, bool ok);

    APIClient *m_api;
    SessionListStore *m_sessions;
    KeyedListModel<Matter> m_matters;  // changes emit mattersChanged
    bool m_isLoading = false;
    std::optional<QString> m_lastError;
    std::optional<QUuid> m_subscription;
    ColumnOrder m_columnOrder;
    // Moves on at every whole-list assignment: a rollback that started before
    // one does not overwrite what the list says now.
    quint64 m_listGeneration = 0;
    OptimisticLedger<QString> m_titles;                  // by matter
    OptimisticLedger<std::optional<QString>> m_filings;  // by conversation
};
