#pragma once

// PasskeySettings: the state and actions of the settings window's "Passkeys"
// section (PasskeySettingsSection.qml). Each view makes its own.
//
//   reload()          loading while the auth store lists the account's passkeys;
//                     a failed list leaves the one shown (a failure is never
//                     shown as "none"). Runs when the section is shown, after
//                     an add and after a removal.
//   add()             working, error cleared; registerPasskey() without a
//                     nickname. Success: reload, then not working. Failure: the
//                     store's lastError becomes its own lastError at once, and the add
//                     button stays disabled for failurePause (2 s) more.
//   requestRemoval()  asks for confirmation (hasPendingRemoval); confirmRemoval()
//                     deletes that passkey and reloads; a failed deletion shows
//                     the store's lastError as its own. cancelRemoval() sends
//                     nothing.
//
// The list belongs to the signed-in user: a sign-out empties it, a list that
// arrives after the user changed is dropped, and a new sign-in loads afresh.

#include "timerclock.h"
#include "wiretypes.h"

#include <QtQml/qqmlregistration.h>
#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <chrono>
#include <optional>
#include <utility>

class AuthStore;

namespace PasskeySettingsText {

QString header();
QString loading();
QString emptyState();
QString note();
QString addFirst();
QString addAnother();
QString removeTooltip();
QString removeTitle();
QString removeMessage();
QString removeAction();
QString cancelAction();

// The nickname when it is present and not empty, otherwise "Passkey".
QString rowName(const PasskeyCredentialInfo &passkey);
// "Added <abbreviated date>" in the user's locale and time zone; empty without a date.
QString addedLine(const std::optional<QDateTime> &createdAt, const QLocale &locale);
// The locale's date without the weekday and with the month abbreviated ("Jan 5, 2026", "5 Jan 2026").
QString abbreviatedDate(const QDate &date, const QLocale &locale);

}  // namespace PasskeySettingsText

// One row of the section: the passkey's id, its name and its "Added …" line
// ("" without a date).
struct PasskeyRow {
    Q_GADGET
    QML_VALUE_TYPE(passkeyRow)
    Q_PROPERTY(QString credentialId MEMBER credentialId FINAL)
    Q_PROPERTY(QString name MEMBER name FINAL)
    Q_PROPERTY(QString added MEMBER added FINAL)
public:
    QString credentialId{};
    QString name{};
    QString added{};
    bool operator==(const PasskeyRow &) const = default;
};

class PasskeySettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AuthStore *auth READ auth WRITE setAuth NOTIFY authChanged)
    // A PasskeyRow each, in the service's order.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY passkeysChanged FINAL)
    Q_PROPERTY(int count READ count NOTIFY passkeysChanged)
    // Whether the signed-in user's list has arrived: until it has, no list is
    // known, so the section does not say there are no passkeys.
    Q_PROPERTY(bool listed READ listed NOTIFY passkeysChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool working READ working NOTIFY workingChanged)
    // Why the last attempt failed; empty when none did.
    Q_PROPERTY(QString lastError READ lastErrorText NOTIFY lastErrorChanged)
    Q_PROPERTY(bool hasPendingRemoval READ hasPendingRemoval NOTIFY pendingRemovalChanged)
    // The section's texts.
    Q_PROPERTY(QString headerText READ headerText CONSTANT)
    Q_PROPERTY(QString loadingText READ loadingText CONSTANT)
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
    Q_PROPERTY(QString noteText READ noteText CONSTANT)
    Q_PROPERTY(QString addTitle READ addTitle NOTIFY passkeysChanged)
    Q_PROPERTY(QString removeTooltip READ removeTooltip CONSTANT)
    Q_PROPERTY(QString removeTitle READ removeTitle CONSTANT)
    Q_PROPERTY(QString removeMessage READ removeMessage CONSTANT)
    Q_PROPERTY(QString removeAction READ removeAction CONSTANT)
    Q_PROPERTY(QString cancelAction READ cancelAction CONSTANT)

public:
    explicit PasskeySettings(QObject *parent = nullptr);

    AuthStore *auth() const { return m_auth; }
    void setAuth(AuthStore *auth);

    const QList<PasskeyCredentialInfo> &passkeys() const { return m_passkeys; }
    QVariantList rows() const;
    int count() const { return int(m_passkeys.size()); }
    bool listed() const { return m_listed; }
    bool loading() const { return m_loading; }
    bool working() const { return m_working; }
    const std::optional<QString> &lastError() const { return m_lastError; }
    QString lastErrorText() const { return m_lastError.value_or(QString()); }
    Q_INVOKABLE void clearLastError() { setLastError(std::nullopt); }
    bool hasPendingRemoval() const { return m_toDelete.has_value(); }

    static QString headerText() { return PasskeySettingsText::header(); }
    static QString loadingText() { return PasskeySettingsText::loading(); }
    static QString emptyText() { return PasskeySettingsText::emptyState(); }
    static QString noteText() { return PasskeySettingsText::note(); }
    // "Add a passkey" while the list is empty, else "Add another passkey".
    QString addTitle() const
    {
        return m_passkeys.isEmpty() ? PasskeySettingsText::addFirst() : PasskeySettingsText::addAnother();
    }
    static QString removeTooltip() { return PasskeySettingsText::removeTooltip(); }
    static QString removeTitle() { return PasskeySettingsText::removeTitle(); }
    static QString removeMessage() { return PasskeySettingsText::removeMessage(); }
    static QString removeAction() { return PasskeySettingsText::removeAction(); }
    static QString cancelAction() { return PasskeySettingsText::cancelAction(); }

    // How long the add button stays disabled after a failure, with the error shown.
    std::chrono::milliseconds failurePause = std::chrono::seconds(2);
    // The clock the pause runs on; tests hand in a manual one.
    TimerClock *clock = &TimerClock::system();

    Q_INVOKABLE void reload();
    Q_INVOKABLE void add();
    Q_INVOKABLE void requestRemoval(const QString &credentialId);
    Q_INVOKABLE void confirmRemoval();
    Q_INVOKABLE void cancelRemoval();

    // The running reload, add or removal, for tests that wait for it.
    QCoro::Task<void> reloadTask();
    QCoro::Task<void> addTask();
    QCoro::Task<void> removeTask(QString credentialId);

Q_SIGNALS:
    void authChanged();
    void passkeysChanged();
    void loadingChanged();
    void workingChanged();
    void lastErrorChanged();
    void pendingRemovalChanged();

private:
    // `listed`: the list is the user's own, as the service sent it.
    void setPasskeys(const QList<PasskeyCredentialInfo> &passkeys, bool listed);
    void setLoading(bool loading);
    void setWorking(bool working);
    void setLastError(const std::optional<QString> &text);
    void setPendingRemoval(const std::optional<PasskeyCredentialInfo> &passkey);
    void authenticationChanged();
    // The session the list belongs to: the client's sign-in epoch, plus the store's
    // signed-in state (a new sign-in without a sign-out between must not mix lists).
    using Stamp = std::pair<quint64, quint64>;
    Stamp stamp() const;
    bool isCurrent(const Stamp &stamp) const { return stamp == this->stamp(); }

    QPointer<AuthStore> m_auth;
    QList<PasskeyCredentialInfo> m_passkeys;
    bool m_loading = false;
    int m_reloadsRunning = 0;
    bool m_working = false;
    std::optional<QString> m_lastError;
    bool m_listed = false;
    std::optional<PasskeyCredentialInfo> m_toDelete;
    quint64 m_sessions = 0;  // moves on at every sign-in and sign-out this view sees
};
