#include "softwareupdater.h"

#include "apierror.h"
#include "linkopener.h"
#include "remoteget.h"
#include "updatelog.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <stdexcept>

namespace {

// A failure whose text the update window shows as it stands.
struct CheckFailure : std::runtime_error {
    explicit CheckFailure(const QString &text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

QString malformed()
{
    return UpdateFeedRules::malformedText();
}

}  // namespace

SoftwareUpdater::SoftwareUpdater(QString currentVersion, QObject *parent)
    : QObject(parent), m_currentVersion(std::move(currentVersion))
{
    reloadFeedURL();
}

void SoftwareUpdater::reloadFeedURL()
{
    m_feedURL = UpdateFeedRules::configuredFeedURL();
    updateCanCheck();
}

void SoftwareUpdater::updateCanCheck()
{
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
    runCheck();
}

bool SoftwareUpdater::openDownloadPage() const
{
    if (m_state != State::UpdateAvailable || !UpdateFeedRules::isAllowedDownloadURL(m_downloadUrl))
        return false;
    return LinkOpener::instance()->openUrl(m_downloadUrl);
}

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
    const QPointer<SoftwareUpdater> self(this);
    m_feedURL = UpdateFeedRules::configuredFeedURL();
    m_latestVersion.clear();
    m_releaseNotes.clear();
    m_downloadUrl.clear();
    m_state = State::Checking;
    m_error.clear();
    Q_EMIT outcomeChanged();
    updateCanCheck();
    Q_EMIT checkStarted();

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

    m_latestVersion = feed->version;
    if (!UpdateFeedRules::isNewer(*UpdateFeedRules::parseVersion(feed->version), m_currentVersion)) {
        finish(State::UpToDate);
        co_return;
    }
    m_releaseNotes = feed->releaseNotes.value_or(QString());
    m_downloadUrl = QUrl(feed->downloadUrl, QUrl::StrictMode);
    finish(State::UpdateAvailable);
}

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
