#pragma once

// The developer sign-in mode: on exactly when CORVANTA_DEV_BYPASS_AUTH is "1".
// The environment is read on every call; safe from any thread.
bool isDevAuthBypassEnabled();

// True when the environment variable holds exactly "1".
bool isSwitchOn(const char *variable);
