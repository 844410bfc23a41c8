#pragma once

// AppDelegate: how the application ends. Closing the last window, Ctrl+Q,
// SIGTERM and SIGINT all come to requestQuit(). With nobody signed in the
// application ends at once; otherwise the user is signed out first (the
// service is told, at most about 2 s of waiting, and the stored session is
// deleted), then the application ends. A quit is never cancelled, and a
// second request while one is under way changes nothing.

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>

class AuthStore;
class QGuiApplication;
class QSocketNotifier;

class AppDelegate : public QObject {
    Q_OBJECT

public:
    enum class TerminateReply { Now, Later };

    explicit AppDelegate(QObject *parent = nullptr);
    ~AppDelegate() override;

    // The store to sign out at quit; set when the main window's content comes
    // on screen, replacing any earlier one.
    void setAuth(AuthStore *auth) { m_auth = auth; }
    AuthStore *auth() const { return m_auth; }

    // What ends the application after the reply; QCoreApplication::quit by default.
    void setTerminate(std::function<void()> terminate) { m_terminate = std::move(terminate); }

    // Now: nobody to sign out (no store yet, or no tokens). Later: a sign-out has
    // started and terminate() runs when it has finished.
    TerminateReply applicationShouldTerminate();

    // The one way to quit.
    Q_INVOKABLE void requestQuit();

    // Quit when the last window closes, instead of Qt's own immediate quit.
    void quitAfterLastWindow(QGuiApplication &application);
    // SIGTERM and SIGINT request a quit on the main thread. Once per process.
    bool handleTerminationSignals();

private:
    QCoro::Task<> signOutThenTerminate(QPointer<AuthStore> auth);
    void terminate();

    QPointer<AuthStore> m_auth;
    std::function<void()> m_terminate;
    bool m_quitting = false;
    QSocketNotifier *m_signalNotifier = nullptr;
};
