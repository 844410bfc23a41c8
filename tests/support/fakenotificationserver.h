#pragma once

#include <QDBusAbstractAdaptor>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// A stand-in for the desktop's notification daemon: it owns the name
// org.freedesktop.Notifications on the session bus, records every Notify call
// and can send ActionInvoked and NotificationClosed as the daemon would.
class FakeNotificationServer : public QObject {
    Q_OBJECT
public:
    struct Notification {
        uint id = 0;
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = 0;
    };

    explicit FakeNotificationServer(QObject *parent = nullptr);
    ~FakeNotificationServer() override;

    bool registerOnBus();  // false when the name is taken or there is no session bus
    const QList<Notification> &notifications() const { return m_notifications; }
    const QList<uint> &closed() const { return m_closed; }

    // What GetCapabilities answers; "actions" and "body" unless changed.
    QStringList capabilities() const { return m_capabilities; }
    void setCapabilities(const QStringList &capabilities) { m_capabilities = capabilities; }

    void invokeAction(uint id, const QString &actionKey);
    void emitClosed(uint id, uint reason);

    // The adaptor's slots forward here.
    uint notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int expireTimeout);
    void closeNotification(uint id);

Q_SIGNALS:
    void notified(uint id);

private:
    QList<Notification> m_notifications;
    QList<uint> m_closed;
    QStringList m_capabilities{QStringLiteral("actions"), QStringLiteral("body")};
    uint m_nextId = 1;
    bool m_registered = false;
};

class FakeNotificationAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit FakeNotificationAdaptor(FakeNotificationServer *server);

public Q_SLOTS:
    uint Notify(const QString &app_name, uint replaces_id, const QString &app_icon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int expire_timeout);
    void CloseNotification(uint id);
    QStringList GetCapabilities();
    QString GetServerInformation(QString &vendor, QString &version, QString &spec_version);

Q_SIGNALS:
    void ActionInvoked(uint id, const QString &action_key);
    void NotificationClosed(uint id, uint reason);

private:
    FakeNotificationServer *m_server;
};
