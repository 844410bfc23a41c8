#pragma once

// Screenshots in both appearances, for the screens that link the kit.

#include "palette.h"
#include "qmlharness.h"

#include <QTest>

// Saves the window as <name>-light.png and <name>-dark.png, each once the
// window has drawn a frame in that appearance and its error banners are at
// rest; the palette is light again after. False when a picture was not saved.
inline bool saveScreenshots(QQuickWindow *window, const QString &name)
{
    bool saved = true;
    for (const QString &appearance : {QStringLiteral("light"), QStringLiteral("dark")}) {
        Palette::instance()->setAppearance(appearance);
        saved = waitForFrame(window) && saved;
        saved = QTest::qWaitFor([window] { return errorBannersAtRest(window); }) && saved;
        saved = waitForFrame(window) && saved;
        saved = !saveScreenshot(window, name + u'-' + appearance).isEmpty() && saved;
    }
    Palette::instance()->setAppearance(QStringLiteral("light"));
    return saved;
}
