#include "appdestination.h"

#include <QCoreApplication>

namespace AppDestination {

Value fromStartScreen(const QString &value)
{
    if (value == u"vault")
        return Vault;
    if (value == u"matters")
        return Matters;
    if (value == u"dashboard")
        return Dashboard;
    if (value == u"referrals" || value == u"briefcase")
        return Referrals;
    return Chat;
}

Value initial()
{
    return fromStartScreen(qEnvironmentVariable("CORVANTA_START_SCREEN"));
}

QString title(Value destination)
{
    switch (destination) {
        case Chat:
            return QCoreApplication::translate("AppDestination", "Chat");
        case Vault:
            return QCoreApplication::translate("AppDestination", "Vault");
        case Matters:
            return QCoreApplication::translate("AppDestination", "Matters");
        case Dashboard:
            return QCoreApplication::translate("AppDestination", "Dashboard");
        case Referrals:
            return QCoreApplication::translate("AppDestination", "Briefcase");
    }
    return {};
}

QString screenIdentifier(Value destination)
{
    switch (destination) {
        case Chat:
            return QStringLiteral("screen.chat");
        case Vault:
            return QStringLiteral("screen.vault");
        case Matters:
            return QStringLiteral("screen.matters");
        case Dashboard:
            return QStringLiteral("screen.dashboard");
        case Referrals:
            return QStringLiteral("screen.referrals");
    }
    return {};
}

}  // namespace AppDestination
