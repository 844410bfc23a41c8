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

public:
    static Preferences *instance();
    static Preferences *create(QQmlEngine *, QJSEngine *);

    QString appearance() const;
    void setAppearance(const QString &value);
    bool oviaHidden() const;
    void setOviaHidden(bool value);

    // Reads the file again (tests change it behind the application's back).
    void reload();

Q_SIGNALS:
    void appearanceChanged();
    void oviaHiddenChanged();

private:
    explicit Preferences(QObject *parent = nullptr);
    static QVariant read(const QString &key);
    static void write(const QString &key, const QVariant &value);

    QVariant m_appearance;  // invalid while the key is absent
    QVariant m_oviaHidden;
};
