#pragma once

// MatterStore: the user's matters (case folders) as the service lists them, and
// every change to them: create, rename, merge, delete, and filing one
// conversation into a matter or out of it. Filing is optimistic: the
// conversation moves in the conversation list at once and moves back when the
// service refuses. Each "session_update" event of the stream reloads the list.
//
// Operations never throw: a failure becomes lastError. Every continuation
// checks the client's sign-in epoch before it writes, so nothing of one user
// lands after a sign-out.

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

#include <functional>
#include <optional>

class APIClient;
class EventTransformer;
class SessionListStore;

class MatterStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("AppState owns the matter store")
    // [Matter], in the service's order (a new matter first).
    Q_PROPERTY(QVariantList matters READ mattersValue NOTIFY mattersChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    // The text of the last failed operation, or null.
    Q_PROPERTY(QVariant lastError READ lastErrorValue WRITE setLastErrorValue NOTIFY lastErrorChanged)

public:
    // The order of the board's matter columns, from the conversations and the
    // matters; by default the active matters in list order. AppState hands in
    // its most-recently-active order.
    using ColumnOrder = std::function<QList<Matter>(const QList<ChatSession> &, const QList<Matter> &)>;

    // `transformer` may be null (no refresh on events); `sessions` is the
    // conversation list that filing, merging and deleting keep in step.
    MatterStore(APIClient *api, EventTransformer *transformer, SessionListStore *sessions, QObject *parent = nullptr);

    const QList<Matter> &matters() const { return m_matters; }
    void setMatters(QList<Matter> matters);  // notifies only on a change; also the sample data
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &lastError() const { return m_lastError; }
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
    void replaceMatters(QList<Matter> matters);
    qsizetype indexOf(const QString &id) const;
    QVariantList mattersValue() const;
    QVariant lastErrorValue() const;
    void setLastErrorValue(const QVariant &value);
    // Moves every conversation filed under `from` to `to`, locally.
    void refile(const QString &from, const std::optional<QString> &to);

    APIClient *m_api;
    SessionListStore *m_sessions;
    QList<Matter> m_matters;
    bool m_isLoading = false;
    std::optional<QString> m_lastError;
    std::optional<QUuid> m_subscription;
    ColumnOrder m_columnOrder;
    // Moves on at every whole-list assignment: a rollback that started before
    // one does not overwrite what the list says now.
    quint64 m_listGeneration = 0;
};
