// AppConfig and the JSON settings files, in the test's own XDG_CONFIG_HOME.
#include "appconfig.h"
#include "jsonsettings.h"
#include "testenv.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

class TestAppConfig : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void jsonFormatKeepsTypes();
    void filesLiveWhereTheReadmeSays();
    void apiBaseURL_data();
    void apiBaseURL();
    void relyingPartyID_data();
    void relyingPartyID();
    void passkeysEnabled_data();
    void passkeysEnabled();
    void valuesAreReadAfresh();
    void handWrittenFile();

private:
    static void write(const QString &path, const QJsonObject &object);
};

void TestAppConfig::initTestCase()
{
    QVERIFY2(testenv::isolated(), "refusing to touch the real user's settings");
}

void TestAppConfig::init()
{
    testenv::resetConfig();
}

// Replaces a settings file's content. Written through QSettings, which shares one
// cache per file within a process: a file rewritten behind its back within the same
// millisecond and with the same size would not be noticed.
void TestAppConfig::write(const QString &path, const QJsonObject &object)
{
    auto settings = JsonSettings::open(path);
    settings->clear();
    for (auto it = object.begin(); it != object.end(); ++it)
        settings->setValue(it.key(), it.value().toVariant());
    settings->sync();
    QCOMPARE(settings->status(), QSettings::NoError);
}

