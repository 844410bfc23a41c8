#include "conversationui.h"

#include "assistancemodule.h"
#include "chatenginemodule.h"
#include "kit.h"
#include "pdfpages.h"
#include "voicemodule.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlEngine>

Q_IMPORT_QML_PLUGIN(Corvanta_ConversationUiPlugin)

void installConversationUi(QQmlEngine &engine)
{
    installKit(engine);  // also puts qrc:/ on the import path, where this module lives too
    installChatEngine(engine);
    installAssistanceModule(engine);
    installVoice(engine);
    // The pages of the PDF preview (the engine owns the provider).
    if (!engine.imageProvider(QLatin1StringView(PdfPages::kProviderId)))
        engine.addImageProvider(QLatin1StringView(PdfPages::kProviderId), new PdfPageProvider);
}
