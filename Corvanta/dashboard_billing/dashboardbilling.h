#pragma once

// The Corvanta.DashboardBilling QML module: the dashboard with its cards and the
// referrals screen, with the stores they show.

#include "sessionliststore.h"

#include <QtQml/qqml.h>

class QQmlEngine;

// Makes the module (and the kit and accounts modules it builds on) available to
// an engine. Call it once per engine before loading its QML.
void installDashboardBilling(QQmlEngine &engine);

// The conversation list as the dashboard's views name it: handed in by the
// shell, never created in QML.
struct SessionListStoreForeign {
    Q_GADGET
    QML_FOREIGN(SessionListStore)
    QML_NAMED_ELEMENT(SessionListStore)
    QML_UNCREATABLE("The conversation list is owned by the application state")
};
