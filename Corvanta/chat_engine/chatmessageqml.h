#pragma once

// ChatMessage as a QML value type (`chatMessage`): the chat store's "message"
// role holds one, and a view that takes it declares `property chatMessage
// message`, so qmllint checks the fields it reads. The value types have no QML
// module of their own; the first layer with one names them. The values under a
// message that the conversation's blocks take are named here too
// (`FileCard { file: … }` is a `sharedFile`, and so on).

#include "chatmessage.h"

#include <QtQml/qqml.h>

struct ChatMessageForeign {
    Q_GADGET
    QML_FOREIGN(ChatMessage)
    QML_VALUE_TYPE(chatMessage)
};

struct ToolCallForeign {
    Q_GADGET
    QML_FOREIGN(ToolCall)
    QML_VALUE_TYPE(toolCall)
};

struct DelegateRunForeign {
    Q_GADGET
    QML_FOREIGN(DelegateRun)
    QML_VALUE_TYPE(delegateRun)
};

struct SharedFileForeign {
    Q_GADGET
    QML_FOREIGN(SharedFile)
    QML_VALUE_TYPE(sharedFile)
};

struct ArtifactRefForeign {
    Q_GADGET
    QML_FOREIGN(ArtifactRef)
    QML_VALUE_TYPE(artifactRef)
};

struct VerificationRunForeign {
    Q_GADGET
    QML_FOREIGN(VerificationRun)
    QML_VALUE_TYPE(verificationRun)
};

struct ClarifyingQuestionsBundleForeign {
    Q_GADGET
    QML_FOREIGN(ClarifyingQuestionsBundle)
    QML_VALUE_TYPE(clarifyingBundle)
};
