#pragma once

// AuthStore as the Corvanta.Accounts QML module names it (a typed property such
// as `property AuthStore auth`): handed in by the shell, never created in QML.

#include "authstore.h"

#include <QtQml/qqml.h>

struct AuthStoreForeign {
    Q_GADGET
    QML_FOREIGN(AuthStore)
    QML_NAMED_ELEMENT(AuthStore)
    QML_UNCREATABLE("AuthStore is owned by the application state")
};
