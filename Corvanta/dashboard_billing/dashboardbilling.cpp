/*
 * Links the module's static QML plugin in, then hands the engine to installAccountsModule.
 */
#include "dashboardbilling.h"

#include "accountsmodule.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlEngine>

Q_IMPORT_QML_PLUGIN(Corvanta_DashboardBillingPlugin)

void installDashboardBilling(QQmlEngine &engine)
{
    installAccountsModule(engine);  // and the kit
}
