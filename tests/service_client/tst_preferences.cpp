// Preferences, the one owner of the user's settings: each setting is written
// through its property and lands in the standard settings file under its key,
// with its JSON type; each is read back from the file with its default for a
// missing or mistyped value; each change is announced once.

#include "jsonsettings.h"
#include "preferences.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QSize>
#include <QTest>

namespace {

QJsonObject storedFile()
{
    QFile file(JsonSettings::standardPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

void store(const QJsonObject &object)
{
    QVERIFY(QDir().mkpath(QFileInfo(JsonSettings::standardPath()).absolutePath()));
    QFile file(JsonSettings::standardPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(object).toJson());
}

QMetaProperty propertyNamed(const QByteArray &name)
{
    const QMetaObject &meta = Preferences::staticMetaObject;
    return meta.property(meta.indexOfProperty(name.constData()));
}

// Every setting: its property, its key, a value other than its default and
// that value as the file holds it.
struct Setting {
    const char *property;
    QString key;
    QVariant written;
    QJsonValue stored;
};

const QList<Setting> &settings()
{
    static const QList<Setting> list{
        {"appearance", QStringLiteral("appearance"), QStringLiteral("dark"), QStringLiteral("dark")},
        {"oviaHidden", QStringLiteral("chat.oviaHidden"), true, true},
        {"verifierEnabled", QStringLiteral("chat.verifierEnabled"), false, false},
        {"voiceSpeed", QStringLiteral("voice.speed"), 0.65, 0.65},
        {"autoSummarize", QStringLiteral("voice.autoSummarize"), false, false},
        {"notifyOnComplete", QStringLiteral("notifications.researchComplete"), false, false},
        {"passkeyPromptResolved", QStringLiteral("passkey.promptResolved"), true, true},
        {"passkeyNudgeArmedAt", QStringLiteral("passkey.nudgeArmedAt"), 1765800000.25, 1765800000.25},
        {"mainWindowSize", QStringLiteral("mainWindow.size"), QSize(1366, 768),
         QJsonObject{{"width", 1366}, {"height", 768}}},
        {"passkeysEnabled", QStringLiteral("PasskeysEnabled"), false, false},
        {"updateFeedURL", QStringLiteral("UpdateFeedURL"), QStringLiteral("https://updates.example.in/feed.json"),
         QStringLiteral("https://updates.example.in/feed.json")},
    };
    return list;
}

QString keyOf(const char *property)
{
    for (const Setting &setting : settings())
        if (qstrcmp(setting.property, property) == 0)
            return setting.key;
    return {};
}

}  // namespace

class PreferencesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(testenv::isolated()); }

    void init()
    {
        testenv::resetConfig();
        Preferences::instance()->reload();
    }

