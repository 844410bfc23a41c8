#pragma once

// The root view's work: the start-up sequence when the window's content comes
// on screen (restore the stored session, refresh the usage figures, nudge
// towards a passkey, seed the developer sample data last), and the after-sign-in
// refresh and nudge whenever the user becomes signed in. The view shows the main
// shell or the sign-in screen by the auth store's isAuthenticated, and presents
// the passkey enrolment sheet while the nudge asks for it.

#include "passkeynudge.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>

class AppState;

class RootController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppState *app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(bool startUpDone READ startUpDone NOTIFY startUpDoneChanged)
    Q_PROPERTY(PasskeyNudge *passkeyNudge READ passkeyNudge CONSTANT)

public:
    explicit RootController(QObject *parent = nullptr);

    AppState *app() const { return m_app; }
    // Set once, by the view; after-sign-in watching starts then.
    void setApp(AppState *app);
    bool startUpDone() const { return m_startUpDone; }
    // "passkey.promptResolved", "passkey.nudgeArmedAt" and whether the enrolment
    // sheet is asked for; the sheet's completion resolves the prompt through it.
    PasskeyNudge *passkeyNudge() const { return m_passkeyNudge; }

    // 1. restore the session; 2. signed out: seed and end; 3. refresh usage;
    // 4. the passkey nudge; 5. seed the sample data.
    QCoro::Task<> startUp();
    Q_INVOKABLE void start() { startUp(); }

    // Run on every later change of isAuthenticated: when it became true, the
    // usage refresh and the passkey nudge in a task of its own.
    void afterSignIn();

    // The developer sample data with every store; nothing outside that mode.
    static void seedSampleData(AppState &app);

Q_SIGNALS:
    void appChanged();
    void startUpDoneChanged();

private:
    QCoro::Task<> refreshAfterSignIn();

    QPointer<AppState> m_app;
    bool m_startUpDone = false;
    PasskeyNudge *const m_passkeyNudge = new PasskeyNudge(this);
};
