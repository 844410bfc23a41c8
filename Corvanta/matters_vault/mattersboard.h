#pragma once

// The matters board's decisions, for MattersView: the Unassigned column and one
// column per active matter (in the order the matter store gives), what a drop
// on a column does, which matters a card's "Assign to…" menu and a column's
// merge sheet offer, the texts of the confirmations, and the operations the
// views start. The views only place what this says.

#include "matterstore.h"
#include "records.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>
#include <utility>

// One matter column: the matter and the conversations filed under it, in list order.
struct MatterColumnData {
    Matter matter;
    QList<ChatSession> sessions;
    bool operator==(const MatterColumnData &) const = default;
};

// The matter columns as a list model that keeps a column's delegate (and its
// open sheets) while the column stays on the board: a change moves, inserts,
// removes or updates rows, never resets them.
class MatterColumnsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The matters board owns its columns")
public:
    enum Role {
        MatterRole = Qt::UserRole,  // the Matter
        MatterIdRole,               // its id
        TitleRole,                  // its title
        SessionsRole,               // [ChatSession] filed under it
        CountRole,                  // how many
    };

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_columns.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<MatterColumnData> &columns() const { return m_columns; }
    void setColumns(const QList<MatterColumnData> &columns);

private:
    QList<MatterColumnData> m_columns;
};

class MattersBoard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MatterStore *store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(MatterColumnsModel *columns READ columns CONSTANT)
    // [ChatSession] filed under no matter, in list order.
    Q_PROPERTY(QVariantList unassigned READ unassignedValue NOTIFY unassignedChanged)
    Q_PROPERTY(int unassignedCount READ unassignedCount NOTIFY unassignedChanged)
    // What the banner shows: the matter store's last error, else the last failed
    // conversation delete of this board; empty for none.
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    // The conversation the chat shows, if any (its delete starts a new chat).
    Q_PROPERTY(QString openSessionId MEMBER m_openSessionId NOTIFY openSessionIdChanged)

public:
    explicit MattersBoard(QObject *parent = nullptr);

    MatterStore *store() const { return m_store; }
    void setStore(MatterStore *store);
    MatterColumnsModel *columns() { return &m_columns; }
    const QList<ChatSession> &unassigned() const { return m_unassigned; }
    int unassignedCount() const { return int(m_unassigned.size()); }
    QString errorText() const;

    // The rules, on plain values.
    // The first string of a drop; nothing for a drop without strings.
    static std::optional<QString> firstString(const QStringList &strings);
    // A drop on the Unassigned column: the conversation and the matter it leaves,
    // or nothing when the first string is no known conversation or an unfiled one.
    static std::optional<std::pair<QString, QString>> unassignDrop(const QList<ChatSession> &sessions,
                                                                   const QStringList &strings);
    // "Assign to…": the active matters, in store order, except the one the
    // conversation is filed under.
    static QList<Matter> assignableMatters(const QList<Matter> &matters, const std::optional<QString> &filedUnder);
    // "Merge into…": the active matters, in store order, except the column's own.
    static QList<Matter> mergeTargets(const QList<Matter> &matters, const QString &matterId);
    // The columns: each ordered matter with its conversations, in list order.
    static QList<MatterColumnData> columnsFor(const QList<ChatSession> &sessions, const QList<Matter> &ordered);

    // The texts.
    Q_INVOKABLE static QString deleteChatTitle(const QString &title);
    Q_INVOKABLE static QString deleteMatterTitle(const QString &title);
    Q_INVOKABLE static QString mergeTitle(const QString &title);
    // Whether the New Matter sheet opens as the board comes on screen.
    Q_INVOKABLE static bool opensCreateSheet();

    // For the views: each starts its task and returns at once.
    Q_INVOKABLE void start();  // the matters, then the conversations
    Q_INVOKABLE void retry();  // the matters only
    Q_INVOKABLE void dismissError();
    Q_INVOKABLE bool dropOnUnassigned(const QStringList &strings);
    Q_INVOKABLE bool dropOnColumn(const QString &matterId, const QStringList &strings);
    Q_INVOKABLE QVariantList assignTargets(const QVariant &filedUnder) const;
    Q_INVOKABLE QVariantList mergeTargetsFor(const QString &matterId) const;
    Q_INVOKABLE void assign(const QString &sessionId, const QString &matterId);
    Q_INVOKABLE void unassign(const QString &sessionId, const QString &fromMatter);
    Q_INVOKABLE void rename(const QString &matterId, const QString &draft);
    Q_INVOKABLE void merge(const QString &source, const QString &into);
    Q_INVOKABLE void deleteMatter(const QString &matterId);
    // Whether the conversation is the open one is noted as the user confirms.
    Q_INVOKABLE void deleteSession(const QString &sessionId);
    Q_INVOKABLE void open(const QString &sessionId) { Q_EMIT openSessionRequested(sessionId); }

    QCoro::Task<> startUp();
    QCoro::Task<bool> deleteSessionTask(QString sessionId, bool wasOpen);

Q_SIGNALS:
    void storeChanged();
    void unassignedChanged();
    void errorTextChanged();
    // A deleted conversation was the open one: the chat shows a new one.
    void newChatRequested();
    void openSessionRequested(const QString &sessionId);
    void openSessionIdChanged();

private:
    void rebuild();
    QVariantList unassignedValue() const;
    void setDeleteError(const QString &text);

    QPointer<MatterStore> m_store;
    QList<QMetaObject::Connection> m_connections;
    MatterColumnsModel m_columns;
    QList<ChatSession> m_unassigned;
    QString m_deleteError;
    QString m_openSessionId;
};
