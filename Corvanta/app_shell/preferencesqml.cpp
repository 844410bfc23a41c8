#include "preferencesqml.h"

#include "palette.h"

#include <QJSEngine>

Preferences *PreferencesForeign::create(QQmlEngine *, QJSEngine *)
{
    Preferences *preferences = Preferences::instance();
    QJSEngine::setObjectOwnership(preferences, QJSEngine::CppOwnership);
    return preferences;
}

namespace PreferencesBinding {

void bindPalette()
{
    Preferences *preferences = Preferences::instance();
    Palette::instance()->setAppearance(preferences->appearance());
    static QMetaObject::Connection connection;
    if (connection)
        return;
    connection = QObject::connect(preferences, &Preferences::appearanceChanged, preferences,
                                  [preferences] { Palette::instance()->setAppearance(preferences->appearance()); });
}

}  // namespace PreferencesBinding
