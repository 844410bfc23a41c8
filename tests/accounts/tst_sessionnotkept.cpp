// A sign-in on a desktop whose keychain cannot keep the session: the test runs
// on a D-Bus session bus of its own with no Secret Service on it (and none that
// the bus could start), as on a desktop without a keyring. The sign-in works,
// and the store says once that the next start will ask for it again, and why.
#include "authstore.h"
#include "awaittask.h"
#include "keychain.h"
#include "standinfixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using standin::Reply;
using standin::Request;
using testing::await;

namespace {

// A session bus that starts nothing on demand: no service folders.
QByteArray busConfig(const QString &folder)
{
    return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n"
           "  <type>session</type>\n"
           "  <listen>unix:dir=" +
           folder.toUtf8() +
           "</listen>\n"
           "  <auth>EXTERNAL</auth>\n"
           "  <policy context=\"default\">\n"
           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n"
           "    <allow own=\"*\"/>\n"
           "  </policy>\n"
           "</busconfig>\n";
}

Reply loginReply()
{
    const QJsonObject user{{"id", "u-1"},
                           {"email", "asha@rao.law"},
                           {"first_name", "Asha"},
                           {"last_name", "Rao"},
                           {"practice_areas", QJsonArray{"Tax"}},
                           {"created_at", "2024-05-01T10:20:30.250Z"}};
    return Reply::json(QJsonDocument(QJsonObject{{"message", "Signed in"},
                                                 {"access_token", "A1"},
                                                 {"refresh_token", "R1"},
                                                 {"csrf_token", "C1"},
                                                 {"user", user}}));
}

}  // namespace

class SessionNotKeptTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_busDir;
    QProcess m_bus;

private Q_SLOTS:
    void initTestCase()
    {
        // Before anything in this process touches D-Bus.
        QVERIFY(m_busDir.isValid());
        QFile config(m_busDir.filePath(QStringLiteral("bus.conf")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(busConfig(m_busDir.path()));
        config.close();
        m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config.fileName(),
                                                    QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!m_bus.waitForStarted())
            QSKIP("dbus-daemon is not installed");
        QVERIFY(m_bus.waitForReadyRead(10000) || m_bus.canReadLine());
        const QByteArray address = m_bus.readLine().trimmed();
        QVERIFY2(address.startsWith("unix:"), address.constData());
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    }

    void cleanupTestCase()
    {
        m_bus.terminate();
        m_bus.waitForFinished(5000);
    }

    void signInTellsTheSessionIsNotKept()
    {
        StandinFixture server(std::nullopt);
        server.route("POST", "/api/auth/login", [](const Request &) { return loginReply(); });
        AuthStore auth(server.api);
        QSignalSpy told(&auth, &AuthStore::sessionNoticeChanged);

        await(auth.login(QStringLiteral("asha@rao.law"), QStringLiteral("pass word")));
        QVERIFY(auth.isAuthenticated());  // the sign-in itself works
        QVERIFY(!auth.lastError());
        QVERIFY(!auth.isLoading());
        QCOMPARE(told.size(), 1);
        const QString notice = auth.sessionNotice();
        QVERIFY2(notice.startsWith(AuthStore::sessionNotKeptText(QString())), qPrintable(notice));
        QVERIFY2(notice.contains(QStringLiteral("The keyring said: ")), qPrintable(notice));  // and why
        QVERIFY(!Keychain::lastFailure().isEmpty());
        QVERIFY2(!notice.contains(QStringLiteral("A1")), "no token in the notice");

        // Once: a refresh that cannot be kept either says nothing more.
        server.route("POST", "/api/auth/refresh", [](const Request &) {
            return Reply::json(QJsonDocument(QJsonObject{{"access_token", "A2"}, {"refresh_token", "R2"}}));
        });
        auth.dismissSessionNotice();
        QVERIFY(await(auth.refresh()));
        QCOMPARE(auth.sessionNotice(), QString());
        QCOMPARE(told.size(), 2);  // the dismissal only

        // A sign-out takes a notice still showing with it.
        await(auth.login(QStringLiteral("asha@rao.law"), QStringLiteral("pass word")));
        QVERIFY(!auth.sessionNotice().isEmpty());
        await(auth.signOut());
        QCOMPARE(auth.sessionNotice(), QString());
    }

    void noticeText_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("expected");
        const QString head = QStringLiteral("You're signed in, but Corvanta couldn't save your session in the system "
                                            "keyring, so you'll need to sign in again next time.");
        QTest::newRow("no reason") << " " << head;
        QTest::newRow("reason") << "No keyring daemon" << head + QStringLiteral(" The keyring said: No keyring daemon.");
        QTest::newRow("reason with its stop") << "Collection is locked.\n"
                                              << head + QStringLiteral(" The keyring said: Collection is locked.");
    }
    void noticeText()
    {
        QFETCH(QString, reason);
        QFETCH(QString, expected);
        QCOMPARE(AuthStore::sessionNotKeptText(reason), expected);
    }
};

QTEST_GUILESS_MAIN(SessionNotKeptTest)
#include "tst_sessionnotkept.moc"
