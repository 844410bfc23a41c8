// Keychain against the real Secret Service of the test's private D-Bus session
// (tools/test.sh starts one with an unlocked gnome-keyring).
#include "awaittask.h"
#include "controlcharacters.h"
#include "keychain.h"

#include <qt6keychain/keychain.h>
#include <QCoroSignal>
#include <QTest>

using testing::await;

class TestKeychain : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void roundTrip_data();
    void roundTrip();
    void saveReplaces();
    void deleteAndMissing();
    void accountsAreIndependent();
    void notUtf8LoadsAsNothing();
    void serviceName_data();
    void serviceName();
    void separateServiceKeepsItemsApart();

private:
    static inline const QStringList kAccounts = {"access_token", "refresh_token", "csrf_token", "user_profile_json"};
};

void TestKeychain::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        QSKIP("No D-Bus session: run the suite with tools/test.sh, which starts one with gnome-keyring");
    // The service is unusable when a save cannot be read back: say so instead of failing every case.
    await(Keychain::save(QStringLiteral("probe"), QStringLiteral("corvanta_probe")));
    QVERIFY2(await(Keychain::load(QStringLiteral("corvanta_probe"))) == QStringLiteral("probe"),
             "the Secret Service does not keep items: is gnome-keyring running and unlocked?");
    await(Keychain::remove(QStringLiteral("corvanta_probe")));
}

void TestKeychain::init()
{
    for (const QString &account : kAccounts)
        await(Keychain::remove(account));
}

void TestKeychain::roundTrip_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("token") << "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ1MSJ9.c2lnbmF0dXJl";
    QTest::newRow("empty") << "";
    QTest::newRow("profile JSON") << R"({"id":"u1","email":"advocate@example.in","first_name":"Aditi"})";
    QTest::newRow("non-ASCII") << "अधिवक्ता — ₹ 1,200";
    QTest::newRow("long") << QString(8000, u'x');
}

void TestKeychain::roundTrip()
{
    QFETCH(QString, value);
    await(Keychain::save(value, QStringLiteral("user_profile_json")));
    const std::optional<QString> loaded = await(Keychain::load(QStringLiteral("user_profile_json")));
    QVERIFY(loaded.has_value());
    QCOMPARE(*loaded, value);
}

void TestKeychain::saveReplaces()
{
    await(Keychain::save(QStringLiteral("old"), QStringLiteral("access_token")));
    await(Keychain::save(QStringLiteral("new"), QStringLiteral("access_token")));
    QCOMPARE(await(Keychain::load(QStringLiteral("access_token"))), std::optional<QString>(QStringLiteral("new")));
    // Exactly one item: after one delete nothing is left.
    await(Keychain::remove(QStringLiteral("access_token")));
    QCOMPARE(await(Keychain::load(QStringLiteral("access_token"))), std::nullopt);
}

void TestKeychain::deleteAndMissing()
{
    QCOMPARE(await(Keychain::load(QStringLiteral("refresh_token"))), std::nullopt);
    await(Keychain::remove(QStringLiteral("refresh_token")));  // nothing there: no error
    await(Keychain::save(QStringLiteral("r1"), QStringLiteral("refresh_token")));
    await(Keychain::remove(QStringLiteral("refresh_token")));
    QCOMPARE(await(Keychain::load(QStringLiteral("refresh_token"))), std::nullopt);
}

void TestKeychain::accountsAreIndependent()
{
    await(Keychain::save(QStringLiteral("a1"), QStringLiteral("access_token")));
    await(Keychain::save(QStringLiteral("{}"), QStringLiteral("user_profile_json")));
    await(Keychain::remove(QStringLiteral("access_token")));
    QCOMPARE(await(Keychain::load(QStringLiteral("access_token"))), std::nullopt);
    QCOMPARE(await(Keychain::load(QStringLiteral("user_profile_json"))), std::optional<QString>(QStringLiteral("{}")));
}

