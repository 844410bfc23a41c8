#pragma once

class QQmlEngine;

// Makes Corvanta.Assistance (the assistance pane and the report-mode banner)
// and the kit it uses available to an engine. Call once per engine.
void installAssistanceModule(QQmlEngine &engine);
