#pragma once

class QQmlEngine;

// Makes Corvanta.Accounts (the sign-in screen) and the kit it uses available
// to an engine. Call once per engine before loading the screen.
void installAccountsModule(QQmlEngine &engine);
