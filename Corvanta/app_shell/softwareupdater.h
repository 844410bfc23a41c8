#pragma once

// Software updates. The app finds out whether a newer version exists and sends
// the user to its download page; it never downloads or runs anything itself
// (installing belongs to the user's package manager). The feed and its rules:
// updatefeed.h.
//
// SoftwareUpdater runs a check the user asked for and holds its outcome, which
// UpdateWindow.qml shows; `canCheckForUpdates` is false while a check runs and
// while there is no usable feed URL. UpdaterController (updatercontroller.h)
// owns it for the life of the process.

#include "remoteget.h"
#include "updatefeed.h"

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <optional>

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
