#pragma once

class QQmlEngine;

// Makes the Corvanta.Kit QML module available to an engine: imports the static
// module plugin, registers the "icons" image provider and makes Qt Quick tell a
// screen reader the truth about disabled controls (installAccessibleTruth())
// and lets Enter press a focused button (installButtonKeys()).
// Call it once per engine before loading QML that imports Corvanta.Kit.
void installKit(QQmlEngine &engine);
