#pragma once

class QQmlEngine;

// Makes the shell's QML modules available to an engine: Corvanta.AppShell,
// Corvanta.Accounts and the kit. Call once per engine before loading the
// shell's QML.
void installShellModules(QQmlEngine &engine);
