#include "loginform.h"

#include "appconfig.h"

#include <QVariantMap>

QString LoginForm::submitLabel(bool isLoading)
{
    return isLoading ? tr("Signing in\u2026") : tr("Sign In");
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
        return tr("The server set in %1 (\u201c%2\u201d) was not used: %3. Signing in to %4.")
            .arg(setting.refusedFile, setting.refusedValue, setting.refusedReason, server);
    }
    if (setting.configured)
        return tr("Signing in to %1 (set in the settings file).").arg(server);
    return {};
}

QString LoginForm::webLinkText()
{
    return tr("Need an account or lost your password? Continue on %1 \u2192")
        .arg(QLatin1StringView(AppConfig::kBuiltInSiteDomain));
}

const QVariantList &LoginForm::benefits()
{
    static const QVariantList list = [] {
        const auto benefit = [](const char *icon, const char *title, const char *description) {
            return QVariant::fromValue(
                LoginBenefit{QString::fromUtf8(icon), LoginForm::tr(title), LoginForm::tr(description)});
        };
        return QVariantList{
            benefit("person.2", QT_TR_NOOP("Multi-Agent AI"), QT_TR_NOOP("4 specialized agents working together")),
            benefit("clock", QT_TR_NOOP("24/7 Availability"), QT_TR_NOOP("Research anytime, anywhere")),
            benefit("rosette", QT_TR_NOOP("Orvel-Grade Accuracy"), QT_TR_NOOP("Citation-accurate legal opinions")),
            benefit("lock.shield", QT_TR_NOOP("Secure & Private"), QT_TR_NOOP("Your data stays protected")),
        };
    }();
    return list;
}