void TestAppConfig::jsonFormatKeepsTypes()
{
    {
        auto settings = JsonSettings::standard();
        settings->setValue(QStringLiteral("chat.verifierEnabled"), true);
        settings->setValue(QStringLiteral("voice.speed"), 0.45);
        settings->setValue(QStringLiteral("passkey.nudgeArmedAt"), 1714550400);
        settings->setValue(QStringLiteral("appearance"), QStringLiteral("false"));
    }
    QFile file(JsonSettings::standardPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject written = QJsonDocument::fromJson(file.readAll()).object();
    QCOMPARE(written.value(QStringLiteral("chat.verifierEnabled")), QJsonValue(true));
    QCOMPARE(written.value(QStringLiteral("voice.speed")), QJsonValue(0.45));
    QCOMPARE(written.value(QStringLiteral("appearance")), QJsonValue(QStringLiteral("false")));

    auto settings = JsonSettings::standard();
    QCOMPARE(settings->value(QStringLiteral("chat.verifierEnabled")).typeId(), QMetaType::Bool);
    QCOMPARE(settings->value(QStringLiteral("voice.speed")).toDouble(), 0.45);
    QCOMPARE(settings->value(QStringLiteral("passkey.nudgeArmedAt")).toLongLong(), 1714550400);
    QCOMPARE(settings->value(QStringLiteral("appearance")).typeId(), QMetaType::QString);
}

void TestAppConfig::filesLiveWhereTheReadmeSays()
{
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    QCOMPARE(JsonSettings::standardPath(), config + QStringLiteral("/corvanta/settings.json"));
    QCOMPARE(JsonSettings::suitePath(), config + QStringLiteral("/corvanta/app.corvanta.desktop.json"));
}

void TestAppConfig::apiBaseURL_data()
{
    QTest::addColumn<QJsonObject>("standard");
    QTest::addColumn<QJsonObject>("suite");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("warns");  // a URL that parses but is refused is logged
    const QString builtIn = QString::fromLatin1(AppConfig::kBuiltInAPIBaseURL);
    QTest::newRow("absent everywhere") << QJsonObject() << QJsonObject() << builtIn << false;
    QTest::newRow("standard") << QJsonObject{{"APIBaseURL", "https://api.example.in"}}
                              << QJsonObject{{"APIBaseURL", "https://suite.example.in"}} << "https://api.example.in"
                              << false;
    QTest::newRow("empty standard, suite")
        << QJsonObject{{"APIBaseURL", ""}} << QJsonObject{{"APIBaseURL", "https://suite.example.in"}}
        << "https://suite.example.in" << false;
    QTest::newRow("path kept") << QJsonObject{{"APIBaseURL", "https://api.example.in/service/"}} << QJsonObject()
                               << "https://api.example.in/service/" << false;
    QTest::newRow("loopback http") << QJsonObject{{"APIBaseURL", "http://127.0.0.1:8765"}} << QJsonObject()
                                   << "http://127.0.0.1:8765" << false;
    QTest::newRow("localhost http") << QJsonObject{{"APIBaseURL", "http://localhost:8765"}} << QJsonObject()
                                    << "http://localhost:8765" << false;
    QTest::newRow("IPv6 loopback") << QJsonObject{{"APIBaseURL", "http://[::1]:8765"}} << QJsonObject()
                                   << "http://[::1]:8765" << false;
    QTest::newRow("plain http elsewhere")
        << QJsonObject{{"APIBaseURL", "http://api.example.in"}} << QJsonObject() << builtIn << true;
    QTest::newRow("plain http elsewhere, suite")
        << QJsonObject{{"APIBaseURL", "http://10.0.0.5"}} << QJsonObject{{"APIBaseURL", "https://suite.example.in"}}
        << "https://suite.example.in" << true;
    QTest::newRow("no host") << QJsonObject{{"APIBaseURL", "https:///api"}} << QJsonObject() << builtIn << true;
    QTest::newRow("other scheme") << QJsonObject{{"APIBaseURL", "file:///etc/passwd"}} << QJsonObject() << builtIn
                                  << true;
    QTest::newRow("not text") << QJsonObject{{"APIBaseURL", 42}} << QJsonObject() << builtIn << false;
    QTest::newRow("does not parse") << QJsonObject{{"APIBaseURL", "https://exa mple.in"}} << QJsonObject() << builtIn
                                    << false;
}

void TestAppConfig::apiBaseURL()
{
    QFETCH(QJsonObject, standard);
    QFETCH(QJsonObject, suite);
    QFETCH(QString, expected);
    QFETCH(bool, warns);
    write(JsonSettings::standardPath(), standard);
    write(JsonSettings::suitePath(), suite);
    if (warns)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^APIBaseURL ignored url=.* reason=")));
    QCOMPARE(AppConfig::apiBaseURL(), QUrl(expected));
}

void TestAppConfig::relyingPartyID_data()
{
    QTest::addColumn<QJsonObject>("standard");
    QTest::addColumn<QJsonObject>("suite");
    QTest::addColumn<QString>("expected");
    const QString builtIn = QString::fromLatin1(AppConfig::kBuiltInSiteDomain);
    QTest::newRow("absent") << QJsonObject() << QJsonObject() << builtIn;
    QTest::newRow("empty standard, absent suite")
        << QJsonObject{{"PasskeyRelyingPartyID", ""}} << QJsonObject() << builtIn;
    QTest::newRow("a blank counts") << QJsonObject{{"PasskeyRelyingPartyID", " "}} << QJsonObject() << " ";
    QTest::newRow("suite") << QJsonObject() << QJsonObject{{"PasskeyRelyingPartyID", "staging.example.in"}}
                           << "staging.example.in";
    QTest::newRow("standard first") << QJsonObject{{"PasskeyRelyingPartyID", "a.example.in"}}
                                    << QJsonObject{{"PasskeyRelyingPartyID", "b.example.in"}} << "a.example.in";
}

void TestAppConfig::relyingPartyID()
{
    QFETCH(QJsonObject, standard);
    QFETCH(QJsonObject, suite);
    QFETCH(QString, expected);
    write(JsonSettings::standardPath(), standard);
    write(JsonSettings::suitePath(), suite);
    QCOMPARE(AppConfig::passkeyRelyingPartyID(), expected);
}

void TestAppConfig::passkeysEnabled_data()
{
    QTest::addColumn<QJsonObject>("standard");
    QTest::addColumn<QJsonObject>("suite");
    QTest::addColumn<bool>("expected");
    QTest::newRow("absent") << QJsonObject() << QJsonObject() << true;
    QTest::newRow("Boolean false") << QJsonObject{{"PasskeysEnabled", false}} << QJsonObject() << false;
    QTest::newRow("Boolean true") << QJsonObject{{"PasskeysEnabled", true}} << QJsonObject() << true;
    QTest::newRow("text false") << QJsonObject{{"PasskeysEnabled", "false"}} << QJsonObject() << true;
    QTest::newRow("number 0") << QJsonObject{{"PasskeysEnabled", 0}} << QJsonObject() << false;
    QTest::newRow("number 1") << QJsonObject{{"PasskeysEnabled", 1}} << QJsonObject() << true;
    QTest::newRow("number 2") << QJsonObject{{"PasskeysEnabled", 2}} << QJsonObject() << true;
    QTest::newRow("number 0.5") << QJsonObject{{"PasskeysEnabled", 0.5}} << QJsonObject() << true;
    QTest::newRow("suite alone") << QJsonObject() << QJsonObject{{"PasskeysEnabled", false}} << true;
}

void TestAppConfig::passkeysEnabled()
{
    QFETCH(QJsonObject, standard);
    QFETCH(QJsonObject, suite);
    QFETCH(bool, expected);
    write(JsonSettings::standardPath(), standard);
    write(JsonSettings::suitePath(), suite);
    QCOMPARE(AppConfig::passkeysEnabled(), expected);
}

void TestAppConfig::valuesAreReadAfresh()
{
    QCOMPARE(AppConfig::passkeysEnabled(), true);
    JsonSettings::standard()->setValue(QStringLiteral("PasskeysEnabled"), false);
    QCOMPARE(AppConfig::passkeysEnabled(), false);
    JsonSettings::standard()->setValue(QStringLiteral("APIBaseURL"), QStringLiteral("https://changed.example.in"));
    QCOMPARE(AppConfig::apiBaseURL(), QUrl(QStringLiteral("https://changed.example.in")));
}

void TestAppConfig::handWrittenFile()
{
    const QString path = QDir(QFileInfo(JsonSettings::standardPath()).absolutePath()).filePath("by-hand.json");
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"PasskeysEnabled": false, "voice.speed": 0.5, "APIBaseURL": "http://127.0.0.1:8765",
                   "count": 3, "nothing": null})");
    file.close();
    auto settings = JsonSettings::open(path);
    QCOMPARE(settings->value("PasskeysEnabled").typeId(), QMetaType::Bool);
    QCOMPARE(settings->value("voice.speed").toDouble(), 0.5);
    QCOMPARE(settings->value("count").typeId(), QMetaType::LongLong);
    QVERIFY(!settings->contains("nothing"));
    QCOMPARE(settings->value("APIBaseURL").toString(), QStringLiteral("http://127.0.0.1:8765"));

    // A file that is not JSON reads as empty, with a format error.
    QFile broken(path + ".broken");
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("APIBaseURL=https://x");
    broken.close();
    auto unreadable = JsonSettings::open(path + ".broken");
    QVERIFY(unreadable->allKeys().isEmpty());
    QCOMPARE(unreadable->status(), QSettings::FormatError);
}

QTEST_GUILESS_MAIN(TestAppConfig)
#include "tst_appconfig.moc"
