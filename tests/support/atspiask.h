#pragma once

// A screen reader's question to Qt's AT-SPI bridge in this process, once the
// bridge is on the bus:
//
//     const QString bridge = testing::atspiBridge(*reader);
//     const QVariant name = testing::askAtspi(*reader, bridge, path,
//                                             "org.freedesktop.DBus.Properties", "Get",
//                                             {"org.a11y.atspi.Accessible", "Name"});

#include <QAccessible>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QString>
#include <QTest>
#include <QVariant>
#include <QVariantList>

namespace testing {

// The name on the accessibility bus of this process's bridge, as `reader` (a
// connection to that bus) finds it, once the bridge is up. Qt starts the bridge
// with the application but joins the bus asynchronously: on a loaded machine a
// test's first question, or its first key (which the bridge passes to the
// accessibility registry), can come before it. Empty when it never came.
inline QString atspiBridge(const QDBusConnection &reader, int timeoutMs = 20000)
{
    QString bridge;
    const bool joined = QTest::qWaitFor(
        [&] {
            if (!QAccessible::isActive())
                return false;
            const QStringList names = reader.interface()->registeredServiceNames().value();
            for (const QString &name : names)
                if (name.startsWith(u':') && name != reader.baseService() &&
                    reader.interface()->servicePid(name).value() == uint(QCoreApplication::applicationPid()))
                    bridge = name;
            return !bridge.isEmpty();
        },
        timeoutMs);
    return joined ? bridge : QString();
}

// Calls `method` of `interface` on the object at `path` of `bridge` (a name on
// the accessibility bus) over `reader` (a connection to that bus), and waits
// for the answer while the bridge (on this thread) makes it. The answer's first
// value, a variant's content unwrapped; invalid when the bridge has no such
// object or answers with an error.
inline QVariant askAtspi(const QDBusConnection &reader, const QString &bridge, const QString &path,
                         const QString &interface, const QString &method, const QVariantList &arguments = {})
{
    QDBusMessage call = QDBusMessage::createMethodCall(bridge, path, interface, method);
    call.setArguments(arguments);
    QDBusPendingCall pending = reader.asyncCall(call);
    if (!QTest::qWaitFor([&] { return pending.isFinished(); }, 10000) || pending.isError())
        return {};
    const QDBusMessage reply = pending.reply();
    if (reply.arguments().isEmpty())
        return {};
    const QVariant first = reply.arguments().constFirst();
    return first.canConvert<QDBusVariant>() ? first.value<QDBusVariant>().variant() : first;
}

}  // namespace testing
