#pragma once

class QQmlEngine;

// Makes the Corvanta.Kit QML module available to an engine: imports the static
// module plugin and registers the "icons" image provider. Call it once per
// engine before loading QML that imports Corvanta.Kit.
void installKit(QQmlEngine &engine);
