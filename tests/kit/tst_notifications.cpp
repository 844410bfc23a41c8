/*
 * Checks the notification service against a fake server over a D-Bus session bus. The server lives
 * for the whole run, while init() gives a test its own client connection and service and cleanup()
 * takes them down. Answers arrive through the event loop: posted() brings the id the server gave,
 * sessionOpened() follows a click, and the tests wait for these signals before they look at the
 * state. The server's list of notifications carries over from test to test, so checks read its
 * last entry or count from its size beforehand.
 */
#include "fakenotificationserver.h"
#include "jsonsettings.h"
#include "notificationservice.h"
#include "preferences.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <memory>

namespace {

// A separate connection to the session bus, as another process would have.
QDBusConnection freshConnection(const QString &name)
{
    // Qt keeps bus connections by name: a name still in use gives back the connection already
    // open, so a caller that wants a separate one needs an unused name.
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
}

}  // namespace

class NotificationsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // A skip here skips the whole class, so without a bus no test fails for want of a server.
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("needs a D-Bus session bus (tools/test.sh provides one)");
        // Both names are set before init() first touches the settings, so the test keeps an
        // identity apart from the real application.
        QCoreApplication::setOrganizationName(QStringLiteral("corvanta-tests"));
        QCoreApplication::setApplicationName(QStringLiteral("notifications"));
        m_server = std::make_unique<FakeNotificationServer>();
        QVERIFY(m_server->registerOnBus());
    }

    void init()
    {
        // The counter gives a new connection name per test, client-1, client-2 and so on, so no
        // test picks up an earlier one's connection.
        static int connections = 0;
        m_clientBus = freshConnection(QStringLiteral("client-%1").arg(++connections));
        QVERIFY(m_clientBus.isConnected());
        m_service = std::make_unique<NotificationService>(m_clientBus);
        m_opened.clear();
        m_service->setOnOpenSession([this](const QString &session) { m_opened.append(session); });
        // Puts back the plain set after a test that announced body-markup; with that capability
        // the expected body text differs.
        m_server->setCapabilities({QStringLiteral("actions"), QStringLiteral("body")});
        // A stored false left by an earlier row would silence the posts of later tests.
        JsonSettings::standard()->remove(Preferences::kNotifyOnCompleteKey);
    }

    void cleanup()
    {
        // The service goes first, so that its destructor still runs on an open connection.
        m_service.reset();
        QDBusConnection::disconnectFromBus(m_clientBus.name());
    }

    void notifyArguments()
    {
        // The spy must exist before the post. The signal comes once the server's reply is handled,
        // which happens while the QTRY macro runs the event loop.
        QSignalSpy posted(m_service.get(), &NotificationService::posted);
        const int before = m_server->notifications().size();
        m_service->postResearchComplete(QStringLiteral("S-42"),
                                        QStringLiteral("The limitation period is three years."));
        QTRY_COMPARE(posted.count(), 1);
        QCOMPARE(m_server->notifications().size(), before + 1);

        const FakeNotificationServer::Notification &sent = m_server->notifications().last();
        QCOMPARE(sent.appName, QStringLiteral("Corvanta"));
        // In the Notify call a replaced id of 0 asks for a new notification instead of changing
        // one on screen.
        QCOMPARE(sent.replacesId, 0u);
        QCOMPARE(sent.appIcon, QStringLiteral("app.corvanta.desktop"));  // the installed theme icon
        QCOMPARE(sent.summary, QStringLiteral("Research complete"));
        QCOMPARE(sent.body, QStringLiteral("The limitation period is three years."));
        // The "default" action is what a click on the notification itself invokes; the click tests
        // use the same key.
        QVERIFY(sent.actions.contains(QStringLiteral("default")));
        // Actions travel as one flat list of key and label pairs, so an odd length would mean a
        // key without its label.
        QCOMPARE(sent.actions.size() % 2, 0);
        QCOMPARE(sent.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("app.corvanta.desktop"));
        // A timeout of -1 leaves it to the server when the notification expires.
        QCOMPARE(sent.expireTimeout, -1);

        const uint id = posted.first().at(0).toUInt();
        QCOMPARE(id, sent.id);
        const NotificationService::Issued issued = m_service->issued().value(id);
        QCOMPARE(issued.sessionId, QStringLiteral("S-42"));
        // The identifier is the session id followed by a UUID in upper case. The \A and \z anchors
        // make the whole string match, so no braces or trailing text get through.
        static const QRegularExpression identifier(
            QStringLiteral("\\Aresearch-S-42-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\z"));
        QVERIFY2(identifier.match(issued.identifier).hasMatch(), qPrintable(issued.identifier));
    }

    // Two completions of one conversation: two notifications with their own identifiers.
    void twoCompletionsTwoNotifications()
    {
        QSignalSpy posted(m_service.get(), &NotificationService::posted);
        m_service->postResearchComplete(QStringLiteral("S-1"), QStringLiteral("first"));
        // The second post goes out before the first is answered, so two requests are under way at
        // once and their ids must not be mixed up.
        m_service->postResearchComplete(QStringLiteral("S-1"), QStringLiteral("second"));
        QTRY_COMPARE(posted.count(), 2);
        const uint a = posted.at(0).at(0).toUInt();
        const uint b = posted.at(1).at(0).toUInt();
        QVERIFY(a != b);
        QVERIFY(m_service->issued().value(a).identifier != m_service->issued().value(b).identifier);
        QVERIFY(m_service->issued().value(b).identifier.startsWith(QStringLiteral("research-S-1-")));
    }

    void setting_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("posts");
        // An invalid QVariant stands for a missing key: setting() then stores nothing.
        QTest::newRow("absent") << QVariant() << true;
        QTest::newRow("true") << QVariant(true) << true;
        QTest::newRow("false") << QVariant(false) << false;
        // The text "false" is not a Boolean false, so the notification is still posted.
        QTest::newRow("false as text") << QVariant(QStringLiteral("false")) << true;
        QTest::newRow("not a Boolean") << QVariant(QStringLiteral("sometimes")) << true;
    }

    // Only a stored false switches it off. A marker posted afterwards proves the
    // first call reached the server or did not, without waiting on a clock.
    void setting()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, posts);
        if (stored.isValid())
            JsonSettings::standard()->setValue(Preferences::kNotifyOnCompleteKey, stored);
        const int before = m_server->notifications().size();
        m_service->postResearchComplete(QStringLiteral("S-setting"), QStringLiteral("answer"));

        // The marker must go out whatever the row stored, so the setting is removed first. This
        // relies on the service having read it during the call above.
        JsonSettings::standard()->remove(Preferences::kNotifyOnCompleteKey);
        QSignalSpy posted(m_service.get(), &NotificationService::posted);
        m_service->postResearchComplete(QStringLiteral("S-marker"), QStringLiteral("marker"));
        // Where the first call posts too, its signal may also land in this spy, so the wait is for
        // the marker's session id and not for a count.
        QTRY_VERIFY(!posted.isEmpty() && posted.last().at(1).toString() == QLatin1String("S-marker"));
        // With 5 notifications beforehand, a row that posts ends at 7 and a row that does not at
        // 6. Entry 5, the first new one, is then "answer" or "marker".
        QCOMPARE(m_server->notifications().size(), before + (posts ? 2 : 1));
        QCOMPARE(m_server->notifications().at(before).summary, QStringLiteral("Research complete"));
        QCOMPARE(m_server->notifications().at(before).body,
                 posts ? QStringLiteral("answer") : QStringLiteral("marker"));
    }

    void previewBody_data()
    {
        QTest::addColumn<QString>("preview");
        QTest::addColumn<QString>("body");
        // The limit is 220 characters as a reader sees them, not UTF-16 units. With 219 letters in
        // front, the next visible character is the last that fits, however many units it takes.
        const QString a219(219, QLatin1Char('a'));
        const QString thumbs = QStringLiteral("\U0001F44D\U0001F3FD");  // thumbs up, medium skin tone
        const QString accented = QStringLiteral("e\u0301");             // e and a combining acute
        QTest::newRow("empty") << QString() << "Your answer is ready.";
        QTest::newRow("blank is kept") << "  "
                                       << "  ";
        QTest::newRow("short") << "Section 138 NI Act applies."
                               << "Section 138 NI Act applies.";
        QTest::newRow("220") << QString(220, QLatin1Char('x')) << QString(220, QLatin1Char('x'));
        QTest::newRow("221") << QString(221, QLatin1Char('x')) << QString(220, QLatin1Char('x'));
        // The emoji is four UTF-16 units but one visible character, so the body is 223 units long;
        // a cut at 220 units would split it.
        QTest::newRow("emoji at 220") << a219 + thumbs + "tail" << a219 + thumbs;
        // The first accented letter is number 220 and keeps its combining mark, giving 221 units;
        // the second is dropped whole.
        QTest::newRow("accent at 220") << a219 + accented + accented << a219 + accented;
        QTest::newRow("surrounding space kept") << " answer \n"
                                                << " answer \n";
    }

    void previewBody()
    {
        QFETCH(QString, preview);
        QFETCH(QString, body);
        QCOMPARE(NotificationService::previewBody(preview), body);
    }

    // A server that reads markup gets the answer's text escaped, never as markup.
    void markupIsEscaped()
    {
        // The capability has to be announced before the post. The quotes are escaped as well as
        // the angle brackets and the ampersand.
        m_server->setCapabilities({QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("body-markup")});
        QSignalSpy posted(m_service.get(), &NotificationService::posted);
        m_service->postResearchComplete(QStringLiteral("S-m"), QStringLiteral("<a href=\"x\">Click</a> & more"));
        QTRY_COMPARE(posted.count(), 1);
        QCOMPARE(m_server->notifications().last().body,
                 QStringLiteral("&lt;a href=&quot;x&quot;&gt;Click&lt;/a&gt; &amp; more"));
    }

    // A click raises the window and opens the conversation, once.
    void clickOpensSession()
    {
        // The test never shows this window itself, so its being visible later is the service's
        // doing.
        QWindow window;
        m_service->setWindow(&window);
        QSignalSpy posted(m_service.get(), &NotificationService::posted);
        QSignalSpy opened(m_service.get(), &NotificationService::sessionOpened);
        m_service->postResearchComplete(QStringLiteral("S-click"), QStringLiteral("answer"));
        QTRY_COMPARE(posted.count(), 1);
        const uint id = posted.first().at(0).toUInt();

        // The server hands over a focus token just before the click; the window is raised with it.
        qunsetenv("XDG_ACTIVATION_TOKEN");
        // The token signal carries the same id as the click and is sent first; the service has to
        // hold it until the click comes.
        QDBusMessage token = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                        QStringLiteral("org.freedesktop.Notifications"),
                                                        QStringLiteral("ActivationToken"));
        token << id << QStringLiteral("token-123");
        QVERIFY(QDBusConnection::sessionBus().send(token));
        m_server->invokeAction(id, QStringLiteral("default"));
        QTRY_COMPARE(opened.count(), 1);
        QCOMPARE(qgetenv("XDG_ACTIVATION_TOKEN"), QByteArray("token-123"));
        qunsetenv("XDG_ACTIVATION_TOKEN");
        QCOMPARE(opened.first().at(0).toString(), QStringLiteral("S-click"));
        QCOMPARE(m_opened, QStringList{QStringLiteral("S-click")});
        QVERIFY(window.isVisible());
        // A used id is dropped, so a second click on the same notification would find no
        // conversation to open.
        QVERIFY(!m_service->issued().contains(id));
    }

    // Without a callback a click only raises the window.
    void clickWithoutCallback()
    {
        QWindow window;
        m_service->setWindow(&window);
        // Takes away the callback set in init(). The service must cope with an empty one and still
        // emit sessionOpened().
        m_service->setOnOpenSession(nullptr);
        QSignalSpy posted(m_service.get(), &NotificationService::posted);
        QSignalSpy opened(m_service.get(), &NotificationService::sessionOpened);
        m_service->postResearchComplete(QStringLiteral("S-raise"), QString());
        QTRY_COMPARE(posted.count(), 1);
        m_server->invokeAction(posted.first().at(0).toUInt(), QStringLiteral("default"));
        QTRY_COMPARE(opened.count(), 1);
        QVERIFY(window.isVisible());
        QVERIFY(m_opened.isEmpty());
    }

    // ActionInvoked from a connection that does not own the notification name is
    // ignored, even for an id we issued; the real server's click still works.
    void foreignSenderIgnored()
    {
        QSignalSpy posted(m_service.get(), &NotificationService::posted);
        QSignalSpy opened(m_service.get(), &NotificationService::sessionOpened);
        m_service->postResearchComplete(QStringLiteral("S-victim"), QStringLiteral("answer"));
        QTRY_COMPARE(posted.count(), 1);
        const uint id = posted.first().at(0).toUInt();

        // The bus stamps a signal with its sender's unique name, so this connection cannot pass
        // for the server even with the same path, interface and id.
        QDBusConnection intruder = freshConnection(QStringLiteral("intruder"));
        QVERIFY(intruder.isConnected());
        QDBusMessage forged = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                         QStringLiteral("org.freedesktop.Notifications"),
                                                         QStringLiteral("ActionInvoked"));
        forged << id << QStringLiteral("default");
        // An expected message that never comes fails the test, so this proves the foreign signal
        // arrived and was refused. The counts below could not: had it been accepted, the id would
        // be used up and one opening would still be seen.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^action ignored id=")));
        QVERIFY(intruder.send(forged));
        // A round trip on the intruder's connection: the bus has routed its signal before the real one.
        QVERIFY(intruder.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications")).value());
        QDBusConnection::disconnectFromBus(intruder.name());

        m_server->invokeAction(id, QStringLiteral("default"));
        QTRY_COMPARE(opened.count(), 1);
        QCOMPARE(m_opened, QStringList{QStringLiteral("S-victim")});
    }

    // After sign-out no click opens anything: the ids are forgotten and the notifications closed.
    void resetForgetsIssuedIds()
    {
        QSignalSpy posted(m_service.get(), &NotificationService::posted);
        QSignalSpy opened(m_service.get(), &NotificationService::sessionOpened);
        m_service->postResearchComplete(QStringLiteral("S-old-user"), QStringLiteral("answer"));
        QTRY_COMPARE(posted.count(), 1);
        const uint old = posted.first().at(0).toUInt();

        m_service->forgetUser();
        // The ids are gone as soon as forgetUser() returns, while closing on the server goes over
        // the bus and has to be waited for.
        QVERIFY(m_service->issued().isEmpty());
        QTRY_VERIFY(m_server->closed().contains(old));
        // Nothing can be waited for when a click is ignored. The later click on the new
        // notification serves as the marker: once it has opened its session, an accepted old click
        // would show up in m_opened before it.
        m_server->invokeAction(old, QStringLiteral("default"));

        m_service->postResearchComplete(QStringLiteral("S-new-user"), QStringLiteral("answer"));
        QTRY_COMPARE(posted.count(), 2);
        m_server->invokeAction(posted.last().at(0).toUInt(), QStringLiteral("default"));
        QTRY_COMPARE(opened.count(), 1);
        QCOMPARE(m_opened, QStringList{QStringLiteral("S-new-user")});
    }

    void authorizationAskedOnce()
    {
        QSignalSpy changed(m_service.get(), &NotificationService::hasRequestedAuthChanged);
        QVERIFY(!m_service->hasRequestedAuth());
        m_service->requestAuthorization();
        // The second call finds the flag already set and must not signal a change again.
        m_service->requestAuthorization();
        QVERIFY(m_service->hasRequestedAuth());
        QCOMPARE(changed.count(), 1);
    }

private:
    // Shared by the tests of the run; made in initTestCase().
    std::unique_ptr<FakeNotificationServer> m_server;
    std::unique_ptr<NotificationService> m_service;
    // QDBusConnection has no default constructor, so this starts as an unconnected one with an
    // empty name until init() assigns the real connection.
    QDBusConnection m_clientBus{QString()};
    // Session ids handed to the callback, in the order of the clicks; emptied by init().
    QStringList m_opened;
};

// The click tests create a QWindow, which needs a GUI application object; the guiless main would
// make only a QCoreApplication.
QTEST_MAIN(NotificationsTest)
#include "tst_notifications.moc"
