#include "assistancemodule.h"

#include "kit.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlEngine>

Q_IMPORT_QML_PLUGIN(Corvanta_AssistancePlugin)

void installAssistanceModule(QQmlEngine &engine)
{
    installKit(engine);
}
