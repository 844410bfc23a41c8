#pragma once

class QQmlEngine;

// Makes the shell's QML module Corvanta.AppShell and the kit available to an
// engine. Call once per engine before loading the shell's QML.
void installShellModules(QQmlEngine &engine);
