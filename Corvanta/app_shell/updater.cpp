/*
 * Runs an update check as a coroutine and publishes its progress through signals.
 * checkForUpdates() starts runCheck(), which reads the setting, announces the check, waits for
 * fetch(), passes the body to parseFeed() and hands the result to finish(). Problems on the way
 * travel as CheckFailure, whose text ends up in detail(). The texts and the can-check flag follow
 * from m_state, so it has to be set before the signals go out. UpdaterManager mirrors that flag
 * through queued calls.
 */
#include "updater.h"

#include "apierror.h"
#include "linkopener.h"
#include "preferences.h"
#include "remoteget.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <stdexcept>

Q_LOGGING_CATEGORY(lcUpdates, CORVANTA_APP_ID ".updates")

namespace {

// A failure whose text the update window shows as it stands.
struct CheckFailure : std::runtime_error {
    // toStdString() writes UTF-8 and fromStdString() in text() reads it back, so translated
    // letters survive the trip through what().
    explicit CheckFailure(const QString &text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

QString malformed()
{
    return SoftwareUpdater::tr("The update information from the server could not be read.");
}

}  // namespace

namespace UpdateFeedRules {

std::optional<QVersionNumber> parseVersion(const QString &text)
{
    static const QRegularExpression dotted(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{1,9}){0,3}$"));
    if (!dotted.match(text).hasMatch())
        return std::nullopt;
    // Trailing zeros dropped, so "1.2" and "1.2.0" are the same version.
    return QVersionNumber::fromString(text).normalized();
}

bool isNewer(const QVersionNumber &latest, const QString &running)
{
    static const QRegularExpression numbered(QStringLiteral("^([0-9]{1,9}(?:\\.[0-9]{1,9}){0,3})([-~+].*)?$"));
    const QRegularExpressionMatch match = numbered.match(running);
    if (!match.hasMatch())
        return false;
    const int order = QVersionNumber::compare(latest, QVersionNumber::fromString(match.captured(1)).normalized());
    // The length test comes first because capturedStart(2) is -1 when there is no suffix, which is
    // no index for at(). Running "0.10.0~rc1" against latest 0.10.0 gives order 0 and a '~', hence
    // true.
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
    const QUrl url(stored.typeId() == QMetaType::QString ? stored.toString() : QString(), QUrl::StrictMode);
    if (stored.typeId() == QMetaType::QString && isAllowedFeedURL(url))
        return url;
    // User info and query are cut from the logged address, since either can carry credentials.
    qCWarning(lcUpdates,
              "UpdateFeedURL ignored url=%s reason=it must be an https URL with a host, or http to a "
              "loopback address",
              qUtf8Printable(url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)));
    return std::nullopt;
}

UpdateFeed parseFeed(const QByteArray &body)
{
    UpdateFeed feed;
    try {
        // SnakeCase pairs the feed's "download_url" and "release_notes" with the camel-case names
        // in UpdateFeed::fields.
        feed = json::decodeBytes<UpdateFeed>(body, json::KeyStrategy::SnakeCase);
    } catch (const std::exception &) {
        throw CheckFailure(malformed());
    }
    // runCheck() dereferences parseVersion(feed.version) without a test and relies on this check.
    if (!parseVersion(feed.version))
        throw CheckFailure(malformed());
    if (!isAllowedDownloadURL(QUrl(feed.downloadUrl, QUrl::StrictMode)))
        throw CheckFailure(malformed());
    return feed;
}

}  // namespace UpdateFeedRules

// ---------------------------------------------------------------------------
// SoftwareUpdater

SoftwareUpdater::SoftwareUpdater(QString currentVersion, QObject *parent)
    : QObject(parent), m_currentVersion(std::move(currentVersion))
{
    reloadFeedURL();
}

void SoftwareUpdater::reloadFeedURL()
{
    // During a check this leaves the running request alone, which works on its own copy of the
    // URL, and the flag stays false until finish().
    m_feedURL = UpdateFeedRules::configuredFeedURL();
    updateCanCheck();
}

void SoftwareUpdater::updateCanCheck()
{
    // Derived from m_state and m_feedURL, so call this after changing either one; the signal goes
    // out just when the result differs.
    const bool canCheck = m_state != State::Checking && m_feedURL.has_value();
    if (canCheck == m_canCheck)
        return;
    m_canCheck = canCheck;
    Q_EMIT canCheckForUpdatesChanged();
}

QString SoftwareUpdater::headline() const
{
    switch (m_state) {
        case State::Idle:
            return {};
        case State::Checking:
            return tr("Checking for updates\u2026");
        case State::UpToDate:
            return tr("You're up to date.");
        case State::UpdateAvailable:
            return tr("Corvanta %1 is available.").arg(m_latestVersion);
        case State::Failed:
            return tr("Couldn't check for updates.");
    }
    return {};
}

QString SoftwareUpdater::detail() const
{
    switch (m_state) {
        case State::Idle:
        case State::Checking:
            return {};
        case State::UpToDate:
            // isNewer() is also false for a version it cannot compare. Build "dev" with release
            // 0.9.0 lands here and reads "The newest release is Corvanta 0.9.0; this build is
            // dev.", not a claim to be the newest.
            if (!UpdateFeedRules::parseVersion(m_currentVersion))
                return tr("The newest release is Corvanta %1; this build is %2.")
                    .arg(m_latestVersion, m_currentVersion);
            return tr("Corvanta %1 is the newest version.").arg(m_currentVersion);
        case State::UpdateAvailable:
            return tr("You have version %1. Get the new version from its download page or through your package "
                      "manager.")
                .arg(m_currentVersion);
        case State::Failed:
            return m_error;
    }
    return {};
}

QString SoftwareUpdater::downloadSource() const
{
    if (m_state != State::UpdateAvailable)
        return {};
    // The host as DNS has it (xn-- for international names), so that letters
    // that look alike cannot pass for another site.
    return tr("Download from %1").arg(m_downloadUrl.host(QUrl::FullyEncoded));
}

void SoftwareUpdater::checkForUpdates()
{
    if (m_state == State::Checking)
        return;
    // The returned task is dropped on purpose: a QCoro task starts running at once and carries on
    // without its handle.
    runCheck();
}

bool SoftwareUpdater::openDownloadPage() const
{
    if (m_state != State::UpdateAvailable || !UpdateFeedRules::isAllowedDownloadURL(m_downloadUrl))
        return false;
    return LinkOpener::instance()->openUrl(m_downloadUrl);
}

// Ends a check. Callers store version, notes and URL first, because outcomeChanged() makes readers
// fetch them all. The flag is updated before checkFinished(), so a listener to that signal may
// start another check.
void SoftwareUpdater::finish(State state, QString error)
{
    m_state = state;
    m_error = std::move(error);
    Q_EMIT outcomeChanged();
    updateCanCheck();
    Q_EMIT checkFinished();
}

QCoro::Task<void> SoftwareUpdater::runCheck()
{
    // Becomes null if the updater is destroyed while the coroutine waits for the network.
    const QPointer<SoftwareUpdater> self(this);
    // Read afresh for each check, so a changed setting counts even without reloadFeedURL().
    m_feedURL = UpdateFeedRules::configuredFeedURL();
    m_latestVersion.clear();
    m_releaseNotes.clear();
    m_downloadUrl.clear();
    // Set before the first signal, so a slot that calls checkForUpdates() again is turned away.
    m_state = State::Checking;
    m_error.clear();
    Q_EMIT outcomeChanged();
    updateCanCheck();
    Q_EMIT checkStarted();

    // Tested after checkStarted(), so the window is already showing when this failure arrives.
    if (!m_feedURL) {
        // Nothing is requested from an address that is not allowed.
        finish(State::Failed, tr("The update address in the settings (UpdateFeedURL) must be an https address."));
        co_return;
    }

    std::optional<UpdateFeed> feed;
    QString failure;
    try {
        const QUrl url = *m_feedURL;
        const QByteArray body = co_await fetch(url);
        feed = UpdateFeedRules::parseFeed(body);
    } catch (const CheckFailure &error) {
        // Kept in a local, as members must not be touched before the test of self below.
        failure = error.text();
    } catch (const std::exception &) {
        failure = malformed();
    }
    if (!self)
        co_return;
    if (!feed) {
        qCWarning(lcUpdates, "update check failed reason=%s", qUtf8Printable(failure));
        finish(State::Failed, failure);
        co_return;
    }

    // Stored for both outcomes, as detail() can name the release when nothing newer is offered.
    // Notes and URL stay empty in that case.
    m_latestVersion = feed->version;
    if (!UpdateFeedRules::isNewer(*UpdateFeedRules::parseVersion(feed->version), m_currentVersion)) {
        finish(State::UpToDate);
        co_return;
    }
    m_releaseNotes = feed->releaseNotes.value_or(QString());
    m_downloadUrl = QUrl(feed->downloadUrl, QUrl::StrictMode);
    finish(State::UpdateAvailable);
}

// Turns each kind of RemoteGetFailure into a text for the user; other exceptions pass through to
// runCheck(), which reports them as unreadable information.
QCoro::Task<QByteArray> SoftwareUpdater::fetch(QUrl url)
{
    // A named value: g++ 12 destroys a braced temporary in a co_await expression twice.
    const RemoteGet::Limits limits{.maxBytes = UpdateFeedRules::kMaxFeedBytes,
                                   .timeoutMs = UpdateFeedRules::kTimeoutMs,
                                   .accept = "application/json"};
    try {
        co_return co_await m_get.get(url, limits);
    } catch (const RemoteGetFailure &failure) {
        switch (failure.kind()) {
            case RemoteGetFailure::Kind::RefusedUrl:
                throw CheckFailure(tr("The update address in the settings (UpdateFeedURL) must be an https address."));
            case RemoteGetFailure::Kind::RefusedRedirect:
                throw CheckFailure(tr("The update server redirected to an address that is not https."));
            // A body over 65536 bytes (64 * 1024) is reported like one that cannot be decoded.
            case RemoteGetFailure::Kind::TooLarge:
                throw CheckFailure(malformed());
            case RemoteGetFailure::Kind::Transport:
                throw CheckFailure(TransportError::describe(failure.code()));
            case RemoteGetFailure::Kind::HttpStatus:
                throw CheckFailure(tr("The update server answered with HTTP %1.").arg(failure.status()));
        }
        throw CheckFailure(malformed());
    }
}

// ---------------------------------------------------------------------------
// UpdaterController, UpdaterManager

UpdaterController::UpdaterController(QObject *parent)
    : QObject(parent), m_updater(new SoftwareUpdater(QStringLiteral(CORVANTA_VERSION), this))
{
}

UpdaterManager::UpdaterManager(QObject *parent) : QObject(parent), m_controller(new UpdaterController(this))
{
    ++s_created;
    // The updater's flag, its present value and every change, each delivered on a
    // later turn of the main thread's event loop.
    SoftwareUpdater *updater = m_controller->updater();
    connect(updater, &SoftwareUpdater::canCheckForUpdatesChanged, this,
            [this, updater] { deliver(updater->canCheckForUpdates()); });
    // The updater set its flag in its own constructor, before the connection above existed, so the
    // first value has to be sent by hand.
    deliver(updater->canCheckForUpdates());
}

void UpdaterManager::deliver(bool value)
{
    // The value is captured now and queued calls run in the order posted, so the last change wins.
    // With this as context, calls still pending are dropped when the manager is destroyed.
    QMetaObject::invokeMethod(
        this,
        [this, value] {
            // Compared on delivery, not on posting: a first false matches the initial value and
            // emits nothing.
            if (m_canCheckForUpdates == value)
                return;
            m_canCheckForUpdates = value;
            Q_EMIT canCheckForUpdatesChanged();
        },
        Qt::QueuedConnection);
}

// Call it first once the application object exists; before that the parent would be null and
// nothing would delete the manager.
UpdaterManager *UpdaterManager::shared()
{
    // Lives as long as the application object; never replaced.
    static UpdaterManager *const manager = new UpdaterManager(QCoreApplication::instance());
    return manager;
}

UpdaterManager *UpdaterManager::create(QQmlEngine *, QJSEngine *)
{
    // The engine must not delete this object, which belongs to the application, hence the C++
    // ownership set below.
    UpdaterManager *manager = shared();
    QJSEngine::setObjectOwnership(manager, QJSEngine::CppOwnership);
    return manager;
}
