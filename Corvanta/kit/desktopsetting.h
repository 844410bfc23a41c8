#pragma once

#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariant>

// One value of the desktop's settings portal (org.freedesktop.portal.Settings):
// read once when asked and followed as it changes. Quiet where there is no
// session bus or no portal: valueChanged simply never comes.
class DesktopSetting : public QObject {
    Q_OBJECT
public:
    DesktopSetting(QString settingNamespace, QString key, QObject *parent = nullptr);

    // Asks the portal for the value; valueChanged follows when it answers.
    void read();

Q_SIGNALS:
    void valueChanged(const QVariant &value);  // unwrapped from the portal's variants

private Q_SLOTS:
    void settingChanged(const QDBusMessage &message);

private:
    QString m_namespace;
    QString m_key;
};
