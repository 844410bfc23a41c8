#pragma once

// Software updates. The app finds out whether a newer version exists and sends
// the user to its download page; it never downloads or runs anything itself
// (installing belongs to the user's package manager).
//
// The update feed is a small JSON document at the "UpdateFeedURL" setting
// (default kDefaultFeedURL), https only (plain http only to a loopback address):
//
//     {"version": "0.2.0",
//      "release_notes": "Faster answers; matters in the sidebar.",
//      "download_url": "https://corvanta.app/download/linux"}
//
// `version` is dotted numbers compared numerically (0.10.0 is newer than 0.9.0);
// `download_url` must be https, and the window names its host next to the
// Download button, since the feed decides where that button leads;
// `release_notes` may be absent.
//
//   SoftwareUpdater   runs a check the user asked for and holds its outcome, which
//                     UpdateWindow.qml shows; `canCheckForUpdates` is false while a
//                     check runs and while there is no usable feed URL.
//   UpdaterController owns the updater for the life of the process.
//   UpdaterManager    the one object the menu and the settings window use: its
//                     `canCheckForUpdates` follows the updater's flag, each value
//                     delivered later on the main thread, so it reads false right
//                     after creation. `UpdaterManager::shared()` is the process's
//                     one manager and the QML singleton `UpdaterManager`.

#include "json.h"
#include "remoteget.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QUrl>
#include <QVersionNumber>

#include <QCoroTask>

#include <optional>

// The feed as it arrives.
struct UpdateFeed {
    QString version = {};
    std::optional<QString> releaseNotes = {};
    QString downloadUrl = {};
    static constexpr auto fields = std::tuple{
        json::field("version", &UpdateFeed::version),
        json::field("releaseNotes", &UpdateFeed::releaseNotes),
        json::field("downloadUrl", &UpdateFeed::downloadUrl),
    };
    bool operator==(const UpdateFeed &) const = default;
};

namespace UpdateFeedRules {

inline constexpr auto kDefaultFeedURL = "https://api.corvanta.app/desktop/linux/update.json";
inline constexpr qint64 kMaxFeedBytes = 64 * 1024;
inline constexpr int kTimeoutMs = 20'000;

// A dotted number version ("0.10.0", "1.2"); nullopt for anything else
// ("1.2-beta", "v1", "", "1..2").
std::optional<QVersionNumber> parseVersion(const QString &text);
// Whether `latest` is newer than the running build's version text. A release
// ("0.9.0", also with build data: "0.9.0+git5") is older than every higher
// version, a pre-release ("0.9.0-beta", "0.9.0~rc1") than its own release too.
// Any other text ("dev", "0.9.0rc1") cannot be compared: nothing is newer.
bool isNewer(const QVersionNumber &latest, const QString &running);
// remote::isAllowedUrl(): https with a host, or http to a loopback address.
bool isAllowedFeedURL(const QUrl &url);
// remote::isAllowedUrl() and https.
bool isAllowedDownloadURL(const QUrl &url);
// The feed URL the settings give: the default while the key is absent; nullopt
// when the stored value is not an allowed URL.
std::optional<QUrl> configuredFeedURL();
// Decodes and checks a feed body; throws std::runtime_error with the user's text.
UpdateFeed parseFeed(const QByteArray &body);

}  // namespace UpdateFeedRules

class SoftwareUpdater : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The updater belongs to the update controller")

    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
    Q_PROPERTY(State state READ state NOTIFY outcomeChanged)
    Q_PROPERTY(QString headline READ headline NOTIFY outcomeChanged)
    Q_PROPERTY(QString detail READ detail NOTIFY outcomeChanged)
    Q_PROPERTY(QString latestVersion READ latestVersion NOTIFY outcomeChanged)
    Q_PROPERTY(QString releaseNotes READ releaseNotes NOTIFY outcomeChanged)
    Q_PROPERTY(QUrl downloadUrl READ downloadUrl NOTIFY outcomeChanged)
    // "Download from corvanta.app" while an update is available, else "".
    Q_PROPERTY(QString downloadSource READ downloadSource NOTIFY outcomeChanged)
    Q_PROPERTY(QString currentVersion READ currentVersion CONSTANT)

public:
    enum class State { Idle, Checking, UpToDate, UpdateAvailable, Failed };
    Q_ENUM(State)

    // `currentVersion` is the running build's version (CORVANTA_VERSION).
    explicit SoftwareUpdater(QString currentVersion = QStringLiteral(CORVANTA_VERSION), QObject *parent = nullptr);

    bool canCheckForUpdates() const { return m_canCheck; }
    State state() const { return m_state; }
    QString headline() const;
    QString detail() const;
    QString latestVersion() const { return m_latestVersion; }
    QString releaseNotes() const { return m_releaseNotes; }
    QUrl downloadUrl() const { return m_downloadUrl; }
    QString downloadSource() const;
    QString currentVersion() const { return m_currentVersion; }
    std::optional<QUrl> feedURL() const { return m_feedURL; }

    // A check the user asked for: checkStarted() at once (the update window shows
    // itself), then the outcome. Ignored while a check runs.
    Q_INVOKABLE void checkForUpdates();
    // Opens the download page of an available update in the browser.
    Q_INVOKABLE bool openDownloadPage() const;
    // Reads "UpdateFeedURL" again (the flag follows).
    void reloadFeedURL();

Q_SIGNALS:
    void canCheckForUpdatesChanged();
    void outcomeChanged();
    void checkStarted();
    void checkFinished();

private:
    QCoro::Task<void> runCheck();
    QCoro::Task<QByteArray> fetch(QUrl url);
    void finish(State state, QString error = {});
    void updateCanCheck();

    const QString m_currentVersion;
    RemoteGet m_get;
    std::optional<QUrl> m_feedURL;
    bool m_canCheck = false;
    State m_state = State::Idle;
    QString m_error;
    QString m_latestVersion;
    QString m_releaseNotes;
    QUrl m_downloadUrl;
};

class UpdaterController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The update controller belongs to the updater manager")
    Q_PROPERTY(SoftwareUpdater *updater READ updater CONSTANT)

public:
    // Created with its updater already started (its feed URL read).
    explicit UpdaterController(QObject *parent = nullptr);
    SoftwareUpdater *updater() const { return m_updater; }

private:
    SoftwareUpdater *const m_updater;
};

class UpdaterManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(UpdaterController *controller READ controller CONSTANT)
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)

public:
    // The process's one manager, created on first use (on the main thread).
    static UpdaterManager *shared();
    static UpdaterManager *create(QQmlEngine *, QJSEngine *);
    // How many managers this process has made, ever.
    static int createdCount() { return s_created; }

    // Tests make their own; the application uses shared(). Not default-constructible,
    // so that QML asks create() for the shared one instead of making another.
    explicit UpdaterManager(QObject *parent);

    UpdaterController *controller() const { return m_controller; }
    bool canCheckForUpdates() const { return m_canCheckForUpdates; }

Q_SIGNALS:
    void canCheckForUpdatesChanged();

private:
    void deliver(bool value);

    UpdaterController *const m_controller;
    bool m_canCheckForUpdates = false;
    static inline int s_created = 0;
};
