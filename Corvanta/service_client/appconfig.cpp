/*
 * Resolves the service URL and the passkey domain from two settings files, with built-in values as
 * the last resort. Both lookups try the standard file before the suite file and stop at the first
 * usable value. baseURLFrom() judges one file and logs a refusal; apiBaseURLSetting() combines the
 * two results and keeps the first refusal for display.
 */
#include "appconfig.h"

#include "apiclient.h"
#include "jsonsettings.h"
#include "remoteget.h"

#include <QCoreApplication>

namespace {

// The text under `key`, or nullopt when none is stored or it is not text.
std::optional<QString> storedText(QSettings &settings, const QString &key)
{
    const QVariant value = settings.value(key);
    // toString() would turn the number 5 into "5", so the type is tested first; an absent key
    // gives an invalid QVariant and fails here too.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

// One of three outcomes: url set, refusedReason set, or all empty when nothing is stored. Test
// refusedReason, not refusedValue, which can be empty for a value that is not text.
struct Candidate {
    std::optional<QUrl> url;  // usable
    QString refusedValue, refusedReason;
};

// A base URL from settings: none when absent, refused with a reason when unusable
// (then the next place applies).
Candidate baseURLFrom(QSettings &settings)
{
    const QVariant value = settings.value(QStringLiteral("APIBaseURL"));
    if (!value.isValid() || value.isNull())
        return {};
    Candidate refused;
    if (value.typeId() != QMetaType::QString) {
        refused.refusedValue = value.toString();
        refused.refusedReason = QCoreApplication::translate("AppConfig", "it is not text");
    } else {
        const QString text = value.toString();
        if (text.isEmpty())
            return {};
        // StrictMode keeps QUrl from repairing malformed text into a URL the user did not write.
        const QUrl url(text, QUrl::StrictMode);
        refused.refusedValue = url.isValid() ? url.toDisplayString(QUrl::RemoveUserInfo) : text;
        switch (remote::checkUrl(url)) {
            case remote::UrlCheck::Allowed:
                return {url, {}, {}};
            case remote::UrlCheck::NotAUrl:
                refused.refusedReason = QCoreApplication::translate("AppConfig", "it is not a URL");
                break;
            case remote::UrlCheck::UserInfo:
                refused.refusedReason =
                    QCoreApplication::translate("AppConfig", "it must not hold a user name or password");
                break;
            case remote::UrlCheck::PlainHttp:
                refused.refusedReason =
                    QCoreApplication::translate("AppConfig", "plain http is allowed only to a loopback address");
                break;
            case remote::UrlCheck::NoHost:
            case remote::UrlCheck::OtherScheme:
                refused.refusedReason = QCoreApplication::translate("AppConfig", "it must be an https URL with a host");
                break;
        }
    }
    qCWarning(lcAPIClient, "APIBaseURL ignored url=%s file=%s reason=%s", qUtf8Printable(refused.refusedValue),
              qUtf8Printable(settings.fileName()), qUtf8Printable(refused.refusedReason));
    return refused;
}

}  // namespace

namespace AppConfig {

// A refusal in the standard file is reported even when the suite file then supplies the URL:
// configured is true and refusedFile names the standard file. If both are refused, the built-in
// URL is used and the standard file's reason stays.
BaseURLSetting apiBaseURLSetting()
{
    BaseURLSetting setting;
    for (const QString &path : {JsonSettings::standardPath(), JsonSettings::suitePath()}) {
        const Candidate candidate = baseURLFrom(*JsonSettings::open(path));
        if (candidate.url) {
            setting.url = *candidate.url;
            setting.configured = true;
            return setting;
        }
        if (!candidate.refusedReason.isEmpty() && setting.refusedReason.isEmpty()) {
            setting.refusedValue = candidate.refusedValue;
            setting.refusedReason = candidate.refusedReason;
            setting.refusedFile = path;
        }
    }
    setting.url = QUrl(QString::fromLatin1(kBuiltInAPIBaseURL));
    return setting;
}

// Repeats the whole lookup, so a refused value is logged again on each call.
QUrl apiBaseURL()
{
    return apiBaseURLSetting().url;
}

QString passkeyRelyingPartyID()
{
    // An empty or non-text value moves on to the next file without a log line.
    for (const auto &settings : {JsonSettings::standard(), JsonSettings::suite()}) {
        if (auto id = storedText(*settings, QStringLiteral("PasskeyRelyingPartyID")); id && !id->isEmpty())
            return *id;
    }
    return QString::fromLatin1(kBuiltInSiteDomain);
}

}  // namespace AppConfig
