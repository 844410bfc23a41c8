#pragma once

// PasskeyNudge: the root view's nudge towards a passkey, kept in two settings of
// this computer's user (Preferences; not of the service account, so signing out
// keeps them):
//
//   passkeyPromptResolved     true once the account is known to have a passkey or
//                             the user finished the enrolment sheet either way
//   passkeyNudgeArmedAt       when the nudge was armed, seconds since 1970 (0: not)
//
// nudge(), run after start-up and after every sign-in:
//   1. passkeys disabled, nobody signed in, already resolved, or another nudge
//      already listing the passkeys: nothing;
//   2. list the account's passkeys; a list that could not be loaded ends here (it
//      says nothing about whether the account has passkeys), and so does one
//      that comes back after the prompt was resolved meanwhile;
//   3. one or more: resolved;
//   4. none: the first time, arm (store the time); once an hour has passed since
//      arming, ask for the enrolment sheet (showEnrollment), every time until resolved.
//
// The sheet's completion calls finishEnrollment(), which resolves the prompt for
// either outcome.

#include <QtQml/qqmlregistration.h>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class AuthStore;

class PasskeyNudge : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AuthStore *auth READ auth WRITE setAuth NOTIFY authChanged)
    Q_PROPERTY(bool showEnrollment READ showEnrollment WRITE setShowEnrollment NOTIFY showEnrollmentChanged)

public:
    static constexpr double kDelaySeconds = 3600;

    explicit PasskeyNudge(QObject *parent = nullptr);

    AuthStore *auth() const { return m_auth; }
    void setAuth(AuthStore *auth);

    bool showEnrollment() const { return m_showEnrollment; }
    void setShowEnrollment(bool show);

    // Seconds since 1970-01-01 00:00 UTC, with fraction; replaceable in tests.
    std::function<double()> now;

    QCoro::Task<void> nudge();
    Q_INVOKABLE void start() { nudge(); }
    Q_INVOKABLE void finishEnrollment(bool registered);

Q_SIGNALS:
    void authChanged();
    void showEnrollmentChanged();

private:
    QPointer<AuthStore> m_auth;
    bool m_showEnrollment = false;
    bool m_listing = false;  // a nudge waits for the account's passkeys
};
