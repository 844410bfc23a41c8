#include "loginform.h"

#include "appconfig.h"

#include <QVariantMap>

QString LoginForm::submitLabel(bool isLoading)
{
    return isLoading ? QStringLiteral("Signing in\u2026") : QStringLiteral("Sign In");
}

QString LoginForm::appVersion()
{
    return appVersion(QStringLiteral(CORVANTA_VERSION));
}

QUrl LoginForm::homeURL()
{
    return QUrl(QStringLiteral("https://") + QLatin1StringView(AppConfig::kBuiltInSiteDomain) + u'/');
}

QUrl LoginForm::loginURL()
{
    return homeURL().resolved(QUrl(QStringLiteral("/login")));
}

QString LoginForm::serverNotice()
{
    return serverNotice(AppConfig::apiBaseURLSetting());
}

QString LoginForm::serverNotice(const AppConfig::BaseURLSetting &setting)
{
    const QString server = setting.url.toDisplayString(QUrl::RemoveUserInfo);
    if (!setting.refusedReason.isEmpty()) {
        return QStringLiteral("The server set in %1 (\u201c%2\u201d) was not used: %3. Signing in to %4.")
            .arg(setting.refusedFile, setting.refusedValue, setting.refusedReason, server);
    }
    if (setting.configured)
        return QStringLiteral("Signing in to %1 (set in the settings file).").arg(server);
    return {};
}

QString LoginForm::webLinkText()
{
    return QStringLiteral("Need an account or lost your password? Continue on ") +
           QLatin1StringView(AppConfig::kBuiltInSiteDomain) + QStringLiteral(" \u2192");
}

const QVariantList &LoginForm::benefits()
{
    static const QVariantList list = [] {
        const auto benefit = [](const char *icon, const char *title, const char *description) {
            return QVariantMap{{QStringLiteral("icon"), QString::fromUtf8(icon)},
                               {QStringLiteral("title"), QString::fromUtf8(title)},
                               {QStringLiteral("description"), QString::fromUtf8(description)}};
        };
        return QVariantList{
            benefit("person.2", "Multi-Agent AI", "4 specialized agents working together"),
            benefit("clock", "24/7 Availability", "Research anytime, anywhere"),
            benefit("rosette", "Orvel-Grade Accuracy", "Citation-accurate legal opinions"),
            benefit("lock.shield", "Secure & Private", "Your data stays protected"),
        };
    }();
    return list;
}
