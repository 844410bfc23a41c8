/*
 * Decides, without keeping state, where the update check may go and what it may believe.
 * configuredFeedURL() yields the address for the request, parseFeed() turns the answer into an
 * UpdateFeed or throws, and isNewer() then weighs its version against the running build. A feed
 * that parseFeed() returns has a version that parseVersion() accepts, so callers may dereference
 * that result.
 */
#include "updatefeed.h"

#include "preferences.h"
#include "remoteget.h"
#include "updatelog.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <stdexcept>

Q_LOGGING_CATEGORY(lcUpdates, CORVANTA_APP_ID ".updates")

namespace UpdateFeedRules {

std::optional<QVersionNumber> parseVersion(const QString &text)
{
    // Nine digits per part keep each number inside an int: 999999999 is below 2147483647.
    static const QRegularExpression dotted(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,9}(\\.[0-9]{1,9}){0,3}")));
    if (!dotted.match(text).hasMatch())
        return std::nullopt;
    // Trailing zeros dropped, so "1.2" and "1.2.0" are the same version.
    return QVersionNumber::fromString(text).normalized();
}

bool isNewer(const QVersionNumber &latest, const QString &running)
{
    static const QRegularExpression numbered(
        QRegularExpression::anchoredPattern(QStringLiteral("([0-9]{1,9}(?:\\.[0-9]{1,9}){0,3})([-~+].*)?")));
    const QRegularExpressionMatch match = numbered.match(running);
    if (!match.hasMatch())
        return false;
    const int order = QVersionNumber::compare(latest, QVersionNumber::fromString(match.captured(1)).normalized());
    // With latest 0.9.0 and running "0.9.0-beta", the numbers tie and the '-' makes the release
    // newer; "0.9.0+git5" ties too, but '+' gives false.
    const bool preRelease = match.capturedLength(2) > 0 && running.at(match.capturedStart(2)) != u'+';
    return order > 0 || (order == 0 && preRelease);
}

bool isAllowedFeedURL(const QUrl &url)
{
    return remote::isAllowedUrl(url);
}

bool isAllowedDownloadURL(const QUrl &url)
{
    // A page the browser opens: https only, even on this computer.
    return remote::isAllowedUrl(url) && url.scheme().toLower() == u"https";
}

std::optional<QUrl> configuredFeedURL()
{
    const QVariant stored = Preferences::instance()->updateFeedURL();
    if (!stored.isValid())
        return QUrl(QString::fromLatin1(kDefaultFeedURL));
    // A stored value that is not a string becomes an empty URL here, and the type test below turns
    // it down.
    const QUrl url(stored.typeId() == QMetaType::QString ? stored.toString() : QString(), QUrl::StrictMode);
    if (stored.typeId() == QMetaType::QString && isAllowedFeedURL(url))
        return url;
    qCWarning(lcUpdates,
              "UpdateFeedURL ignored url=%s reason=it must be an https URL with a host, or http to a "
              "loopback address",
              qUtf8Printable(url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)));
    return std::nullopt;
}

QString malformedText()
{
    // A free function has no tr(), so the context is named by hand.
    return QCoreApplication::translate("SoftwareUpdater", "The update information from the server could not be read.");
}

UpdateFeed parseFeed(const QByteArray &body)
{
    UpdateFeed feed;
    try {
        feed = json::decodeBytes<UpdateFeed>(body, json::KeyStrategy::SnakeCase);
    } catch (const std::exception &) {
        throw std::runtime_error(malformedText().toStdString());
    }
    if (!parseVersion(feed.version))
        throw std::runtime_error(malformedText().toStdString());
    if (!isAllowedDownloadURL(QUrl(feed.downloadUrl, QUrl::StrictMode)))
        throw std::runtime_error(malformedText().toStdString());
    return feed;
}

}  // namespace UpdateFeedRules
