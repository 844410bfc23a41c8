/*
 * Fetches one desktop setting over the session D-Bus and reports it through valueChanged. The
 * constructor subscribes to the portal's change signal, and read() asks for the present value
 * without blocking; both answers are unwrapped to a plain value before they are emitted.
 */
#include "desktopsetting.h"

#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalSettings = QStringLiteral("org.freedesktop.portal.Settings");

// The portal wraps the value in one or two variants depending on its version.
QVariant unwrap(QVariant value)
{
    // A value in two variants takes two turns, a bare one none.
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

}  // namespace

DesktopSetting::DesktopSetting(QString settingNamespace, QString key, QObject *parent)
    : QObject(parent), m_namespace(std::move(settingNamespace)), m_key(std::move(key))
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The subscription is not narrowed to one setting, so the slot has to compare namespace and
    // key itself.
    if (bus.isConnected())
        bus.connect(kPortalService, kPortalPath, kPortalSettings, QStringLiteral("SettingChanged"), this,
                    SLOT(settingChanged(QDBusMessage)));
}

void DesktopSetting::read()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage read =
        QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalSettings, QStringLiteral("Read"));
    read << m_namespace << m_key;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        // The typed reply checks the answer's signature too: an error or a value of another type
        // is invalid, and nothing is emitted.
        const QDBusPendingReply<QDBusVariant> reply = *call;
        if (reply.isValid())
            Q_EMIT valueChanged(unwrap(QVariant::fromValue(reply.value())));
    });
}

void DesktopSetting::settingChanged(const QDBusMessage &message)
{
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() == 3 && arguments.at(0).toString() == m_namespace && arguments.at(1).toString() == m_key)
        Q_EMIT valueChanged(unwrap(arguments.at(2)));
}
