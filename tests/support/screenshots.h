#pragma once

// Screenshots in both appearances, for the screens that link the kit.

#include "palette.h"
#include "qmlharness.h"

#include <QTest>

// Saves the window as <name>-light.png and <name>-dark.png, letting each
// appearance settle for `settleMs` first; the palette is light again after.
// False when a picture was not saved.
inline bool saveScreenshots(QQuickWindow *window, const QString &name, int settleMs = 100)
{
    bool saved = true;
    for (const QString &appearance : {QStringLiteral("light"), QStringLiteral("dark")}) {
        Palette::instance()->setAppearance(appearance);
        QTest::qWait(settleMs);
        saved = !saveScreenshot(window, name + u'-' + appearance).isEmpty() && saved;
    }
    Palette::instance()->setAppearance(QStringLiteral("light"));
    return saved;
}
