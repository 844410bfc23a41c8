#pragma once

// Preferences: the one owner of the user's settings in the standard settings
// file ($XDG_CONFIG_HOME/corvanta/settings.json, see jsonsettings.h). Every
// area reads and writes a setting through its property here, never through the
// file with a key of its own, so each key is spelled once, below, and each has
// one change signal.
//
//     Preferences *preferences = Preferences::instance();
//     connect(preferences, &Preferences::voiceSpeedChanged, …);
//     preferences->setVoiceSpeed(0.6);
//
// A read gives the file as it is now, with the key's default where the key is
// missing or holds a value of the wrong type; a default is never written. A
// write is stored at once, and the signal of every setting whose value it
// changed follows. A file that cannot be read is handled as jsonsettings.h
// says: left alone, defaults in use, changes kept for this run.
//
// QML sees the process's instance as the singleton `Preferences` (registered
// by the shell's module, app_shell/preferencesqml.h).
//
// The service's address and the passkey relying party ("APIBaseURL",
// "PasskeyRelyingPartyID") are deployment settings that may sit in either of
// two files; AppConfig reads them, and nothing writes them.

#include <QObject>
#include <QSize>
#include <QString>
#include <QVariant>
#include <QVariantList>

class Preferences : public QObject {
    Q_OBJECT
    // "appearance": "light", "dark", anything else follows the desktop. Default "system".
    Q_PROPERTY(QString appearance READ appearance WRITE setAppearance NOTIFY appearanceChanged FINAL)
    // "chat.oviaHidden": the user closed the assistance pane. Default false.
    Q_PROPERTY(bool oviaHidden READ oviaHidden WRITE setOviaHidden NOTIFY oviaHiddenChanged FINAL)
    // "chat.verifierEnabled": the composer's accuracy mode (fact-check every
    // artifact). On unless the Boolean false is stored.
    Q_PROPERTY(bool verifierEnabled READ verifierEnabled WRITE setVerifierEnabled NOTIFY verifierEnabledChanged FINAL)
    // "voice.speed": the read-aloud speed, a number from 0.3 to 0.7 (a write is
    // held to that range). Default 0.5; a stored number outside it reads as stored.
    Q_PROPERTY(double voiceSpeed READ voiceSpeed WRITE setVoiceSpeed NOTIFY voiceSpeedChanged FINAL)
    // "voice.autoSummarize": speak the summary of a long research task. On
    // unless the Boolean false is stored.
    Q_PROPERTY(bool autoSummarize READ autoSummarize WRITE setAutoSummarize NOTIFY autoSummarizeChanged FINAL)
    // "notifications.researchComplete": notify when a long task finishes. On
    // unless the Boolean false is stored.
    Q_PROPERTY(
        bool notifyOnComplete READ notifyOnComplete WRITE setNotifyOnComplete NOTIFY notifyOnCompleteChanged FINAL)
    // "passkey.promptResolved": the passkey nudge has been answered (or a
    // passkey exists). Default false.
    Q_PROPERTY(bool passkeyPromptResolved READ passkeyPromptResolved WRITE setPasskeyPromptResolved NOTIFY
                   passkeyPromptResolvedChanged FINAL)
    // "passkey.nudgeArmedAt": when the passkey nudge was armed, in seconds since
    // 1970 UTC. Default 0 (not armed).
    Q_PROPERTY(double passkeyNudgeArmedAt READ passkeyNudgeArmedAt WRITE setPasskeyNudgeArmedAt NOTIFY
                   passkeyNudgeArmedAtChanged FINAL)
    // "mainWindow.size": the main window's size at the last quit, stored as
    // {"width": …, "height": …}. An empty size while none is stored.
    Q_PROPERTY(QSize mainWindowSize READ mainWindowSize WRITE setMainWindowSize NOTIFY mainWindowSizeChanged FINAL)
    // "PasskeysEnabled": whether passkeys are offered. On unless false (or the
    // number 0) is stored.
    Q_PROPERTY(bool passkeysEnabled READ passkeysEnabled WRITE setPasskeysEnabled NOTIFY passkeysEnabledChanged FINAL)
    // "UpdateFeedURL": the update feed's address, as stored (invalid while the
    // key is missing); the updater decides whether it is one it may fetch.
    Q_PROPERTY(QVariant updateFeedURL READ updateFeedURL WRITE setUpdateFeedURL NOTIFY updateFeedURLChanged FINAL)

public:
    // The process's one instance, made on first use and never destroyed: there
    // is no other, so every area hears every change.
    static Preferences *instance();

    static constexpr double kDefaultVoiceSpeed = 0.5;
    static constexpr double kMinimumVoiceSpeed = 0.3;
    static constexpr double kMaximumVoiceSpeed = 0.7;

    // Every key, in the order of the properties above.
    static const QString kAppearanceKey;
    static const QString kOviaHiddenKey;
    static const QString kVerifierEnabledKey;
    static const QString kVoiceSpeedKey;
    static const QString kAutoSummarizeKey;
    static const QString kNotifyOnCompleteKey;
    static const QString kPasskeyPromptResolvedKey;
    static const QString kPasskeyNudgeArmedAtKey;
    static const QString kMainWindowSizeKey;
    static const QString kPasskeysEnabledKey;
    static const QString kUpdateFeedURLKey;

    QString appearance() const;
    void setAppearance(const QString &value);
    bool oviaHidden() const;
    void setOviaHidden(bool value);
    bool verifierEnabled() const;
    void setVerifierEnabled(bool value);
    double voiceSpeed() const;
    void setVoiceSpeed(double value);
    bool autoSummarize() const;
    void setAutoSummarize(bool value);
    bool notifyOnComplete() const;
    void setNotifyOnComplete(bool value);
    bool passkeyPromptResolved() const;
    void setPasskeyPromptResolved(bool value);
    double passkeyNudgeArmedAt() const;
    void setPasskeyNudgeArmedAt(double value);
    QSize mainWindowSize() const;
    void setMainWindowSize(QSize value);
    bool passkeysEnabled() const;
    void setPasskeysEnabled(bool value);
    QVariant updateFeedURL() const;
    void setUpdateFeedURL(const QVariant &value);

    // Announces every setting whose value changed since the last write or
    // reload (tests, and anything else, may change the file behind the app's back).
    void reload();

Q_SIGNALS:
    void appearanceChanged();
    void oviaHiddenChanged();
    void verifierEnabledChanged();
    void voiceSpeedChanged();
    void autoSummarizeChanged();
    void notifyOnCompleteChanged();
    void passkeyPromptResolvedChanged();
    void passkeyNudgeArmedAtChanged();
    void mainWindowSizeChanged();
    void passkeysEnabledChanged();
    void updateFeedURLChanged();

private:
    explicit Preferences(QObject *parent = nullptr);
    static QVariant read(const QString &key);
    // Stores `value` under `key` unless it is stored there already, with its
    // type, then announces what changed.
    void write(const QString &key, const QVariant &value);
    // Every property's value, in declaration order.
    QVariantList values() const;
    // Emits the change signal of each property whose value differs from `before`.
    void announce(QVariantList before);

    QVariantList m_announced;  // every property's value at the last write or reload
};
