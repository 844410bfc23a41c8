/*
 * Links in the static accounts QML plugin and installs the kit.
 */
#include "accountsmodule.h"

#include "kit.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlEngine>

Q_IMPORT_QML_PLUGIN(Corvanta_AccountsPlugin)

void installAccountsModule(QQmlEngine &engine)
{
    installKit(engine);
}
