#pragma once

// PasskeyEnrollment: the state and actions of the passkey enrolment sheet
// (PasskeyEnrollmentSheet.qml). The sheet registers a passkey through the auth
// store, shows the store's error text when that fails, and reports the outcome
// once through finished() before it asks to be closed.
//
//   enroll()  working, error cleared; AuthStore::registerPasskey() without a
//             nickname. Success: not working, finished(true), dismissRequested().
//             Failure: the store's lastError is copied into its own lastError at once;
//             after failurePause (2 s) the buttons are enabled again.
//   skip()    finished(false), then dismissRequested(); nothing is sent.

#include "timerclock.h"

#include <QtQml/qqmlregistration.h>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <optional>

class AuthStore;

class PasskeyEnrollment : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AuthStore *auth READ auth WRITE setAuth NOTIFY authChanged)
    Q_PROPERTY(bool working READ working NOTIFY workingChanged)
    // Why the last attempt failed; empty when none did.
    Q_PROPERTY(QString lastError READ lastErrorText NOTIFY lastErrorChanged)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString explanation READ explanation CONSTANT)
    Q_PROPERTY(QString enrollTitle READ enrollTitle NOTIFY workingChanged)
    Q_PROPERTY(QString skipTitle READ skipTitle CONSTANT)

public:
    explicit PasskeyEnrollment(QObject *parent = nullptr);

    AuthStore *auth() const { return m_auth; }
    void setAuth(AuthStore *auth);

    bool working() const { return m_working; }
    const std::optional<QString> &lastError() const { return m_lastError; }
    QString lastErrorText() const { return m_lastError.value_or(QString()); }
    Q_INVOKABLE void clearLastError() { setLastError(std::nullopt); }

    static QString title();
    static QString explanation();
    QString enrollTitle() const;
    static QString skipTitle();

    // How long the controls stay disabled after a failure, with the error shown.
    std::chrono::milliseconds failurePause = std::chrono::seconds(2);
    // The clock the pause runs on; tests hand in a manual one.
    TimerClock *clock = &TimerClock::system();

    Q_INVOKABLE void enroll();
    Q_INVOKABLE void skip();
    // A new presentation: no error from an earlier one. Ignored while working.
    Q_INVOKABLE void reset();

Q_SIGNALS:
    void authChanged();
    void workingChanged();
    void lastErrorChanged();
    void finished(bool registered);
    void dismissRequested();

private:
    QCoro::Task<void> run();
    void setWorking(bool working);
    void setLastError(const std::optional<QString> &text);

    QPointer<AuthStore> m_auth;
    bool m_working = false;
    std::optional<QString> m_lastError;
};