    // The table below names every property, and every property has a change signal.
    void everySettingIsInTheTable()
    {
        QStringList properties;
        const QMetaObject &meta = Preferences::staticMetaObject;
        for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
            properties.append(QString::fromLatin1(meta.property(i).name()));
            QVERIFY2(meta.property(i).hasNotifySignal(), meta.property(i).name());
        }
        QStringList listed;
        for (const Setting &setting : settings())
            listed.append(QString::fromLatin1(setting.property));
        QCOMPARE(listed, properties);
    }

    void writtenThroughTheObject_data()
    {
        QTest::addColumn<int>("row");
        for (int row = 0; row < settings().size(); ++row)
            QTest::newRow(settings()[row].property) << row;
    }

    // Written through the object: in the file under its key with its value and
    // JSON type, and nothing else there; read back as written; announced once,
    // and a second write of the same value neither writes nor announces.
    void writtenThroughTheObject()
    {
        QFETCH(int, row);
        const Setting &setting = settings()[row];
        Preferences *preferences = Preferences::instance();
        const QMetaProperty property = propertyNamed(setting.property);
        QSignalSpy changed(preferences, property.notifySignal());
        QVERIFY(property.read(preferences) != setting.written);  // not the default

        QVERIFY(property.write(preferences, setting.written));
        QCOMPARE(storedFile(), (QJsonObject{{setting.key, setting.stored}}));
        QCOMPARE(property.read(preferences), setting.written);
        QCOMPARE(changed.count(), 1);

        QVERIFY(property.write(preferences, setting.written));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(storedFile(), (QJsonObject{{setting.key, setting.stored}}));
    }

    void readFromTheFile_data()
    {
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QJsonObject>("file");
        QTest::addColumn<QVariant>("expected");

        const QJsonObject none;
        QTest::newRow("appearance absent") << QByteArray("appearance") << none << QVariant("system");
        QTest::newRow("appearance light")
            << QByteArray("appearance") << QJsonObject{{"appearance", "light"}} << QVariant("light");
        QTest::newRow("appearance not text")
            << QByteArray("appearance") << QJsonObject{{"appearance", 1}} << QVariant("system");
        QTest::newRow("oviaHidden absent") << QByteArray("oviaHidden") << none << QVariant(false);
        QTest::newRow("oviaHidden text") << QByteArray("oviaHidden") << QJsonObject{{"chat.oviaHidden", "true"}}
                                         << QVariant(false);
        QTest::newRow("voiceSpeed absent") << QByteArray("voiceSpeed") << none << QVariant(0.5);
        QTest::newRow("voiceSpeed text") << QByteArray("voiceSpeed") << QJsonObject{{"voice.speed", "fast"}}
                                         << QVariant(0.5);
        QTest::newRow("voiceSpeed whole number")
            << QByteArray("voiceSpeed") << QJsonObject{{"voice.speed", 1}} << QVariant(1.0);
        // A switch is on unless the Boolean false is stored.
        for (const char *name : {"verifierEnabled", "autoSummarize", "notifyOnComplete"}) {
            const QString key = keyOf(name);
            QTest::addRow("%s absent", name) << QByteArray(name) << none << QVariant(true);
            QTest::addRow("%s false", name) << QByteArray(name) << QJsonObject{{key, false}} << QVariant(false);
            QTest::addRow("%s false as text", name)
                << QByteArray(name) << QJsonObject{{key, "false"}} << QVariant(true);
            QTest::addRow("%s zero", name) << QByteArray(name) << QJsonObject{{key, 0}} << QVariant(true);
        }
        QTest::newRow("passkeysEnabled absent") << QByteArray("passkeysEnabled") << none << QVariant(true);
        QTest::newRow("passkeysEnabled 0")
            << QByteArray("passkeysEnabled") << QJsonObject{{"PasskeysEnabled", 0}} << QVariant(false);
        QTest::newRow("passkeysEnabled 2")
            << QByteArray("passkeysEnabled") << QJsonObject{{"PasskeysEnabled", 2}} << QVariant(true);
        QTest::newRow("nudgeArmedAt absent") << QByteArray("passkeyNudgeArmedAt") << none << QVariant(0.0);
        QTest::newRow("mainWindowSize absent") << QByteArray("mainWindowSize") << none << QVariant(QSize(0, 0));
        QTest::newRow("updateFeedURL absent") << QByteArray("updateFeedURL") << none << QVariant();
        QTest::newRow("updateFeedURL not text")
            << QByteArray("updateFeedURL") << QJsonObject{{"UpdateFeedURL", 7}} << QVariant(qlonglong(7));
    }

    // Read from the file as it is now, with the key's default for what is
    // missing or of the wrong type; a default is never written.
    void readFromTheFile()
    {
        QFETCH(QByteArray, property);
        QFETCH(QJsonObject, file);
        QFETCH(QVariant, expected);
        store(file);
        QCOMPARE(propertyNamed(property).read(Preferences::instance()), expected);
        QCOMPARE(storedFile(), file);
    }

    // A change made behind the app's back is announced by reload(), once, and
    // only for the setting that changed.
    void reloadAnnouncesWhatChanged()
    {
        Preferences *preferences = Preferences::instance();
        QSignalSpy speed(preferences, &Preferences::voiceSpeedChanged);
        QSignalSpy appearance(preferences, &Preferences::appearanceChanged);
        store(QJsonObject{{"voice.speed", 0.4}});
        preferences->reload();
        preferences->reload();
        QCOMPARE(speed.count(), 1);
        QCOMPARE(appearance.count(), 0);
        QCOMPARE(preferences->voiceSpeed(), 0.4);
    }

    // The speed is held to the slider's range when written.
    void voiceSpeedIsHeldToItsRange()
    {
        Preferences::instance()->setVoiceSpeed(0.95);
        QCOMPARE(storedFile().value("voice.speed"), QJsonValue(0.7));
        Preferences::instance()->setVoiceSpeed(0.1);
        QCOMPARE(storedFile().value("voice.speed"), QJsonValue(0.3));
    }
};

QTEST_MAIN(PreferencesTest)
#include "tst_preferences.moc"
