#pragma once
// The start and end of a test that runs the whole main window against the
// stand-in: a fresh configuration and no stored session before, and after,
// the window and the app gone with the user signed out.
#include "appstate.h"
#include "palette.h"
#include "preferences.h"
#include "qmlharness.h"
#include "storedsession.h"
#include "testenv.h"

#include <QCoroTask>

#include <memory>

namespace mainwindowrun {

// Settings as a first start finds them, the light appearance, no developer
// mode or start screen, and no session in the keychain.
inline void freshStart()
{
    testenv::resetConfig();
    Preferences::instance()->reload();
    Palette::instance()->setAppearance(QStringLiteral("light"));
    qunsetenv("CORVANTA_DEV_BYPASS_AUTH");
    qunsetenv("CORVANTA_START_SCREEN");
    storedsession::clear();
}

// The window first, then the app, signing its user out (the keychain's items
// go with it).
inline void closeApp(std::unique_ptr<QmlHarness> &harness, std::unique_ptr<AppState> &app)
{
    harness.reset();
    if (app && app->auth()->isAuthenticated())
        QCoro::waitFor(app->auth()->signOut());
    AppState::setInstance(nullptr);
    app.reset();
}

}  // namespace mainwindowrun
