/*
 * Answers notification calls on the session bus and keeps what they carried. Calls from the bus
 * arrive at the adaptor, which forwards them to the server object; signals go the other way, the
 * server looking up its adaptor child and emitting on it. Clients can reach neither until
 * registerOnBus() has succeeded.
 */
#include "fakenotificationserver.h"

#include <QDBusConnection>

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
}  // namespace

FakeNotificationServer::FakeNotificationServer(QObject *parent) : QObject(parent)
{
    // The parent owns the adaptor, and registerObject() exports it along with this object.
    new FakeNotificationAdaptor(this);
}

FakeNotificationServer::~FakeNotificationServer()
{
    // The process shares this connection, so an instance that failed to register must not remove
    // what another one registered.
    if (m_registered) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterObject(kPath);
        bus.unregisterService(kService);
    }
}

bool FakeNotificationServer::registerOnBus()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    if (!bus.registerObject(kPath, this))
        return false;
    if (!bus.registerService(kService)) {
        // Leaves nothing behind on failure, so the path is free for another attempt.
        bus.unregisterObject(kPath);
        return false;
    }
    m_registered = true;
    return true;
}

uint FakeNotificationServer::notify(const QString &appName, uint replacesId, const QString &appIcon,
                                    const QString &summary, const QString &body, const QStringList &actions,
                                    const QVariantMap &hints, int expireTimeout)
{
    // A replacement keeps its id and uses up no new one: replacesId 0, 1, 0 in turn return 1, 1,
    // 2.
    const uint id = replacesId ? replacesId : m_nextId++;
    m_notifications.append({id, appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout});
    // Directly connected slots run before the caller has received the id.
    emit notified(id);
    return id;
}

void FakeNotificationServer::closeNotification(uint id)
{
    m_closed.append(id);
    // In the notification specification, reason 3 means closed by a CloseNotification call.
    emitClosed(id, 3);
}

void FakeNotificationServer::invokeAction(uint id, const QString &actionKey)
{
    auto *adaptor = findChild<FakeNotificationAdaptor *>();
    emit adaptor->ActionInvoked(id, actionKey);
}

void FakeNotificationServer::emitClosed(uint id, uint reason)
{
    auto *adaptor = findChild<FakeNotificationAdaptor *>();
    emit adaptor->NotificationClosed(id, reason);
}

FakeNotificationAdaptor::FakeNotificationAdaptor(FakeNotificationServer *server)
    : QDBusAbstractAdaptor(server), m_server(server)
{
    setAutoRelaySignals(false);
}

uint FakeNotificationAdaptor::Notify(const QString &app_name, uint replaces_id, const QString &app_icon,
                                     const QString &summary, const QString &body, const QStringList &actions,
                                     const QVariantMap &hints, int expire_timeout)
{
    return m_server->notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout);
}

void FakeNotificationAdaptor::CloseNotification(uint id)
{
    m_server->closeNotification(id);
}

QStringList FakeNotificationAdaptor::GetCapabilities()
{
    return m_server->capabilities();
}

QString FakeNotificationAdaptor::GetServerInformation(QString &vendor, QString &version, QString &spec_version)
{
    // QtDBus sends the return value first, then the reference parameters in order.
    vendor = QStringLiteral("Corvanta tests");
    version = QStringLiteral("1.0");
    spec_version = QStringLiteral("1.2");
    return QStringLiteral("fake-notifications");
}
