#pragma once

// The matters board's decisions, for MattersView: the Unassigned column and one
// column per active matter (in the order the matter store gives), what a drop
// on a column does, which matters a card's "Assign to…" menu and a column's
// merge sheet offer, the texts of the confirmations, and the operations the
// views start. The views only place what this says.

#include "keyedlistmodel.h"
#include "matterstore.h"
#include "records.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>
#include <utility>

// One column's cards: the conversations filed under its matter (or under
// none, for the Unassigned column), in list order.
class SessionCardsModel : public KeyedListModel<ChatSession> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The matters board owns its cards")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        SessionIdRole = Qt::UserRole,  // the conversation's id
        TitleRole,                     // its title as the card shows it
        MatterIdRole,                  // the matter it is filed under; empty for none
        TimeTextRole,                  // how long ago its last message came ("5m ago"); empty for none
    };

    explicit SessionCardsModel(QObject *parent = nullptr);
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return rowCount(); }

Q_SIGNALS:
    void countChanged();
};

// The matter columns, in board order; each matter's cards stay with it (one
// SessionCardsModel per column) as the column moves.
class MatterColumnsModel : public KeyedListModel<Matter> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The matters board owns its columns")
public:
    enum Role {
        MatterIdRole = Qt::UserRole,  // the matter's id; empty for the unassigned column
        TitleRole,                    // the column's heading
        CardsRole,                    // the column's SessionCardsModel
    };

    explicit MatterColumnsModel(QObject *parent = nullptr) : KeyedListModel("board column", {}, parent) {}
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The cards of the matter's column; null when the matter has none.
    SessionCardsModel *cardsOf(const QString &matterId) const { return m_cards.value(matterId); }
    // Makes the columns `matters`; returns the ids of the columns it added (their cards empty).
    QStringList setMatters(const QList<Matter> &matters);

private:
    QHash<QString, SessionCardsModel *> m_cards;
};

class MattersBoard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MatterStore *store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(MatterColumnsModel *columns READ columns CONSTANT)
    // The conversations filed under no matter, in list order.
    Q_PROPERTY(SessionCardsModel *unassigned READ unassigned CONSTANT)
    // What the banner shows: the matter store's last error, else the last failed
    // conversation delete of this board; empty for none.
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)
    // What the Unassigned column says while it holds no card: "Nothing
    // unassigned" once the conversation list came, that they are not loaded
    // while its latest load failed, nothing before any load ended.
    Q_PROPERTY(QString unassignedEmptyText READ unassignedEmptyText NOTIFY unassignedEmptyTextChanged)
    // What a matter's column says while it holds no card: where to drop one, or
    // that its conversations are not loaded.
    Q_PROPERTY(QString matterEmptyText READ matterEmptyText NOTIFY unassignedEmptyTextChanged)
    // Why the conversation list could not load, while it could not (the columns
    // then hold no card and count nothing); empty otherwise.
    Q_PROPERTY(QString conversationsFailure READ conversationsFailure NOTIFY unassignedEmptyTextChanged)
    // The conversation the chat shows, if any (its delete starts a new chat).
    Q_PROPERTY(QString openSessionId MEMBER m_openSessionId NOTIFY openSessionIdChanged)
    // The type a dragged card carries its conversation's id as; the columns take no other.
    Q_PROPERTY(QString conversationMimeType READ conversationMimeType CONSTANT)

public:
    explicit MattersBoard(QObject *parent = nullptr);

    MatterStore *store() const { return m_store; }
    void setStore(MatterStore *store);
    MatterColumnsModel *columns() { return &m_columns; }
    SessionCardsModel *unassigned() { return &m_unassigned; }
    int unassignedCount() const { return m_unassigned.rowCount(); }
    QString lastError() const;
    QString unassignedEmptyText() const;
    QString matterEmptyText() const;
    QString conversationsFailure() const;
    // The failure's Retry: loads the conversation list again.
    Q_INVOKABLE void retryConversations();
    static QString conversationMimeType() { return QStringLiteral("application/x-corvanta-conversation-id"); }
    // An empty column's note while the conversation list could not load.
    static QString notLoadedText() { return tr("Conversations not loaded"); }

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

    // While a card is dragged near the board's left or right edge, the board
    // scrolls sideways: the speed in pixels a second for a pointer `position`
    // pixels from the board's left edge, in a board `width` wide. Negative
    // toward the start, positive toward the end, zero outside the two edge
    // zones; it grows toward the edge, and is fastest at or past it.
    static constexpr qreal kEdgeZone = 72;        // pixels, or a quarter of a narrow board
    static constexpr qreal kEdgeMaxSpeed = 1200;  // pixels a second
    Q_INVOKABLE static qreal edgeScrollSpeed(qreal position, qreal width);

    // The texts.
    Q_INVOKABLE static QString deleteChatTitle(const QString &title);
    Q_INVOKABLE static QString deleteMatterTitle(const QString &title);
    Q_INVOKABLE static QString mergeTitle(const QString &title);
    // Whether the New Matter sheet opens as the board comes on screen.
    Q_INVOKABLE static bool opensCreateSheet();

    // For the views: each starts its task and returns at once.
    Q_INVOKABLE void start();  // the matters, then the conversations
    Q_INVOKABLE void retry();  // the matters only
    Q_INVOKABLE void clearLastError();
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
    // Where a conversation's card is: x is its matter column's row (-1 for
    // Unassigned), y its row there; y is -1 when no card shows it.
    Q_INVOKABLE QPoint locateSession(const QString &sessionId) const;

    QCoro::Task<> startUp();
    QCoro::Task<bool> deleteSessionTask(QString sessionId, bool wasOpen);

Q_SIGNALS:
    void storeChanged();
    void lastErrorChanged();
    void unassignedEmptyTextChanged();
    // A deleted conversation was the open one: the chat shows a new one.
    void newChatRequested();
    void openSessionRequested(const QString &sessionId);
    void openSessionIdChanged();

private:
    // The board follows the conversation list row by row: each change touches
    // the cards of the conversations it changed (and the column order, when a
    // conversation moved or has a new last message). A reset, a new layout, or
    // a list that holds an id twice, sorts every conversation anew, still by
    // row edits.
    const QList<ChatSession> &sessionList() const;
    SessionCardsModel *cardsFor(const QString &matterKey);
    // Puts the columns in the store's order; returns the ids of new ones (their cards empty).
    QStringList placeColumns();
    void syncColumns();
    void syncAll();
    void sessionsInserted(int first, int last);
    void sessionsAboutToBeRemoved(int first, int last);
    void sessionsMoved(int first, int last, int destination);
    void sessionsEdited(int first, int last);
    // Where the card of list row `row` goes among `cards` (its column's, under
    // `key`): after the card of the nearest conversation above it there.
    qsizetype cardPlace(qsizetype row, const QString &key, const SessionCardsModel &cards) const;
    // Puts the conversation at list row `row` on its column.
    void place(qsizetype row);
    void setDeleteError(const QString &text);

    QPointer<MatterStore> m_store;
    QList<QMetaObject::Connection> m_connections;
    MatterColumnsModel m_columns;
    SessionCardsModel m_unassigned;
    // Where each conversation's card is: its matter's id, or "" for Unassigned.
    QHash<QString, QString> m_filedUnder;
    QStringList m_rowIds;              // the list's ids, row by row, as the board last saw them
    qsizetype m_repeatedSessions = 0;  // rows of the list whose id came earlier
    QString m_deleteError;
    QString m_openSessionId;
};
