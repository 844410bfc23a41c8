#include "accountsqml.h"

#include "kit.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlEngine>

Q_IMPORT_QML_PLUGIN(Corvanta_AccountsPlugin)

void installAccounts(QQmlEngine &engine)
{
    installKit(engine);  // also puts qrc:/ on the import path, where Corvanta/Accounts lives
}
