// The sign-in screen as a screen reader on Linux finds it: through Qt's
// AT-SPI bridge on the accessibility bus, read by a second connection as any
// reader would read it. Runs on X (xvfb-run) with the bridge always on, inside
// the tests' D-Bus session, which starts the accessibility bus on demand.

#include "accountsmodule.h"
#include "apiclient.h"
#include "authstore.h"
#include "palette.h"
#include "qmlharness.h"
#include "standinfixture.h"
#include "testenv.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QDBusVariant>
#include <QFont>
#include <QGuiApplication>
#include <QTest>

namespace {

// AT-SPI's role for a field whose text is hidden.
constexpr uint kPasswordTextRole = 40;

// The texts of the change events sent to the platform's bridge (Qt Quick 6.4's
// fields send only their cursor's moves, but a change event must not carry a
// password either).
QStringList g_heard;
void hearChange(QAccessibleEvent *event)
{
    switch (event->type()) {
        case QAccessible::TextInserted:
            g_heard << static_cast<QAccessibleTextInsertEvent *>(event)->textInserted();
            break;
        case QAccessible::TextRemoved:
            g_heard << static_cast<QAccessibleTextRemoveEvent *>(event)->textRemoved();
            break;
        case QAccessible::TextUpdated:
            g_heard << static_cast<QAccessibleTextUpdateEvent *>(event)->textRemoved()
                    << static_cast<QAccessibleTextUpdateEvent *>(event)->textInserted();
            break;
        default:
            break;
    }
}

}  // namespace

class LoginAtspiTest : public QObject {
    Q_OBJECT

    // Calls `method` of `interface` on the object of `item` in this process's
    // bridge, and waits for the answer while the bridge (on this thread) makes it.
    QVariant ask(QQuickItem *item, const QString &interface, const QString &method, const QVariantList &arguments = {})
    {
        const QString path = QStringLiteral("/org/a11y/atspi/accessible/%1")
                                 .arg(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(item)));
        QDBusMessage call = QDBusMessage::createMethodCall(m_bridge, path, interface, method);
        call.setArguments(arguments);
        QDBusPendingCall pending = m_reader->asyncCall(call);
        if (!QTest::qWaitFor([&] { return pending.isFinished(); }, 10000) || pending.isError()) {
            qWarning() << method << pending.error().message();
            return {};
        }
        const QDBusMessage reply = pending.reply();
        if (reply.arguments().isEmpty())
            return {};
        const QVariant first = reply.arguments().constFirst();
        return first.canConvert<QDBusVariant>() ? first.value<QDBusVariant>().variant() : first;
    }
    QString property(QQuickItem *item, const QString &interface, const QString &name)
    {
        return ask(item, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), {interface, name})
            .toString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(testenv::isolated());
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QGuiApplication::setFont(QFont(QStringLiteral("Inter")));
        QAccessible::installUpdateHandler(hearChange);

        // The accessibility bus, as a reader finds it.
        const QDBusReply<QString> address = QDBusConnection::sessionBus().call(
            QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                           QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
        QVERIFY2(address.isValid(), qPrintable(address.error().message()));
        m_reader =
            std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address.value(), QStringLiteral("reader")));
        QVERIFY(m_reader->isConnected());

        m_server = std::make_unique<StandinFixture>(std::nullopt);
        m_auth = std::make_unique<AuthStore>(m_server->api);
        m_harness = std::make_unique<QmlHarness>();
        installAccountsModule(m_harness->engine());
        QVERIFY2(
            m_harness->loadSource(R"(
            import Corvanta.Accounts
            import QtQuick
            Item {
                id: root
                required property var auth
                LoginView { anchors.fill: parent; auth: root.auth }
            })",
                                  {{QStringLiteral("auth"), QVariant::fromValue(static_cast<QObject *>(m_auth.get()))}},
                                  QSize(1280, 800)),
            qPrintable(m_harness->errors()));
        QVERIFY(QAccessible::isActive());

        // This process's own connection to the accessibility bus: the bridge's.
        const QStringList names = m_reader->interface()->registeredServiceNames().value();
        for (const QString &name : names)
            if (name.startsWith(u':') && name != m_reader->baseService() &&
                m_reader->interface()->servicePid(name).value() == uint(QCoreApplication::applicationPid()))
                m_bridge = name;
        QVERIFY2(!m_bridge.isEmpty(), qPrintable(names.join(u' ')));
    }

    void cleanupTestCase()
    {
        m_harness.reset();
        m_auth.reset();
        m_server.reset();
        m_reader.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("reader"));
    }

    // The password field is named "Password", is a password field, and reads
    // as its mask: the characters typed reach no reader, neither through the
    // text a reader asks for nor through the change events as they are typed.
    void passwordField()
    {
        QQuickItem *email = m_harness->find(QStringLiteral("login.email"));
        QQuickItem *password = m_harness->find(QStringLiteral("login.password"));
        QVERIFY(email && password);
        m_harness->click(email);
        m_harness->type(QStringLiteral("asha@example.in"));
        g_heard.clear();
        m_harness->click(password);
        m_harness->type(QStringLiteral("Qz"));
        m_harness->key(Qt::Key_Backspace);
        m_harness->type(QStringLiteral("z7"));
        QCOMPARE(password->property("text").toString(), QStringLiteral("Qz7"));

        const QString accessible = QStringLiteral("org.a11y.atspi.Accessible");
        const QString text = QStringLiteral("org.a11y.atspi.Text");
        QCOMPARE(property(email, accessible, QStringLiteral("Name")), QStringLiteral("Email"));
        QCOMPARE(property(password, accessible, QStringLiteral("Name")), QStringLiteral("Password"));
        QCOMPARE(ask(password, accessible, QStringLiteral("GetRole")).toUInt(), kPasswordTextRole);

        // The e-mail field, the control: the same calls read what was typed.
        QCOMPARE(ask(email, text, QStringLiteral("GetText"), {0, -1}).toString(), QStringLiteral("asha@example.in"));
        const QString mask(3, password->property("passwordCharacter").toString().front());
        QCOMPARE(ask(password, text, QStringLiteral("GetText"), {0, -1}).toString(), mask);
        QStringList read;
        QList<int> characters;  // as the bridge gives them, not always a UTF-16 code
        for (int offset = 0; offset < 3; ++offset) {
            characters << ask(password, text, QStringLiteral("GetCharacterAtOffset"), {offset}).toInt();
            for (uint boundary = 0; boundary < 7; ++boundary)  // character, word, sentence and line starts and ends
                for (const char *method : {"GetTextAtOffset", "GetTextBeforeOffset", "GetTextAfterOffset"})
                    read << ask(password, text, QLatin1StringView(method), {offset, boundary}).toString();
        }
        const QString all = read.join(u'|') + u'|' + g_heard.join(u'|');
        for (const QChar typed : QStringLiteral("Qz7")) {
            QVERIFY2(!all.contains(typed), qPrintable(all));
            QVERIFY(!characters.contains(typed.unicode()));
        }
    }

private:
    std::unique_ptr<QDBusConnection> m_reader;
    QString m_bridge;
    std::unique_ptr<StandinFixture> m_server;
    std::unique_ptr<AuthStore> m_auth;
    std::unique_ptr<QmlHarness> m_harness;
};

QTEST_MAIN(LoginAtspiTest)
#include "tst_loginatspi.moc"
