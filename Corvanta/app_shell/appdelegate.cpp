#include "appdelegate.h"

#include "authstore.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>
#include <csignal>

namespace {

// The signal handler's end of a socket pair; the main loop reads the other.
int g_signalFds[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalFds[0], &byte, 1);
}

}  // namespace

AppDelegate::AppDelegate(QObject *parent) : QObject(parent) {}

AppDelegate::~AppDelegate() = default;

AppDelegate::TerminateReply AppDelegate::applicationShouldTerminate()
{
    if (!m_auth || !m_auth->currentTokens())
        return TerminateReply::Now;
    signOutThenTerminate(m_auth);
    return TerminateReply::Later;
}

void AppDelegate::requestQuit()
{
    if (m_quitting)
        return;
    m_quitting = true;
    if (applicationShouldTerminate() == TerminateReply::Now)
        terminate();
}

QCoro::Task<> AppDelegate::signOutThenTerminate(QPointer<AuthStore> auth)
{
    const QPointer<AppDelegate> self(this);
    if (auth)
        co_await auth->signOut();
    if (self)
        terminate();
}

void AppDelegate::terminate()
{
    if (m_terminate)
        m_terminate();
    else
        QCoreApplication::quit();
}

void AppDelegate::quitAfterLastWindow(QGuiApplication &application)
{
    QGuiApplication::setQuitOnLastWindowClosed(false);
    connect(&application, &QGuiApplication::lastWindowClosed, this, &AppDelegate::requestQuit);
}

bool AppDelegate::handleTerminationSignals()
{
    if (m_signalNotifier)
        return true;
    if (g_signalFds[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalFds) != 0)
        return false;
    m_signalNotifier = new QSocketNotifier(g_signalFds[1], QSocketNotifier::Read, this);
    connect(m_signalNotifier, &QSocketNotifier::activated, this, [this] {
        char byte;
        [[maybe_unused]] const auto read = ::read(g_signalFds[1], &byte, 1);
        requestQuit();
    });

    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGINT, &action, nullptr) == 0;
}