namespace {
QCoro::Task<void> writeRaw(QByteArray bytes, QString account)
{
    QKeychain::WritePasswordJob job(Keychain::service());
    job.setAutoDelete(false);
    job.setKey(account);
    job.setBinaryData(bytes);
    auto finished = qCoro(&job, &QKeychain::Job::finished);
    job.start();
    co_await finished;
}
}  // namespace

void TestKeychain::notUtf8LoadsAsNothing()
{
    await(writeRaw(QByteArray("\xff\xfe\x80 token"), QStringLiteral("csrf_token")));
    QCOMPARE(await(Keychain::load(QStringLiteral("csrf_token"))), std::nullopt);
}

void TestKeychain::serviceName_data()
{
    QTest::addColumn<QByteArray>("chosen");  // CORVANTA_KEYCHAIN_SERVICE; "" unset
    QTest::addColumn<QString>("service");
    const QString app = QStringLiteral(CORVANTA_APP_ID);
    QTest::newRow("unset") << QByteArray() << app;
    QTest::newRow("demo run") << QByteArray(CORVANTA_APP_ID ".demo-4f2a") << app + ".demo-4f2a";
    QTest::newRow("dotted suffix") << QByteArray(CORVANTA_APP_ID ".demo.run_2") << app + ".demo.run_2";
    QTest::newRow("another app's name") << QByteArray("org.example.other") << app;
    QTest::newRow("the id alone and a dot") << QByteArray(CORVANTA_APP_ID ".") << app;
    QTest::newRow("a prefix of the id") << QByteArray(CORVANTA_APP_ID "x.demo") << app;
    QTest::newRow("a suffix that starts with a dot") << QByteArray(CORVANTA_APP_ID "..demo") << app;
    QTest::newRow("a space") << QByteArray(CORVANTA_APP_ID ".demo run") << app;
    QTest::newRow("a slash") << QByteArray(CORVANTA_APP_ID ".demo/run") << app;
    QTest::newRow("too long") << QByteArray(CORVANTA_APP_ID ".") + QByteArray(65, 'd') << app;
    // The whole suffix is checked, to its very end: a trailing line break or
    // other control character is refused like any other stray character.
    const QList<std::pair<const char *, QString>> controls = testing::controlCharacters();
    for (const auto &[name, control] : controls) {
        QTest::addRow("%s at the end", name) << QByteArray(CORVANTA_APP_ID ".demo") + control.toUtf8() << app;
        QTest::addRow("%s before the suffix", name)
            << QByteArray(CORVANTA_APP_ID ".") + control.toUtf8() + "demo" << app;
    }
}

void TestKeychain::serviceName()
{
    QFETCH(QByteArray, chosen);
    QFETCH(QString, service);
    if (chosen.isEmpty())
        qunsetenv("CORVANTA_KEYCHAIN_SERVICE");
    else
        qputenv("CORVANTA_KEYCHAIN_SERVICE", chosen);
    const QString used = Keychain::service();
    qunsetenv("CORVANTA_KEYCHAIN_SERVICE");
    QCOMPARE(used, service);
}

// Items saved under a run's own service name are not the user's, and the
// user's are not the run's: the run starts signed out, and the user's session
// is left as it was.
void TestKeychain::separateServiceKeepsItemsApart()
{
    const QString account = QStringLiteral("refresh_token");
    await(Keychain::save(QStringLiteral("the user's own"), account));

    qputenv("CORVANTA_KEYCHAIN_SERVICE", CORVANTA_APP_ID ".demo-test");
    const std::optional<QString> seenByTheRun = await(Keychain::load(account));
    await(Keychain::save(QStringLiteral("the demo's"), account));
    const std::optional<QString> theRunsOwn = await(Keychain::load(account));
    await(Keychain::remove(account));
    qunsetenv("CORVANTA_KEYCHAIN_SERVICE");

    QCOMPARE(seenByTheRun, std::nullopt);
    QCOMPARE(theRunsOwn, std::optional<QString>(QStringLiteral("the demo's")));
    QCOMPARE(await(Keychain::load(account)), std::optional<QString>(QStringLiteral("the user's own")));
}

QTEST_GUILESS_MAIN(TestKeychain)
#include "tst_keychain.moc"
