#include "appconfig.h"

#include "jsonsettings.h"

#include <QHostAddress>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcAPIClient)

namespace {

// The text under `key`, or nullopt when none is stored or it is not text.
std::optional<QString> storedText(QSettings &settings, const QString &key)
{
    const QVariant value = settings.value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

bool isLoopback(const QString &host)
{
    if (host.compare(QLatin1StringView("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// A base URL from settings: nullopt when absent or unusable (then the next place applies).
std::optional<QUrl> usableBaseURL(QSettings &settings)
{
    const std::optional<QString> text = storedText(settings, QStringLiteral("APIBaseURL"));
    if (!text || text->isEmpty())
        return std::nullopt;
    const QUrl url(*text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    const QString shown = url.toDisplayString(QUrl::RemoveUserInfo);
    if (scheme == u"https" && !url.host().isEmpty())
        return url;
    if (scheme == u"http" && isLoopback(url.host()))
        return url;
    const char *why =
        scheme == u"http" ? "plain http is allowed only to a loopback address" : "it must be an https URL with a host";
    qCWarning(lcAPIClient, "APIBaseURL ignored url=%s file=%s reason=%s", qUtf8Printable(shown),
              qUtf8Printable(settings.fileName()), why);
    return std::nullopt;
}

}  // namespace

namespace AppConfig {

QString applicationId()
{
    return QStringLiteral(CORVANTA_APP_ID);
}

QUrl apiBaseURL()
{
    if (auto url = usableBaseURL(*JsonSettings::standard()))
        return *url;
    if (auto url = usableBaseURL(*JsonSettings::suite()))
        return *url;
    return QUrl(QString::fromLatin1(kBuiltInAPIBaseURL));
}

QString passkeyRelyingPartyID()
{
    for (const auto &settings : {JsonSettings::standard(), JsonSettings::suite()}) {
        if (auto id = storedText(*settings, QStringLiteral("PasskeyRelyingPartyID")); id && !id->isEmpty())
            return *id;
    }
    return QString::fromLatin1(kBuiltInSiteDomain);
}

bool passkeysEnabled()
{
    const QVariant value = JsonSettings::standard()->value(QStringLiteral("PasskeysEnabled"));
    switch (value.typeId()) {
        case QMetaType::Bool:
            return value.toBool();
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Double: {
            const double number = value.toDouble();
            if (number == 0.0 || number == 1.0)
                return number == 1.0;
            return true;
        }
        default:
            return true;
    }
}

}  // namespace AppConfig
