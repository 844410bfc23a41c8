#pragma once

class QQmlEngine;

// Makes the Corvanta.MattersVault QML module (and the kit it builds on)
// available to an engine. Call it once per engine before loading its QML.
void installMattersVault(QQmlEngine &engine);
