#include "shellmodule.h"

#include "kit.h"

#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Corvanta_AppShellPlugin)

void installShellModules(QQmlEngine &engine)
{
    installKit(engine);  // also adds qrc:/ to the import path
}
