#pragma once

// EventBus as a QML type (a typed property such as `property EventBus eventBus`
// reading `isConnected`): the event stream has no QML module of its own, so the
// first layer with one names it. Handed in by the shell, never created in QML.

#include "eventbus.h"

#include <QtQml/qqml.h>

struct EventBusForeign {
    Q_GADGET
    QML_FOREIGN(EventBus)
    QML_NAMED_ELEMENT(EventBus)
    QML_UNCREATABLE("EventBus is owned by the application state")
};
