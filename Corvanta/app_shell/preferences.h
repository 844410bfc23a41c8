#pragma once

// The user's settings that the shell reads and writes, bound to the standard
// settings file ($XDG_CONFIG_HOME/corvanta/settings.json). A default is what a
// missing key reads as; it is never written. A write is stored at once.
//
// QML sees the process's instance as the singleton `Preferences`.

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariant>

class Preferences : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // "appearance": "light", "dark", anything else follows the desktop. Default "system".
    Q_PROPERTY(QString appearance READ appearance WRITE setAppearance NOTIFY appearanceChanged)
    // "chat.oviaHidden": the user closed the assistance pane. Default false.
    Q_PROPERTY(bool oviaHidden READ oviaHidden WRITE setOviaHidden NOTIFY oviaHiddenChanged)
    // "voice.speed": the read-aloud speed, a number from 0.3 to 0.7. Default 0.5.
    Q_PROPERTY(double voiceSpeed READ voiceSpeed WRITE setVoiceSpeed NOTIFY voiceSpeedChanged)
    // "voice.autoSummarize": speak the summary of a long research task. Default true.
    Q_PROPERTY(bool autoSummarize READ autoSummarize WRITE setAutoSummarize NOTIFY autoSummarizeChanged)
    // "notifications.researchComplete": notify when a long task finishes. Default true.
    Q_PROPERTY(bool notifyOnComplete READ notifyOnComplete WRITE setNotifyOnComplete NOTIFY notifyOnCompleteChanged)

public:
    static Preferences *instance();
    static Preferences *create(QQmlEngine *, QJSEngine *);

    QString appearance() const;
    void setAppearance(const QString &value);
    bool oviaHidden() const;
    void setOviaHidden(bool value);
    double voiceSpeed() const;
    void setVoiceSpeed(double value);
    bool autoSummarize() const;
    void setAutoSummarize(bool value);
    bool notifyOnComplete() const;
    void setNotifyOnComplete(bool value);

    static constexpr double kDefaultVoiceSpeed = 0.5;
    static constexpr double kMinimumVoiceSpeed = 0.3;
    static constexpr double kMaximumVoiceSpeed = 0.7;

    // Keeps the palette's appearance on the "appearance" setting from now on, so a
    // change in the settings window recolours every window at once.
    static void bindPalette();

    // Reads the file again (tests change it behind the application's back).
    void reload();

Q_SIGNALS:
    void appearanceChanged();
    void oviaHiddenChanged();
    void voiceSpeedChanged();
    void autoSummarizeChanged();
    void notifyOnCompleteChanged();

private:
    explicit Preferences(QObject *parent = nullptr);
    static QVariant read(const QString &key);
    static void write(const QString &key, const QVariant &value);

    QVariant m_appearance;  // invalid while the key is absent
    QVariant m_oviaHidden;
    QVariant m_voiceSpeed;
    QVariant m_autoSummarize;
    QVariant m_notifyOnComplete;
};
