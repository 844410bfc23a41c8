#pragma once

// SessionListStore: the list of the user's conversations, read from the matters
// board (the board's matters in order, then its unassigned column), with
// deletion that removes at once and puts the conversation back on failure.

#include "keyedlistmodel.h"
#include "listbody.h"
#include "records.h"
#include "wiretypes.h"

#include <QtQml/qqmlregistration.h>
#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

class APIClient;

class SessionListStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("AppState owns the conversation list")
    Q_PROPERTY(QAbstractListModel *sessions READ sessionModel CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString lastError READ lastErrorText NOTIFY lastErrorChanged)
    // The list has come from the service (or the sample data) since sign-in.
    Q_PROPERTY(bool listed READ isListed NOTIFY listStateChanged)
    // Why the latest load of the list failed; empty unless it did. Unlike
    // lastError, dismissing the banner leaves it: the list still did not load.
    Q_PROPERTY(QString loadFailure READ loadFailure NOTIFY listStateChanged)
    Q_PROPERTY(QVariantList unfiledSessions READ unfiledSessionsValue NOTIFY sessionsChanged)

public:
    explicit SessionListStore(APIClient *api, QObject *parent = nullptr);

    const QList<ChatSession> &sessions() const { return m_sessions.values(); }
    // Replaces the list (also used by the developer sample data) with row
    // edits: a list that differs by one renamed, added or removed conversation
    // changes only that row; any other is matched by id (moves included).
    void setSessions(QList<ChatSession> sessions);
    // Sign-out (UserData): no conversation or error of the signed-in user is kept.
    void forgetUser();
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &lastError() const { return m_lastError; }
    // The same for QML: empty when there is none.
    QString lastErrorText() const { return m_lastError.value_or(QString()); }
    bool isListed() const { return m_list.listed; }
    QString loadFailure() const { return m_list.loadFailure; }
    void setLastError(const std::optional<QString> &text);
    QAbstractListModel *sessionModel() { return &m_sessions; }

    // Reloads the list from the board. Never throws: failures end in lastError.
    QCoro::Task<> refresh();
    // A conversation the service has just acknowledged (a new chat's reply names
    // it): reloads the list unless the list already holds it, so it shows without
    // waiting for a reload on request. True when a reload started.
    bool acknowledge(const QString &sessionID);
    bool holds(const QString &sessionID) const;
    // Deletes a conversation; true when it is gone.
    QCoro::Task<bool> deleteSession(QString sessionID);
    // Files a conversation under a matter (none: unfiled), locally. It moves to
    // its place among that group's conversations by its last message, newest
    // first, as the board lists them.
    void setMatter(const QString &sessionID, const std::optional<QString> &matterID);
    // The conversations filed under no matter, in list order.
    QList<ChatSession> unfiledSessions() const;

    // The board's conversations in order; a conversation listed twice (in two
    // columns, or twice in one) keeps only its first place. Conversation and
    // matter titles are cut as a conversation's are (cappedTitle).
    static QList<ChatSession> sessionsFromBoard(const BoardResponse &board);
    // The date of a conversation that never had a message: 1 January of year 1, UTC.
    static QDateTime distantPast();

    Q_INVOKABLE void reload() { refresh(); }
    Q_INVOKABLE void remove(const QString &sessionID) { deleteSession(sessionID); }
    Q_INVOKABLE void clearLastError() { setLastError(std::nullopt); }

Q_SIGNALS:
    // Before the list changes in any way: sessions() still returns the old list.
    void sessionsAboutToChange();
    void sessionsChanged();
    void isLoadingChanged();
    void lastErrorChanged();
    void listStateChanged();

private:
    void setIsLoading(bool value);
    void setListState(bool listed, const QString &loadFailure);
    QVariantList unfiledSessionsValue() const;

    APIClient *m_api;
    KeyedListModel<ChatSession> m_sessions;
    bool m_isLoading = false;
    quint64 m_loads = 0;  // refreshes started, so only the newest one ends the loading state
    std::optional<QString> m_lastError;
    bool m_errorIsLoads = false;  // lastError is a failed load's, which the next good load answers
    lists::State m_list;
};
