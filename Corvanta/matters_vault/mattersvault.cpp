#include "mattersvault.h"

#include "kit.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlEngine>

Q_IMPORT_QML_PLUGIN(Corvanta_MattersVaultPlugin)

void installMattersVault(QQmlEngine &engine)
{
    installKit(engine);  // also puts qrc:/ on the import path, where this module lives too
}
