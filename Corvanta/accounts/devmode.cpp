#include "devmode.h"

#include <QByteArray>
#include <QtGlobal>

bool isSwitchOn(const char *variable)
{
    return qgetenv(variable) == "1";
}

bool isDevAuthBypassEnabled()
{
    return isSwitchOn("CORVANTA_DEV_BYPASS_AUTH");
}
