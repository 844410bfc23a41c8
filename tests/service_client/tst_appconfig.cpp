// AppConfig and the JSON settings files, in the test's own XDG_CONFIG_HOME.
#include "appconfig.h"
#include "jsonsettings.h"
#include "logcapture.h"
#include "preferences.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
    void unreadableFileIsNeverWritten_data();
    void unreadableFileIsNeverWritten();
    void refusedBaseURLSaysWhy_data();
    void refusedBaseURLSaysWhy();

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
    QCOMPARE(Preferences::instance()->passkeysEnabled(), expected);
}

void TestAppConfig::valuesAreReadAfresh()
{
    QCOMPARE(Preferences::instance()->passkeysEnabled(), true);
    JsonSettings::standard()->setValue(QStringLiteral("PasskeysEnabled"), false);
    QCOMPARE(Preferences::instance()->passkeysEnabled(), false);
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

    // A file that is not JSON reads as empty, and is known as unreadable.
    QFile broken(path + ".broken");
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("APIBaseURL=https://x");
    broken.close();
    auto unreadable = JsonSettings::open(path + ".broken");
    QVERIFY(unreadable->allKeys().isEmpty());
    QVERIFY(JsonSettings::unreadableFiles().contains(path + ".broken"));
}

// A settings file that is there but unreadable is never written over: the app
// runs on defaults, keeps changes for the run elsewhere, and names the file once.
void TestAppConfig::unreadableFileIsNeverWritten_data()
{
    QTest::addColumn<bool>("suite");
    QTest::addColumn<QByteArray>("content");
    for (const bool suite : {false, true}) {
        const char *file = suite ? "suite" : "standard";
        QTest::addRow("%s, truncated", file)
            << suite << QByteArray("{\"APIBaseURL\": \"https://law.example\", \"voice");
        QTest::addRow("%s, not JSON", file) << suite << QByteArray("APIBaseURL=https://law.example\n");
        QTest::addRow("%s, array", file) << suite << QByteArray("[\"https://law.example\"]\n");
        QTest::addRow("%s, number", file) << suite << QByteArray("42");
    }
}

void TestAppConfig::unreadableFileIsNeverWritten()
{
    QFETCH(bool, suite);
    QFETCH(QByteArray, content);
    const QString path = suite ? JsonSettings::suitePath() : JsonSettings::standardPath();
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    LogCapture capture({CORVANTA_APP_ID ".settings"});
    QCOMPARE(AppConfig::apiBaseURL(), QUrl(QString::fromLatin1(AppConfig::kBuiltInAPIBaseURL)));
    {
        auto settings = JsonSettings::open(path);
        settings->setValue(QStringLiteral("chat.verifierEnabled"), true);
        settings->sync();
    }
    // Changes last for the run, in a place of their own.
    QCOMPARE(JsonSettings::open(path)->value(QStringLiteral("chat.verifierEnabled")), QVariant(true));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), content);
    QCOMPARE(JsonSettings::unreadableFiles(), QStringList{path});
    QVERIFY(capture.lines().filter(path).size() <= 1);  // once per run, for every row of this test
    for (const QString &line : capture.lines())
        QVERIFY2(line.startsWith(QStringLiteral("warning: settings file could not be read and was left as it was")),
                 qPrintable(line));

    // Repaired by hand, it is the settings file again.
    file.close();
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(R"({"APIBaseURL": "https://law.example"})");
    file.close();
    QCOMPARE(AppConfig::apiBaseURL(), QUrl("https://law.example"));
    QCOMPARE(JsonSettings::unreadableFiles(), QStringList());
}

// A configured base URL that is passed over says which, where and why.
void TestAppConfig::refusedBaseURLSaysWhy_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("reason");
    QTest::newRow("plain http") << QJsonValue("http://10.0.0.5:8000") << "http://10.0.0.5:8000"
                                << "plain http is allowed only to a loopback address";
    QTest::newRow("not text") << QJsonValue(8000) << "8000"
                              << "it is not text";
    QTest::newRow("not a URL") << QJsonValue("law example") << "law example"
                               << "it is not a URL";
    QTest::newRow("no host") << QJsonValue("https:///api") << "https:///api"
                             << "it must be an https URL with a host";
    QTest::newRow("ftp") << QJsonValue("ftp://law.example") << "ftp://law.example"
                         << "it must be an https URL with a host";
    QTest::newRow("user and password") << QJsonValue("https://user:secret@law.example") << "https://law.example"
                                       << "it must not hold a user name or password";
}

void TestAppConfig::refusedBaseURLSaysWhy()
{
    QFETCH(QJsonValue, value);
    QFETCH(QString, shown);
    QFETCH(QString, reason);
    write(JsonSettings::standardPath(), QJsonObject{{"APIBaseURL", value}});
    const AppConfig::BaseURLSetting setting = AppConfig::apiBaseURLSetting();
    QCOMPARE(setting.url, QUrl(QString::fromLatin1(AppConfig::kBuiltInAPIBaseURL)));
    QVERIFY(!setting.configured);
    QCOMPARE(setting.refusedValue, shown);
    QCOMPARE(setting.refusedReason, reason);
    QCOMPARE(setting.refusedFile, JsonSettings::standardPath());

    // The second file's URL is still taken; the refusal is still told.
    write(JsonSettings::suitePath(), QJsonObject{{"APIBaseURL", "https://law.example"}});
    const AppConfig::BaseURLSetting taken = AppConfig::apiBaseURLSetting();
    QCOMPARE(taken.url, QUrl("https://law.example"));
    QVERIFY(taken.configured);
    QCOMPARE(taken.refusedReason, reason);
}

QTEST_GUILESS_MAIN(TestAppConfig)
#include "tst_appconfig.moc"
