#include "shellmodule.h"

#include "accountsmodule.h"
#include "conversationui.h"
#include "dashboardbilling.h"
#include "mattersvault.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlEngine>

Q_IMPORT_QML_PLUGIN(Corvanta_AppShellPlugin)

void installShellModules(QQmlEngine &engine)
{
    installAccountsModule(engine);  // and the kit
    installConversationUi(engine);
    installDashboardBilling(engine);
    installMattersVault(engine);
}
