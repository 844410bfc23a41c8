#include "chatenginemodule.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlEngine>

Q_IMPORT_QML_PLUGIN(Corvanta_ChatEnginePlugin)

void installChatEngine(QQmlEngine &engine)
{
    // The module lives in the resources at :/Corvanta/ChatEngine.
    engine.addImportPath(QStringLiteral("qrc:/"));
}
