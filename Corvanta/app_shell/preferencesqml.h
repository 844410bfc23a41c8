#pragma once

// The user's settings (Preferences, service_client/preferences.h) as the QML
// singleton `Preferences`: the process's one instance, with C++ ownership. The
// settings have no QML module of their own, so the shell, whose settings
// window edits them, names them.

#include "preferences.h"

#include <QtQml/qqml.h>

struct PreferencesForeign {
    Q_GADGET
    QML_FOREIGN(Preferences)
    QML_NAMED_ELEMENT(Preferences)
    QML_SINGLETON

public:
    static Preferences *create(QQmlEngine *, QJSEngine *);
};

namespace PreferencesBinding {

// Keeps the palette's appearance on the "appearance" setting from now on, so a
// change in the settings window recolours every window at once.
void bindPalette();

}  // namespace PreferencesBinding
