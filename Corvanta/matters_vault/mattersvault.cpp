#include "mattersvault.h"

#include "conversationui.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlEngine>

Q_IMPORT_QML_PLUGIN(Corvanta_MattersVaultPlugin)

void installMattersVault(QQmlEngine &engine)
{
    installConversationUi(engine);  // and the kit; qrc:/ on the import path, where this module lives too
}
