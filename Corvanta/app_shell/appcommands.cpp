#include "appcommands.h"

#include "appconfig.h"
#include "appdelegate.h"
#include "appstate.h"
#include "linkopener.h"

AppCommands::AppCommands(AppState *app, AppDelegate *delegate, QObject *parent)
    : QObject(parent), m_app(app), m_delegate(delegate)
{
}

void AppCommands::setInstance(AppCommands *commands)
{
    s_instance = commands;
}

AppCommands *AppCommands::instance()
{
    return s_instance;
}

AppCommands *AppCommands::create(QQmlEngine *, QJSEngine *)
{
    // Views loaded without the application (tests) get commands that reach
    // AppState but quit nothing.
    if (!s_instance)
        s_instance = new AppCommands(nullptr, nullptr);
    QJSEngine::setObjectOwnership(s_instance, QJSEngine::CppOwnership);
    return s_instance;
}

QUrl AppCommands::helpURL()
{
    return QUrl(QStringLiteral("https://") + QLatin1StringView(AppConfig::kBuiltInSiteDomain) +
                QStringLiteral("/help"));
}

AppState *AppCommands::app() const
{
    return m_app ? m_app.data() : AppState::instance();
}

void AppCommands::newChat()
{
    if (AppState *state = app())
        state->requestNewChat();
}

void AppCommands::signOut()
{
    if (AppState *state = app())
        state->auth()->signOut();
}

void AppCommands::openHelp()
{
    LinkOpener::instance()->openUrl(helpURL());
}

void AppCommands::quit()
{
    if (m_delegate)
        m_delegate->requestQuit();
}

void AppCommands::contentShown()
{
    if (m_delegate && app())
        m_delegate->setAuth(app()->auth());
}
