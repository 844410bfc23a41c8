#pragma once

// ChatMessage as a QML value type (`chatMessage`): the chat store's "message"
// role holds one, and a view that takes it declares `property chatMessage
// message`, so qmllint checks the fields it reads. The value types have no QML
// module of their own; the first layer with one names them.

#include "chatmessage.h"

#include <QtQml/qqml.h>

struct ChatMessageForeign {
    Q_GADGET
    QML_FOREIGN(ChatMessage)
    QML_VALUE_TYPE(chatMessage)
};
