#include "kit.h"

#include "kitlog.h"

#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>

Q_LOGGING_CATEGORY(lcKit, CORVANTA_APP_ID ".kit")

Q_IMPORT_QML_PLUGIN(Corvanta_KitPlugin)

void installKit(QQmlEngine &engine)
{
    engine.addImportPath(QStringLiteral("qrc:/"));
}
