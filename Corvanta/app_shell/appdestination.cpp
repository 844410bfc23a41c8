#include "appdestination.h"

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
            return QStringLiteral("Chat");
        case Vault:
            return QStringLiteral("Vault");
        case Matters:
            return QStringLiteral("Matters");
        case Dashboard:
            return QStringLiteral("Dashboard");
        case Referrals:
            return QStringLiteral("Briefcase");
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
