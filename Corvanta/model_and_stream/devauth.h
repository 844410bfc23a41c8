#pragma once

#include <QString>
#include <QtGlobal>

// The developer sign-in mode: on exactly when CORVANTA_DEV_BYPASS_AUTH is "1".
// Read at every call.
inline bool isDevAuthBypassEnabled()
{
    return qEnvironmentVariable("CORVANTA_DEV_BYPASS_AUTH") == QLatin1String("1");
}
