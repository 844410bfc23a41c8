#include "kit.h"

#include "accessibletruth.h"
#include "buttonkeys.h"
#include "icons.h"
#include "kitlog.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlEngine>

Q_LOGGING_CATEGORY(lcKit, CORVANTA_APP_ID ".kit")

Q_IMPORT_QML_PLUGIN(Corvanta_KitPlugin)

void installKit(QQmlEngine &engine)
{
    // The module lives in the resources at :/Corvanta/Kit.
    engine.addImportPath(QStringLiteral("qrc:/"));
    if (!engine.imageProvider(QStringLiteral("icons")))
        engine.addImageProvider(QStringLiteral("icons"), new IconImageProvider);
    installAccessibleTruth();
    installButtonKeys();
}
