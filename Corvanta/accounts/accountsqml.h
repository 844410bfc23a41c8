#pragma once

// The Corvanta.Accounts QML module: the passkey screens and the types they use.
//
// installAccounts() makes the module (and the visual kit it builds on)
// available to an engine; call it once per engine before loading QML that
// imports Corvanta.Accounts.

#include "authstore.h"

#include <QtQml/qqml.h>
#include <QObject>

class QQmlEngine;

void installAccounts(QQmlEngine &engine);

// AuthStore as QML sees it: handed in by the shell, never created in QML.
struct AuthStoreForeign {
    Q_GADGET
    QML_FOREIGN(AuthStore)
    QML_NAMED_ELEMENT(AuthStore)
    QML_UNCREATABLE("AuthStore is owned by the application state")
};
