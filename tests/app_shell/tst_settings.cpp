// The settings window and the software-update layer: the sections and the first
// section, every control's stored key and who reads it back, sign-out, the
// passkey section's presence, the update check against feeds the stand-in
// serves, and the can-check flag that both update buttons follow. Screens are
// grabbed as PNGs under the build folder's test output.

#include "../voice/fakevoice.h"
#include "appstate.h"
#include "authstore.h"
#include "controlcharacters.h"
#include "fakenotificationserver.h"
#include "jsonsettings.h"
#include "linkopener.h"
#include "notificationservice.h"
#include "palette.h"
#include "preferencesqml.h"
#include "qmlharness.h"
#include "screenshots.h"
#include "settingscontroller.h"
#include "shellmodule.h"
#include "standinfixture.h"
#include "testenv.h"
#include "updatermanager.h"
#include "voicefunctions.h"
#include "voiceservice.h"

#include <QAccessible>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using SettingsSection::Section;
using standin::Reply;
using standin::Request;

namespace {

// Lets a JSON body be written in a C++ literal without escaping its quotes: {'version': '0.9.0'}
// becomes {"version": "0.9.0"}. Every single quote is turned, so a text with an apostrophe in it
// cannot be written this way. A backslash pair such as \\n in the literal reaches the JSON parser
// as the escape \n, which the parser then turns into a line break.
QByteArray j(const char *text)
{
    return QByteArray(text).replace('\'', '"');
}

// The standard settings file exactly as stored.
QJsonObject storedSettings()
{
    // Reads the file from disk instead of asking JsonSettings, so a test sees what has really been
    // written and with which JSON type. A file that cannot be opened, or whose content is no JSON
    // object, gives an empty object; a key looked up in it is then simply absent.
    QFile file(JsonSettings::standardPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The smallest scene that shows the settings page without its window. The required property has to
// be given when the source is loaded, which loadView does, and the object name "view" is the one
// that controller() and the visibility checks look up.
const QByteArray kViewHost =
    "import Corvanta.Accounts\n"
    "import Corvanta.AppShell\n"
    "import Corvanta.Kit\n"
    "import QtQuick\n"
    "Item {\n"
    "    id: host\n"
    "    required property AuthStore auth\n"
    "    WindowBackground { anchors.fill: parent }\n"
    "    SettingsView { objectName: \"view\"; anchors.fill: parent; auth: host.auth }\n"
    "}\n";

// The update window is a window of its own inside a plain Item, so loadUpdateWindow finds it by
// its object name and does not use the harness's window. The host refers to an updater that the
// test owns, so the harness has to go before that updater does.
const QByteArray kUpdateWindowHost =
    "import Corvanta.AppShell\n"
    "import QtQuick\n"
    "Item {\n"
    "    id: host\n"
    "    required property SoftwareUpdater updater\n"
    "    UpdateWindow { objectName: \"updateWindow\"; updater: host.updater }\n"
    "}\n";

}  // namespace

// Runs the settings page, the settings window and the updater against a local server. A test
// usually stores a setting or an environment variable, builds the QML, acts on it with clicks and
// keys, and then compares up to three places: the properties of the controls, the settings on disk
// and the requests the server recorded. The preferences, the palette, the link opener and the
// shared update manager belong to the process and outlive a test, so init() or the test itself has
// to put back what was changed in them.
class SettingsTest : public QObject {
    Q_OBJECT

private:
    // The order of these three members matters: the store is built on the server's API and the
    // view on the store. Members are destroyed in reverse order, so the harness goes first and the
    // server last, the same order that cleanup() follows.
    std::unique_ptr<StandinFixture> server;
    std::unique_ptr<AuthStore> auth;
    std::unique_ptr<QmlHarness> harness;

    // Puts tokens and a profile straight into the store, with no login page involved. The role is
    // kept as it is given, so a test can check how the page spells it; passing an empty optional
    // makes a user without a role, which is not the same as leaving the argument out.
    void signIn(std::optional<QString> role = QStringLiteral("senior advocate"))
    {
        auth->setCurrentTokens(AuthTokens{QStringLiteral("A0"), QStringLiteral("R0"), std::nullopt});
        UserProfile user;
        user.id = QStringLiteral("u-1");
        user.email = QStringLiteral("asha.menon@menonlaw.in");
        user.fullName = QStringLiteral("Asha Menon");
        user.role = role;
        auth->setCurrentUser(user);
    }

    // Builds the view in a new harness, replacing the one before. Whatever the view reads while it
    // opens, such as CORVANTA_SETTINGS_TAB or a stored preference, has to be set before this call.
    // A false return leaves the harness in place, so the caller can print its errors().
    bool loadView(QSize size = {760, 560})
    {
        harness = std::make_unique<QmlHarness>();
        installShellModules(harness->engine());
        return harness->loadSource(kViewHost, {{QStringLiteral("auth"), QVariant::fromValue(auth.get())}}, size);
    }
    // Gives null when there is no item of that name. Tests rely on this to tell that a page or a
    // section has not been built at all, which is more than being hidden.
    QQuickItem *item(const QString &name) const { return harness->find(name); }
    QQuickItem *item(const char *name) const { return harness->find(QLatin1StringView(name)); }
    // The controller the loaded view made for itself, not a new one, so selection and speaker are
    // those the page uses. The view is dereferenced unchecked: call it only after loadView() has
    // succeeded.
    SettingsController *controller() const { return item("view")->property("settings").value<SettingsController *>(); }
    // Changes the section the way a user does, by a click on its entry in the sidebar, whose
    // object name ends in the section's raw value. Settling afterwards lets the new page be built,
    // so that item() finds its controls; items of the page left behind have to be looked up again
    // when it returns.
    void select(const char *raw)
    {
        harness->click(item(QStringLiteral("settings.sidebar.") + QLatin1StringView(raw)));
        harness->settle();
    }
    QString text(const char *name) const { return item(name)->property("text").toString(); }

    // The names of every shown heading at or below `item`.
    static void collectHeadings(QQuickItem *item, QStringList &names)
    {
        // A hidden item ends the walk for everything below it, so headings of hidden parts are not
        // reported. A heading is added before those of its children, which gives the names in tree
        // order. One without a name adds an empty string, and that is what screenReaderFacts()
        // searches for.
        if (!item->isVisible())
            return;
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(item);
        if (face && face->role() == QAccessible::Heading)
            names.append(face->text(QAccessible::Name));
        for (QQuickItem *child : item->childItems())
            collectHeadings(child, names);
    }

    // Stores an address on this test's server, for example its base URL followed by
    // /desktop/update.json. An updater made afterwards starts with it; one that already exists,
    // such as the shared manager's, has to be told with reloadFeedURL(), as init() does.
    void setFeed(const QString &path)
    {
        auto settings = JsonSettings::standard();
        settings->setValue(Preferences::kUpdateFeedURLKey, server->baseUrl().toString() + path);
        settings->sync();
    }
    // The body and the numbers are copied into the handler, because it answers long after this
    // call has returned. A delay above zero makes the reply a delayed one, which is what
    // holdDelayedReplies() can keep back; tests that decide themselves when the feed arrives
    // therefore pass 1 ms.
    void serveFeed(const QByteArray &body, int status = 200, int delayMs = 0)
    {
        server->route("GET", QStringLiteral("/desktop/update.json"),
                      [body, status, delayMs](const Request &) { return Reply::json(body, status).after(delayMs); });
    }

    // The update window of `updater`, made (not shown yet) in a new harness.
    QQuickWindow *loadUpdateWindow(SoftwareUpdater &updater)
    {
        // The window is loaded before a check starts and is still hidden then; starting a check on
        // the updater is what shows it. Null means that the source did not load or that it holds
        // no window of this name.
        harness = std::make_unique<QmlHarness>();
        installShellModules(harness->engine());
        // The view gets a plain pointer to the updater, not a copy. Callers with an updater on the
        // stack reset the harness before they return, because cleanup() would do it only after
        // that updater is gone.
        if (!harness->loadSource(kUpdateWindowHost, {{QStringLiteral("updater"), QVariant::fromValue(&updater)}}))
            return nullptr;
        return harness->root()->findChild<QQuickWindow *>(QStringLiteral("updateWindow"));
    }

private Q_SLOTS:
    // The tests reset and rewrite the settings, so they go on only when the test environment
    // reports that it is isolated; a failure here makes Qt Test skip every test. The font is set
    // once for all tests, as the focus and wrapping checks depend on how much room the text takes.
    void initTestCase()
    {
        QVERIFY(testenv::isolated());
        QGuiApplication::setFont(QFont(QStringLiteral("Inter")));
    }

    // Qt Test calls this before every data row, not only once for each test function. The order
    // matters: the configuration is emptied first, the server has to exist before its address can
    // be stored, and what holds settings in memory is reloaded after the file has changed.
    void init()
    {
        testenv::resetConfig();
        qunsetenv("CORVANTA_SETTINGS_TAB");
        server = std::make_unique<StandinFixture>();
        setFeed(QStringLiteral("/desktop/update.json"));
        // The shared manager is made once in the process, so its updater still holds the address
        // of an earlier test's server. Without the reload its next check would go there.
        UpdaterManager::shared()->controller()->updater()->reloadFeedURL();
        Preferences::instance()->reload();
        PreferencesBinding::bindPalette();
        // The palette outlives a test too, and screenshots() ends with it dark. Starting light
        // gives the colour checks and pictures a known starting point.
        Palette::instance()->setAppearance(QStringLiteral("light"));
        // The store does not exist yet at this point, because cleanup() has emptied the pointer;
        // it is made on the next line, since it needs the server's API.
        server->takeTokensFrom(auth);
        auth = std::make_unique<AuthStore>(server->api);
        // The session's keychain items stay out of it.
        auth->keychain = AuthStore::KeychainAccess{
            .save = [](QString, QString) -> QCoro::Task<void> { co_return; },
            .load = [](QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; },
            .remove = [](QString) -> QCoro::Task<void> { co_return; },
        };
        // Answers the sign-out request with an empty reply. The server records the request, which
        // lets signOutEmptiesTheProfile() count that exactly one was sent.
        server->route("POST", QStringLiteral("/api/auth/logout"), [](const Request &) { return Reply::empty(); });
        // Two passkeys, the second without a nickname, so the page has to name it itself:
        // keyboardWalk() expects "Passkey" for it. The rows are numbered from 0, and tests wait
        // for row 1, the last one, to know that the whole list has arrived.
        server->route("GET", QStringLiteral("/api/auth/webauthn/credentials"), [](const Request &) {
            return Reply::json(
                j("{'credentials': [{'credential_id': 'c-1', 'nickname': 'YubiKey 5C NFC',"
                  " 'created_at': '2026-01-05T10:00:00Z'}, {'credential_id': 'c-2',"
                  " 'created_at': '2026-02-14T10:00:00Z'}]}"));
        });
    }

    // Takes things down against the order of their use: the view refers to the store, and the
    // store to the server's API. It also runs after a test that failed half way, so an early
    // return leaves no view or server for the next row. The variable is unset so that the opening
    // section is the default again.
    void cleanup()
    {
        harness.reset();
        auth.reset();
        server.reset();
        qunsetenv("CORVANTA_SETTINGS_TAB");
    }

    // ---- Sections -----------------------------------------------------------

    void sectionsInOrder()
    {
        // The order is what the sidebar and the Down key go through: keyboardWalk() counts 0
        // presses to profile and 4 to about. The raw values are also the end of the sidebar
        // entries' object names and the accepted values of CORVANTA_SETTINGS_TAB, so renaming one
        // changes all of these.
        const QList<Section> all = SettingsSection::allCases();
        QStringList raw;
        for (const Section section : all)
            raw.append(SettingsSection::rawValue(section));
        QCOMPARE(raw, (QStringList{"profile", "appearance", "voice", "notifications", "about"}));
        QCOMPARE(SettingsSection::title(Section::Voice), QStringLiteral("Voice"));
        QCOMPARE(SettingsSection::subtitle(Section::Voice), QStringLiteral("Read-aloud speed and behaviour."));
        QCOMPARE(SettingsSection::symbol(Section::About), QStringLiteral("info.circle"));
    }

    // A raw value has to match exactly. Another case or a blank before or after it gives no
    // section: "voice" is found, while " voice", "voice " and "ABOUT" are not. The empty optional
    // is the expected answer for these.
    void sectionFromRawValue_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<std::optional<Section>>("expected");
        QTest::newRow("profile") << "profile" << std::optional(Section::Profile);
        QTest::newRow("appearance") << "appearance" << std::optional(Section::Appearance);
        QTest::newRow("voice") << "voice" << std::optional(Section::Voice);
        QTest::newRow("notifications") << "notifications" << std::optional(Section::Notifications);
        QTest::newRow("about") << "about" << std::optional(Section::About);
        QTest::newRow("capital first letter") << "Notifications" << std::optional<Section>();
        QTest::newRow("upper case") << "ABOUT" << std::optional<Section>();
        QTest::newRow("leading space") << " voice" << std::optional<Section>();
        QTest::newRow("trailing space") << "voice " << std::optional<Section>();
        QTest::newRow("empty") << "" << std::optional<Section>();
        QTest::newRow("other") << "billing" << std::optional<Section>();
    }
    void sectionFromRawValue()
    {
        QFETCH(QString, raw);
        QFETCH(std::optional<Section>, expected);
        QCOMPARE(SettingsSection::fromRawValue(raw), expected);
    }

    // Whatever is not an exact raw value falls back to the profile, without trimming and without
    // regard for near misses: "Voice" and "about " both open Profile. The empty optional stands
    // for a variable that is not set, which differs from one set to an empty text, though both
    // give the same section.
    void initialSection_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("value");
        QTest::addColumn<Section>("expected");
        QTest::newRow("absent") << std::optional<QByteArray>() << Section::Profile;
        QTest::newRow("empty") << std::optional<QByteArray>("") << Section::Profile;
        QTest::newRow("voice") << std::optional<QByteArray>("voice") << Section::Voice;
        QTest::newRow("Voice") << std::optional<QByteArray>("Voice") << Section::Profile;
        QTest::newRow("profile") << std::optional<QByteArray>("profile") << Section::Profile;
        QTest::newRow("appearance") << std::optional<QByteArray>("appearance") << Section::Appearance;
        QTest::newRow("notifications") << std::optional<QByteArray>("notifications") << Section::Notifications;
        QTest::newRow("about") << std::optional<QByteArray>("about") << Section::About;
        QTest::newRow("about with a blank") << std::optional<QByteArray>("about ") << Section::Profile;
    }
    void initialSection()
    {
        QFETCH(std::optional<QByteArray>, value);
        QFETCH(Section, expected);
        // init() has already unset the variable, so the row without a value really runs without
        // it.
        if (value)
            qputenv("CORVANTA_SETTINGS_TAB", *value);
        QCOMPARE(initialSettingsSection(), expected);
        // A new controller has to agree with the free function. It takes the variable when it is
        // constructed, so setting it later does not move a view that is already open.
        QCOMPARE(SettingsController().selectedSection(), expected);
    }

    // The view opens on the section CORVANTA_SETTINGS_TAB names.
    void viewOpensOnTheChosenSection()
    {
        qputenv("CORVANTA_SETTINGS_TAB", "voice");
        signIn();
        QVERIFY2(loadView(), qPrintable(harness->errors()));
        // With Voice open, the speed control exists and the profile's sign-out button does not: a
        // page is built when its section is chosen. Checks on another page's controls therefore
        // need select() first.
        QCOMPARE(text("settings.pageTitle"), QStringLiteral("Voice"));
        QVERIFY(item("settings.voice.speed"));
        QVERIFY(!item("settings.profile.signOut"));
        QCOMPARE(controller()->selection(), QStringLiteral("voice"));
        select("about");
        QCOMPARE(controller()->selection(), QStringLiteral("about"));
        QCOMPARE(text("settings.pageSubtitle"), QStringLiteral("Build details and where to reach us."));
        QCOMPARE(text("settings.about.version"), QStringLiteral(CORVANTA_VERSION));
    }

    // ---- Profile ------------------------------------------------------------

    void accountRows_data()
    {
        // The dash (U+2014) is shown for each value that is missing, so signed out gives three of
        // them and a user without a role gives one. A role is shown with capitals at the start of
        // its words and small letters after them: "senior advocate" becomes "Senior Advocate" and
        // "PARTNER" becomes "Partner".
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<std::optional<QString>>("role");
        QTest::addColumn<QStringList>("expected");
        const QString none = QStringLiteral("\u2014");
        QTest::newRow("signed out") << false << std::optional<QString>() << QStringList{none, none, none};
        QTest::newRow("senior advocate") << true << std::optional<QString>(QStringLiteral("senior advocate"))
                                         << QStringList{"Asha Menon", "asha.menon@menonlaw.in", "Senior Advocate"};
        QTest::newRow("upper case role") << true << std::optional<QString>(QStringLiteral("PARTNER"))
                                         << QStringList{"Asha Menon", "asha.menon@menonlaw.in", "Partner"};
        QTest::newRow("no role") << true << std::optional<QString>()
                                 << QStringList{"Asha Menon", "asha.menon@menonlaw.in", none};
    }
    void accountRows()
    {
        QFETCH(bool, signedIn);
        QFETCH(std::optional<QString>, role);
        QFETCH(QStringList, expected);
        // In the signed-out row the store is left as init() made it, without a user. The role is
        // passed on even when it is empty, which overrides the default of signIn().
        if (signedIn)
            signIn(role);
        SettingsController rows;
        rows.setAuth(auth.get());
        QCOMPARE((QStringList{rows.accountName(), rows.accountEmail(), rows.accountRole()}), expected);
    }

    // Sign out signs out at once; the view's rows show "—" (the window that
    // holds it closes: signOutClosesTheWindow).
    void signOutEmptiesTheProfile()
    {
        signIn();
        QVERIFY2(loadView(), qPrintable(harness->errors()));
        QCOMPARE(text("settings.profile.name"), QStringLiteral("Asha Menon"));
        QCOMPARE(text("settings.profile.role"), QStringLiteral("Senior Advocate"));
        harness->click(item("settings.profile.signOut"));
        // The click only starts the sign-out, so the store and the page's texts are waited for.
        // Once the name shows the dash, the other rows are expected to have followed with it and
        // are compared without waiting.
        QTRY_VERIFY(!auth->isAuthenticated());
        QCOMPARE(server->requestsTo(QStringLiteral("/api/auth/logout")).size(), 1);
        QTRY_COMPARE(text("settings.profile.name"), QStringLiteral("\u2014"));
        QCOMPARE(text("settings.profile.email"), QStringLiteral("\u2014"));
        QCOMPARE(text("settings.profile.role"), QStringLiteral("\u2014"));
        // This host is the bare view, which stays visible on the same section. Closing belongs to
        // the settings window and is tested there.
        QVERIFY(item("view")->isVisible());
        QCOMPARE(controller()->selection(), QStringLiteral("profile"));
    }

    // With passkeys off the Profile page holds the account and sign-out only.
    void passkeySectionFollowsTheSetting_data()
    {
        // An invalid QVariant stands for a key that is not stored, and it gives the same result as
        // true: passkeys are on unless the setting says false.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("shown");
        QTest::newRow("absent") << QVariant() << true;
        QTest::newRow("true") << QVariant(true) << true;
        QTest::newRow("false") << QVariant(false) << false;
    }
    void passkeySectionFollowsTheSetting()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, shown);
        // The setting is stored before the view is loaded, so the page is built with it. Skipping
        // invalid values keeps the key absent in the first row.
        if (stored.isValid())
            JsonSettings::standard()->setValue(QStringLiteral("PasskeysEnabled"), stored);
        signIn();
        QVERIFY2(loadView(), qPrintable(harness->errors()));
        // Switched off, the section is not built at all, and so no list of passkeys is asked of
        // the server either. Where it is shown, waiting for the last row ensures that the request
        // has been made before the requests are counted.
        QCOMPARE(item("settings.profile.passkeys") != nullptr, shown);
        if (shown)
            QTRY_VERIFY(item("passkey.settings.row.1"));
        QCOMPARE(server->requestsTo(QStringLiteral("/api/auth/webauthn/credentials")).size() > 0, shown);
    }

    // ---- Controls and their keys -------------------------------------------

    // Untouched, the controls show the defaults and nothing is written.
    void defaultsWriteNothing()
    {
        signIn();
        QVERIFY2(loadView(), qPrintable(harness->errors()));
        // Each page is built once before the values are read, so a control that wrote its value on
        // being built would be caught. Ending on profile means that the next select() builds the
        // appearance page anew.
        for (const char *raw : {"appearance", "voice", "notifications", "about", "profile"})
            select(raw);
        select("appearance");
        QVERIFY(item("settings.appearance.system")->property("checked").toBool());
        select("voice");
        QCOMPARE(item("settings.voice.speed")->property("value").toDouble(), 0.5);
        QVERIFY(item("settings.voice.autoSummarize")->property("checked").toBool());
        select("notifications");
        QVERIFY(item("settings.notifications.researchComplete")->property("checked").toBool());
        // The file is not expected to be empty, because init() has stored the update address in
        // it. The check therefore goes key by key.
        const QJsonObject stored = storedSettings();
        for (const char *key : {"appearance", "voice.speed", "voice.autoSummarize", "notifications.researchComplete"})
            QVERIFY2(!stored.contains(QLatin1StringView(key)), key);
    }

    // Each control writes its key with its JSON type at once, and the rest of the
    // application reads it back.
    void controlsWriteTheirKeys()
    {
        AppState app(nullptr);  // sets who the notifications ask
        signIn();
        QVERIFY2(loadView(), qPrintable(harness->errors()));

        // Appearance: a text; the palette follows at once.
        select("appearance");
        harness->click(item("settings.appearance.dark"));
        // Comparing QJsonValues checks the type along with the value: a text "dark" passes, while
        // a number or a Boolean would not. The file is read right after the click with no waiting,
        // so the control has to write at once.
        QCOMPARE(storedSettings().value(QStringLiteral("appearance")), QJsonValue(QStringLiteral("dark")));
        QVERIFY(Palette::instance()->dark());
        harness->click(item("settings.appearance.system"));
        QCOMPARE(storedSettings().value(QStringLiteral("appearance")), QJsonValue(QStringLiteral("system")));
        harness->click(item("settings.appearance.light"));
        QVERIFY(!Palette::instance()->dark());

        // Speed: a number from the drag, unrounded.
        select("voice");
        QQuickItem *slider = item("settings.voice.speed");
        // The range is 0.3 to 0.7, so the centre is the default 0.5, and 83 % of the width is
        // about 0.3 + 0.83 × 0.4 = 0.632. The handle's own width shifts this a little, hence the
        // loose bounds below instead of one number.
        const QPointF centre = slider->mapToScene(QPointF(slider->width() / 2, slider->height() / 2));
        const QPointF far = slider->mapToScene(QPointF(slider->width() * 0.83, slider->height() / 2));
        QWindow *window = harness->window();
        QTest::mousePress(window, Qt::LeftButton, {}, centre.toPoint());
        // The pointer goes to the far point by way of a point half way, so the slider sees a
        // movement with the button held down, and not a single jump before the release.
        QTest::mouseMove(window, ((centre + far) / 2).toPoint());
        QTest::mouseMove(window, far.toPoint());
        QTest::mouseRelease(window, Qt::LeftButton, {}, far.toPoint());
        const double speed = slider->property("value").toDouble();
        // The lower bound lies one keyboard step (0.05) above the default, so a drag that had
        // moved the value by a single step only would not pass.
        QVERIFY2(speed > 0.55 && speed <= 0.7, qPrintable(QString::number(speed)));
        const QJsonValue storedSpeed = storedSettings().value(QStringLiteral("voice.speed"));
        QVERIFY(storedSpeed.isDouble());
        // The stored number is compared with the slider's own value and not with a constant, which
        // would show any rounding on the way to the file. The next line asks the same of
        // JsonSettings, the way other code reads it.
        QCOMPARE(storedSpeed.toDouble(), speed);
        QCOMPARE(JsonSettings::standard()->value(QStringLiteral("voice.speed")).toDouble(), speed);

        // Spoken summary: a Boolean.
        harness->click(item("settings.voice.autoSummarize"));
        QCOMPARE(storedSettings().value(QStringLiteral("voice.autoSummarize")), QJsonValue(false));
        QVERIFY(!item("settings.voice.autoSummarize")->property("checked").toBool());

        // Research complete: a Boolean that silences the notification.
        FakeNotificationServer daemon;
        // The fake daemon has to be on the bus before the first notification is posted, as it can
        // record only what is sent to it. It stays there to the end of the test and so sees both
        // posts.
        QVERIFY(daemon.registerOnBus());
        NotificationService *notifications = NotificationService::instance();
        select("notifications");
        harness->click(item("settings.notifications.researchComplete"));
        QCOMPARE(storedSettings().value(QStringLiteral("notifications.researchComplete")), QJsonValue(false));
        notifications->postResearchComplete(QStringLiteral("s-off"), QStringLiteral("Quiet"));
        // Nothing yet; the next one, allowed again, arrives alone below: this one
        // would have come first.
        QVERIFY(daemon.notifications().isEmpty());
        harness->click(item("settings.notifications.researchComplete"));
        QCOMPARE(storedSettings().value(QStringLiteral("notifications.researchComplete")), QJsonValue(true));
        notifications->postResearchComplete(QStringLiteral("s-on"), QStringLiteral("Heard"));
        QTRY_COMPARE(daemon.notifications().size(), 1);
        QCOMPARE(daemon.notifications().first().body, QStringLiteral("Heard"));

        // A value stored by hand shows when the page is built.
        Preferences::instance()->reload();
        select("voice");
        QCOMPARE(item("settings.voice.speed")->property("value").toDouble(), speed);
        QVERIFY(!item("settings.voice.autoSummarize")->property("checked").toBool());
    }

    // "Test voice" hands the phrase to the voice service; without one it is disabled.
    void testVoice()
    {
        // The section is chosen through the variable, so the view opens on Voice and no click is
        // needed. No speaker has been set yet, which is why the button starts out disabled.
        qputenv("CORVANTA_SETTINGS_TAB", "voice");
        QVERIFY2(loadView(), qPrintable(harness->errors()));
        QVERIFY(!item("settings.voice.test")->isEnabled());
        struct Spoken {
            QString text;
            std::optional<QString> messageID;
            std::optional<QString> turnID;
            QString language;
        };
        QList<Spoken> spoken;
        // The recorder takes the place of the voice service and keeps its arguments. Both ids are
        // expected to be empty, as the phrase belongs to no message and no turn of a conversation.
        controller()->setSpeaker([&](const QString &text, const std::optional<QString> &messageID,
                                     const std::optional<QString> &turnID, const QString &language) {
            spoken.append({text, messageID, turnID, language});
        });
        harness->settle();
        QVERIFY(item("settings.voice.test")->isEnabled());
        harness->click(item("settings.voice.test"));
        QCOMPARE(spoken.size(), 1);
        QCOMPARE(spoken.first().text, QStringLiteral("Hello. I am Corvanta, your sharpest colleague."));
        QCOMPARE(spoken.first().messageID, std::nullopt);
        QCOMPARE(spoken.first().turnID, std::nullopt);
        QCOMPARE(spoken.first().language, QStringLiteral("en-IN"));
    }

    // A test phrase that cannot be spoken (no audio device: the local voice
    // fails) says why on the page, in the words the chat uses: the reason that
    // stopped it, also when the service failed before it. The next test clears
    // it; a test that fails the same way again says so again.
    void testVoiceFailureShows_data()
    {
        // The two rows reach the local voice by different ways: directly when no API is set, or
        // after the service has answered 503. The text expected for a local failure is the same in
        // both.
        QTest::addColumn<bool>("serviceDown");  // else there is no service to ask
        QTest::newRow("the local voice") << false;
        QTest::newRow("the service down, then the local voice") << true;
    }
    void testVoiceFailureShows()
    {
        QFETCH(bool, serviceDown);
        qputenv("CORVANTA_SETTINGS_TAB", "voice");
        QTemporaryDir dir;
        auto engine = std::make_unique<FakeSpeechEngine>();
        // The engine is about to be moved into the service, so a plain pointer is kept to make it
        // fail or finish on demand. It is valid for as long as the service below exists.
        FakeSpeechEngine *speech = engine.get();
        VoiceService voice(VoiceService::Backends{std::move(engine), std::make_unique<FakeAudioPlayback>(),
                                                  std::make_unique<FakeAudioCapture>(), dir.filePath("rec"), false});
        if (serviceDown) {
            server->route("POST", QStringLiteral("/api/voice/speak"),
                          [](const Request &) { return Reply::raw("synth down", "text/plain", 503); });
            // Only this row gives the service an API to ask. Without it a phrase goes straight to
            // the local engine, which covers the case of no service at all.
            voice.setApi(&server->api);
        }
        QVERIFY2(loadView(), qPrintable(harness->errors()));
        // The two connections do different work: the speaker plays the phrase and is enough to
        // enable the button, as testVoice() shows, while setVoice() gives the page the service
        // whose failures it reports.
        controller()->setVoice(&voice);
        controller()->setSpeaker([&voice](const QString &text, const std::optional<QString> &messageID,
                                          const std::optional<QString> &turnID,
                                          const QString &language) { voice.speak(text, messageID, turnID, language); });
        harness->settle();
        QVERIFY(!item("settings.voice.problem")->isVisible());
        // Runs a test up to the local voice (after the service, when there is one).
        const auto test = [&] {
            // The count is taken before the click and has to grow by one. Waiting is needed
            // because, with the service down, the local engine gets the phrase only after the 503
            // has come back.
            const qsizetype said = speech->said.size();
            harness->click(item("settings.voice.test"));
            QVERIFY(QTest::qWaitFor([&] { return speech->said.size() == said + 1; }, 5000));
        };
        const auto failLocally = [&] {
            test();
            // A result is reported with the token of the phrase it belongs to, so the last one
            // spoken is used; this is the phrase that test() has just waited for.
            speech->emitFailed(speech->said.last().token, QStringLiteral("No audio output available"));
            harness->settle();
        };
        failLocally();
        const QString expected = voice::voiceUnavailableText(QStringLiteral("No audio output available"));
        QCOMPARE(voice.lastError(), std::optional<QString>(expected));  // what the chat shows
        QVERIFY(item("settings.voice.problem")->isVisible());
        QCOMPARE(item("settings.voice.problem")->property("text").toString(), expected);
        // Being visible is not enough, since the page can scroll: the message also has to lie in
        // the part of the page that is on screen.
        QVERIFY(insideVisiblePart(item("settings.voice.problem")));
        // One picture serves for both rows, because the page shows the same text in each of them
        // at this point.
        if (!serviceDown)
            QVERIFY(!harness->screenshot(QStringLiteral("settings-voice-unavailable")).isEmpty());

        // The chat's chip dismisses the error; the page keeps it until the next test.
        voice.setLastError(std::nullopt);
        harness->settle();
        QVERIFY(item("settings.voice.problem")->isVisible());
        // Starting another test clears the old message. From here the local voice succeeds, so
        // only a failure of the service can be left to show.
        test();
        // Heard from the local voice: the service's failure is all there is to say.
        const QString serviceFailure = serviceDown ? voice.lastError().value_or(QStringLiteral("none")) : QString();
        // The service's failure was read before the phrase is reported as finished, to be compared
        // with the page afterwards. With the service down the page keeps showing it; without a
        // service the text is empty and the message hidden. The fallback text "none" would make
        // the comparison fail if no error had been kept.
        speech->emitFinished(speech->said.last().token);
        harness->settle();
        QCOMPARE(item("settings.voice.problem")->isVisible(), serviceDown);
        QCOMPARE(item("settings.voice.problem")->property("text").toString(), serviceFailure);

        // The voice still holds the last failure when the next test fails alike.
        failLocally();
        QVERIFY(voice.lastError());
        // The second failure carries the same words as the first, so the service's error text does
        // not differ between them. The page clears its message when a test starts, and has to fill
        // it again even though the value is the same as before.
        failLocally();
        QVERIFY(item("settings.voice.problem")->isVisible());
        QCOMPARE(item("settings.voice.problem")->property("text").toString(), expected);
        // The service is a local of this test and ends before cleanup() resets the harness, so the
        // controller has to let go of it here.
        controller()->setVoice(nullptr);
    }

    // Every page, light and dark.
    void screenshots()
    {
        signIn();
        QVERIFY2(loadView(), qPrintable(harness->errors()));
        // The passkeys come from the server after the view is shown. Waiting for the last row
        // makes sure that the profile picture shows the list and not its loading state.
        QTRY_VERIFY(item("passkey.settings.row.1"));
        for (const char *raw : {"profile", "appearance", "voice", "notifications", "about"}) {
            select(raw);
            // Each call writes a light and a dark picture, named after the page with -light or
            // -dark added, and leaves the palette light again, which the check of the logo's
            // transparent colour relies on.
            QVERIFY(saveScreenshots(harness->window(), QStringLiteral("settings-") + QLatin1StringView(raw)));
        }
        // In the dark the logo lies on a white tile.
        QQuickItem *logo = item("settings.about.logo");
        // The logo can be found because about is the last page of the loop and is still open. The
        // change to dark is followed by the same item, without the page being built again.
        QCOMPARE(logo->property("color").value<QColor>(), QColor(Qt::transparent));
        Palette::instance()->setAppearance(QStringLiteral("dark"));
        QCOMPARE(logo->property("color").value<QColor>(), QColor(Qt::white));
    }

    // ---- Keyboard and screen reader -----------------------------------------

    // The section list is one focus stop that holds the focus when the window
    // opens: Down and Up choose the section, and Tab walks the page's controls in
    // reading order and comes back to the list.
    void keyboardWalk_data()
    {
        // Each stop reads "object name | accessible role | accessible name", the form
        // describeStop() gives. The last entry of every row is the section list, where the walk
        // closes its circle, so a page with four controls has five stops.
        QTest::addColumn<int>("downs");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("stops");
        const QString list = QStringLiteral("settings.sidebar.%1 | PageTab | %2");
        QTest::newRow("profile") << 0 << "Profile"
                                 << QStringList{
                                        "passkey.settings.remove.0 | Button | Remove this passkey, YubiKey 5C NFC",
                                        "passkey.settings.remove.1 | Button | Remove this passkey, Passkey",
                                        "passkey.settings.addAnother | Button | Add another passkey",
                                        "settings.profile.signOut | Button | Sign out", list.arg("profile", "Profile")};
        QTest::newRow("appearance") << 1 << "Appearance"
                                    << QStringList{"settings.appearance.system | RadioButton | Match system",
                                                   "settings.appearance.light | RadioButton | Light",
                                                   "settings.appearance.dark | RadioButton | Dark",
                                                   list.arg("appearance", "Appearance")};
        // The "Test voice" button is missing from these stops on purpose: no speaker is set in
        // this test, so it is disabled and Tab passes over it.
        QTest::newRow("voice") << 2 << "Voice"
                               << QStringList{"settings.voice.speed | Slider | Read-aloud speed",
                                              "settings.voice.autoSummarize | CheckBox | Speak completion summary",
                                              list.arg("voice", "Voice")};
        QTest::newRow("notifications") << 3 << "Notifications"
                                       << QStringList{
                                              "settings.notifications.researchComplete | CheckBox | "
                                              "Research complete",
                                              list.arg("notifications", "Notifications")};
        QTest::newRow("about") << 4 << "About"
                               << QStringList{"settings.about.checkForUpdates | Button | Check for Updates\u2026",
                                              "settings.about.website | Button | " + SettingsText::siteDomain(),
                                              list.arg("about", "About")};
    }
    void keyboardWalk()
    {
        QFETCH(int, downs);
        QFETCH(QString, title);
        QFETCH(QStringList, stops);
        signIn();
        QVERIFY2(loadView(), qPrintable(harness->errors()));
        // The passkey rows are stops of their own, so the list has to be there before the walk
        // begins; otherwise Tab would find fewer controls than expected.
        QTRY_VERIFY(item("passkey.settings.row.1"));
        QCOMPARE(describeStop(harness->window()->activeFocusItem()),
                 QStringLiteral("settings.sidebar.profile | PageTab | Profile"));
        // No click or Tab comes first: the list holds the focus from the start, which the line
        // above has checked. Two presses, for example, go from Profile over Appearance to Voice.
        for (int i = 0; i < downs; ++i)
            harness->key(Qt::Key_Down);
        QCOMPARE(text("settings.pageTitle"), title);
        QCOMPARE(harness->tabWalk(int(stops.size())), stops);
        // Back from the list, Shift+Tab reaches the page's last control.
        QCOMPARE(harness->tabWalk(1, true), QStringList{stops.at(stops.size() - 2)});
        // The control reached backwards is the last but one entry of the stops, because the last
        // is the list itself: on Profile, entry 3 of 0 to 4, which is "Sign out". It has to be
        // scrolled into view as well as focused.
        QVERIFY(insideVisiblePart(harness->window()->activeFocusItem()));
        // Up goes back through the sections to the first, and no further.
        harness->key(Qt::Key_Tab);
        // One Up more than there were Downs: from About, four presses reach Profile and the fifth
        // has to leave the selection there instead of going round to the end.
        for (int i = 0; i <= downs; ++i)
            harness->key(Qt::Key_Up);
        QCOMPARE(controller()->selection(), QStringLiteral("profile"));
        QCOMPARE(describeStop(harness->window()->activeFocusItem()),
                 QStringLiteral("settings.sidebar.profile | PageTab | Profile"));
    }

    // A clicked section takes the focus, so the keys go on from there; the page
    // follows the focus when it is taller than the window.
    void clickedSectionTakesTheFocus()
    {
        signIn();
        // With a height of 300 the profile page does not fit, so its last control can be reached
        // only when the page scrolls. The other tests use the default height of 560.
        QVERIFY2(loadView({760, 300}), qPrintable(harness->errors()));
        QTRY_VERIFY(item("passkey.settings.row.1"));
        // One Tab takes the focus off the section list, so the click that follows has to bring it
        // back by itself.
        harness->tabWalk(1);
        QVERIFY(!item("settings.sidebar.voice")->hasActiveFocus());
        select("voice");
        QVERIFY(item("settings.sidebar.voice")->hasActiveFocus());
        harness->key(Qt::Key_Down);
        QCOMPARE(controller()->selection(), QStringLiteral("notifications"));

        select("profile");
        // Four stops from the list: the two Remove buttons, "Add another passkey" and then "Sign
        // out" at the foot of the page. The scroll position above zero shows that the page moved
        // to follow the focus.
        const QStringList stops = harness->tabWalk(4);
        QCOMPARE(stops.last(), QStringLiteral("settings.profile.signOut | Button | Sign out"));
        QVERIFY(insideVisiblePart(item("settings.profile.signOut")));
        QVERIFY(item("settings.detail")->property("contentY").toReal() > 0);
        QVERIFY(!harness->screenshot(QStringLiteral("settings-focus-signout-light")).isEmpty());
        // The fifth Tab comes back to the section list, which has to be on screen too.
        harness->tabWalk(1);
        QVERIFY(insideVisiblePart(harness->window()->activeFocusItem()));
    }

    // The speed tells its range, value and step, and the arrow keys move it by
    // that step; every heading on every page has a name.
    void screenReaderFacts()
    {
        signIn();
        QVERIFY2(loadView(), qPrintable(harness->errors()));
        select("voice");
        QQuickItem *slider = item("settings.voice.speed");
        QAccessibleValueInterface *value = QAccessible::queryAccessibleInterface(slider)->valueInterface();
        // A control that does not tell its value to a screen reader has no value interface, so
        // this is checked before it is asked for the range.
        QVERIFY(value);
        QCOMPARE(value->minimumValue().toDouble(), 0.3);
        QCOMPARE(value->maximumValue().toDouble(), 0.7);
        QCOMPARE(value->minimumStepSize().toDouble(), 0.05);
        QCOMPARE(value->currentValue().toDouble(), 0.5);
        slider->forceActiveFocus(Qt::TabFocusReason);
        harness->key(Qt::Key_Right);
        // One press of Right goes from the default 0.5 by the step of 0.05 to 0.55. It is stored
        // as well, so the keyboard writes the preference just as a drag does.
        QCOMPARE(value->currentValue().toDouble(), 0.55);
        QCOMPARE(storedSettings().value(QStringLiteral("voice.speed")).toDouble(), 0.55);

        for (const char *raw : {"profile", "appearance", "voice", "notifications", "about"}) {
            select(raw);
            QStringList headings;
            // Collected from the window's root item, so that headings outside the page itself
            // count too. The two checks are separate: the page must have at least one heading, and
            // none may have an empty name.
            collectHeadings(harness->window()->contentItem(), headings);
            QVERIFY2(!headings.isEmpty(), raw);
            QVERIFY2(!headings.contains(QString()),
                     qPrintable(QString::fromLatin1(raw) + QStringLiteral(": ") + headings.join(u',')));
        }
    }

    // Each time the window opens, its page is built anew and the passkey list
    // is loaded again, with no warning.
    void reopenedWindowRebuildsItsPage()
    {
        // Set before anything is loaded, so that warnings printed while the window is built,
        // hidden and shown again all count. A matching message fails the test even when the
        // comparisons pass.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("non-existent property")));
        auto settings = JsonSettings::standard();
        // The application state made below takes its server address from the settings, so the
        // address has to be stored first. This test uses the state's own store; the one made by
        // init() plays no part in it.
        settings->setValue(QStringLiteral("APIBaseURL"), server->baseUrl().toString());
        settings->sync();
        AppState app(nullptr);
        // The settings window is loaded without any store being handed to it, so the shared
        // instance has to be set before the load.
        AppState::setInstance(&app);
        app.auth()->setCurrentTokens(AuthTokens{QStringLiteral("A0"), QStringLiteral("R0"), std::nullopt});
        harness = std::make_unique<QmlHarness>();
        installShellModules(harness->engine());
        QVERIFY2(harness->load(QUrl(QStringLiteral("qrc:/Corvanta/AppShell/qml/SettingsWindow.qml"))),
                 qPrintable(harness->errors()));
        const QString credentials = QStringLiteral("/api/auth/webauthn/credentials");
        QTRY_COMPARE(server->requestsTo(credentials).size(), 1);
        QTRY_VERIFY(item("passkey.settings.row.1"));
        // A QPointer becomes null when its object is destroyed, which is how the test sees that
        // hiding the window deletes the page and does not merely hide it.
        QPointer<QQuickItem> firstPage = item("passkey.settings.row.1");
        harness->window()->hide();
        QTRY_VERIFY(!firstPage);  // the hidden window lets its page go
        harness->window()->show();
        // The count goes from 1 to 2: the page built on the second showing asks for its own list
        // and does not reuse the first one.
        QTRY_COMPARE(server->requestsTo(credentials).size(), 2);
        QTRY_VERIFY(item("passkey.settings.row.1"));
        // The window goes first while the state it uses is still there, then the shared instance
        // is cleared, and only at the end of the function is the state itself destroyed.
        harness.reset();
        AppState::setInstance(nullptr);
    }

    // Escape and Ctrl+W close the settings window, wherever the focus is in it.
    void keysCloseTheWindow_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("focusOn");  // "page": the first control of the page; empty: as the window opens
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier) << QString();
        QTest::newRow("Ctrl+W") << int(Qt::Key_W) << int(Qt::ControlModifier) << QString();
        QTest::newRow("Escape on a page's control")
            << int(Qt::Key_Escape) << int(Qt::NoModifier) << QStringLiteral("page");
        QTest::newRow("Ctrl+W on a page's control")
            << int(Qt::Key_W) << int(Qt::ControlModifier) << QStringLiteral("page");
    }
    void keysCloseTheWindow()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, focusOn);
        AppState app(nullptr);
        AppState::setInstance(&app);
        harness = std::make_unique<QmlHarness>();
        installShellModules(harness->engine());
        QVERIFY2(harness->load(QUrl(QStringLiteral("qrc:/Corvanta/AppShell/qml/SettingsWindow.qml"))),
                 qPrintable(harness->errors()));
        QQuickWindow *window = harness->window();
        QVERIFY(window->isVisible());
        // Keys go to the item that has the focus, and a newly shown window gets it a little later.
        // A key sent before that would reach nothing.
        QTRY_VERIFY(window->activeFocusItem());
        if (!focusOn.isEmpty()) {
            // Tab goes on from the section list into the page.
            harness->key(Qt::Key_Tab);
            // The focus must have left the section list, or these rows would only repeat the ones
            // that press the key as the window opens.
            QTRY_VERIFY(window->activeFocusItem() && window->activeFocusItem() != item("settings.sections"));
        }
        harness->key(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // The shortcut hides the window but does not delete it, so the pointer stays good for this
        // check until the harness is reset.
        QTRY_VERIFY(!window->isVisible());
        harness.reset();
        AppState::setInstance(nullptr);
    }

    // A sign-out closes the settings window, from its own button or from
    // anywhere else (the menu's "Sign out…"): its pages offered a passkey and a
    // sign-out to nobody.
    void signOutClosesTheWindow_data()
    {
        QTest::addColumn<bool>("fromTheWindow");
        QTest::newRow("its Sign out button") << true;
        QTest::newRow("elsewhere") << false;
    }
    void signOutClosesTheWindow()
    {
        QFETCH(bool, fromTheWindow);
        auto settings = JsonSettings::standard();
        // Points the application state at the test's server before it is made, so that the
        // sign-out request gets the answer set up in init().
        settings->setValue(QStringLiteral("APIBaseURL"), server->baseUrl().toString());
        settings->sync();
        AppState app(nullptr);
        AppState::setInstance(&app);
        app.auth()->setCurrentTokens(AuthTokens{QStringLiteral("A0"), QStringLiteral("R0"), std::nullopt});
        harness = std::make_unique<QmlHarness>();
        installShellModules(harness->engine());
        QVERIFY2(harness->load(QUrl(QStringLiteral("qrc:/Corvanta/AppShell/qml/SettingsWindow.qml"))),
                 qPrintable(harness->errors()));
        QQuickWindow *window = harness->window();
        QVERIFY(window->isVisible());
        QTRY_VERIFY(item("settings.profile.signOut"));
        if (fromTheWindow)
            harness->click(item("settings.profile.signOut"));
        else
            QCoro::waitFor(app.auth()->signOut());
        QTRY_VERIFY(!app.auth()->isAuthenticated());
        QTRY_VERIFY(!window->isVisible());
        harness.reset();
        AppState::setInstance(nullptr);
    }

    // ---- Updates ------------------------------------------------------------

    void versionOrder_data()
    {
        // Parts are compared as numbers and not as text: 0.10.0 comes after 0.9.0 because 10 is
        // greater than 9, although "1" sorts before "9".
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");
        QTest::newRow("0.10.0 after 0.9.0") << "0.10.0"
                                            << "0.9.0" << 1;
        QTest::newRow("same") << "1.2.3"
                              << "1.2.3" << 0;
        QTest::newRow("missing part is zero") << "1.2"
                                              << "1.2.0" << 0;
        QTest::newRow("1.0.10 after 1.0.9") << "1.0.10"
                                            << "1.0.9" << 1;
        QTest::newRow("2 after 1.99.99") << "2"
                                         << "1.99.99" << 1;
        QTest::newRow("0.1.0 before 0.1.1") << "0.1.0"
                                            << "0.1.1" << -1;
    }
    void versionOrder()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        const auto va = UpdateFeedRules::parseVersion(a);
        const auto vb = UpdateFeedRules::parseVersion(b);
        QVERIFY(va && vb);
        // QVersionNumber itself orders 1.2 before 1.2.0, so the row that expects them to be equal
        // holds only if parseVersion() drops trailing zeros.
        const int compared = QVersionNumber::compare(*va, *vb);
        // compare() promises only the sign of its result, so it is brought to -1, 0 or 1 before it
        // is compared with the table.
        QCOMPARE((compared > 0) - (compared < 0), order);
    }

    void versionText_data()
    {
        // Only digits in parts separated by single dots make a version here. A suffix such as
        // -beta is refused, although a running version may carry one: the rules for the feed are
        // the stricter ones.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "0.2.0" << true;
        QTest::newRow("suffix") << "0.2.0-beta" << false;
        QTest::newRow("v prefix") << "v0.2.0" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("double dot") << "1..2" << false;
        QTest::newRow("blank") << " 1.2" << false;
        // Checked to the very end of the text: "9.9.9\n" is no version.
        const QList<std::pair<const char *, QString>> controls = testing::controlCharacters();
        // Each control character is tried at both ends. The end matters especially, because "$" in
        // a regular expression also matches before a final line feed and would let "9.9.9\n"
        // through.
        for (const auto &[name, control] : controls) {
            QTest::addRow("%s at the end", name) << QStringLiteral("9.9.9") + control << false;
            QTest::addRow("%s at the start", name) << control + QStringLiteral("9.9.9") << false;
        }
    }
    void versionText()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(UpdateFeedRules::parseVersion(text).has_value(), valid);
    }

    // A running build that is not a plain release never makes an older feed
    // version look newer; a pre-release is older than its own release.
    void runningVersions_data()
    {
        // What the rows show: build data after "+" does not count, so 0.9.0+git5 is level with
        // 0.9.0; a suffix after "-" or "~" makes the build older than its release, so 0.2.0 is
        // newer than 0.2.0-beta and 0.1.9 is not. A running text that cannot be read as a version,
        // such as "dev" or "0.9.0\n", gets no update at all, even when the feed's number is
        // higher.
        QTest::addColumn<QString>("running");
        QTest::addColumn<QString>("latest");
        QTest::addColumn<bool>("newer");
        QTest::newRow("release, higher feed") << "0.9.0"
                                              << "0.10.0" << true;
        QTest::newRow("release, same feed") << "0.9.0"
                                            << "0.9.0" << false;
        QTest::newRow("build data, same feed") << "0.9.0+git5"
                                               << "0.9.0" << false;
        QTest::newRow("build data, higher feed") << "0.9.0+git5"
                                                 << "0.9.1" << true;
        QTest::newRow("pre-release, older feed") << "0.2.0-beta"
                                                 << "0.1.9" << false;
        QTest::newRow("pre-release, its release") << "0.2.0-beta"
                                                  << "0.2.0" << true;
        QTest::newRow("Debian pre-release, older feed") << "0.2.0~rc1"
                                                        << "0.1.0" << false;
        QTest::newRow("Debian pre-release, its release") << "0.2.0~rc1"
                                                         << "0.2" << true;
        QTest::newRow("dev") << "dev"
                             << "0.0.1" << false;
        QTest::newRow("suffix without a dash") << "0.2.0rc1"
                                               << "0.1.0" << false;
        QTest::newRow("five parts") << "1.2.3.4.5"
                                    << "1.2.3.4" << false;
        QTest::newRow("empty") << ""
                               << "1.0" << false;
        // A running version with a line feed after it is not a release.
        QTest::newRow("line feed after a release") << "0.9.0\n"
                                                   << "0.9.0" << false;
        QTest::newRow("line feed after a release, higher feed") << "0.9.0\n"
                                                                << "0.9.1" << false;
    }
    void runningVersions()
    {
        QFETCH(QString, running);
        QFETCH(QString, latest);
        QFETCH(bool, newer);
        // The feed's version is dereferenced without a check, so every row needs one that
        // parseVersion() accepts. Only the running version may be arbitrary text.
        QCOMPARE(UpdateFeedRules::isNewer(*UpdateFeedRules::parseVersion(latest), running), newer);
    }

    // The same, through a whole check against the feed.
    void preReleaseBuildChecks_data()
    {
        // The wording is part of the check: when the build is not a plain release and no update is
        // offered, the detail names both versions instead of claiming that this build is the
        // newest.
        QTest::addColumn<QString>("running");
        QTest::addColumn<QString>("latest");
        QTest::addColumn<SoftwareUpdater::State>("state");
        QTest::addColumn<QString>("detail");
        QTest::newRow("beta, older feed")
            << "0.2.0-beta"
            << "0.1.0" << SoftwareUpdater::State::UpToDate
            << QStringLiteral("The newest release is Corvanta 0.1.0; this build is 0.2.0-beta.");
        QTest::newRow("dev") << "dev"
                             << "0.1.0" << SoftwareUpdater::State::UpToDate
                             << QStringLiteral("The newest release is Corvanta 0.1.0; this build is dev.");
        QTest::newRow("beta, its release")
            << "0.2.0-beta"
            << "0.2.0" << SoftwareUpdater::State::UpdateAvailable
            << QStringLiteral(
                   "You have version 0.2.0-beta. Get the new version from its download page or through your "
                   "package manager.");
    }
    void preReleaseBuildChecks()
    {
        QFETCH(QString, running);
        QFETCH(QString, latest);
        QFETCH(SoftwareUpdater::State, state);
        QFETCH(QString, detail);
        serveFeed(QJsonDocument(QJsonObject{{"version", latest}, {"download_url", "https://corvanta.app/download"}})
                      .toJson());
        SoftwareUpdater updater(running);
        QSignalSpy finished(&updater, &SoftwareUpdater::checkFinished);
        updater.checkForUpdates();
        QVERIFY(finished.wait(5000));
        QCOMPARE(updater.state(), state);
        QCOMPARE(updater.detail(), detail);
    }

    // A check against the feed: newer, same and older versions, a malformed feed,
    // a missing one and a server that fails.
    void check_data()
    {
        // The failures are told apart by their detail. A reply with status 200 that cannot be
        // used, whether through its form, its version or its download address, says that the
        // information could not be read; any other status in the table is named by its number.
        // "Older" and "same" both read as up to date and name the running version, not the feed's.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<SoftwareUpdater::State>("state");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("detail");
        const QString unreadable = QStringLiteral("The update information from the server could not be read.");
        QTest::newRow("newer")
            << j("{'version': '0.10.0', 'release_notes': 'Matters in the sidebar.', "
                 "'download_url': 'https://corvanta.app/download/linux'}")
            << 200 << SoftwareUpdater::State::UpdateAvailable << QStringLiteral("Corvanta 0.10.0 is available.")
            << QStringLiteral(
                   "You have version 0.9.0. Get the new version from its download page or through your "
                   "package manager.");
        QTest::newRow("same") << j("{'version': '0.9.0', 'download_url': 'https://corvanta.app/download/linux'}") << 200
                              << SoftwareUpdater::State::UpToDate << QStringLiteral("You're up to date.")
                              << QStringLiteral("Corvanta 0.9.0 is the newest version.");
        QTest::newRow("older") << j("{'version': '0.8.12', 'download_url': 'https://corvanta.app/download/linux'}")
                               << 200 << SoftwareUpdater::State::UpToDate << QStringLiteral("You're up to date.")
                               << QStringLiteral("Corvanta 0.9.0 is the newest version.");
        QTest::newRow("not json") << QByteArray("<html>maintenance</html>") << 200 << SoftwareUpdater::State::Failed
                                  << QStringLiteral("Couldn't check for updates.") << unreadable;
        QTest::newRow("no version") << j("{'download_url': 'https://corvanta.app/download/linux'}") << 200
                                    << SoftwareUpdater::State::Failed << QStringLiteral("Couldn't check for updates.")
                                    << unreadable;
        QTest::newRow("bad version") << j("{'version': 'latest', 'download_url': 'https://corvanta.app/d'}") << 200
                                     << SoftwareUpdater::State::Failed << QStringLiteral("Couldn't check for updates.")
                                     << unreadable;
        // The version alone would be a valid update here. The whole feed is refused because its
        // download page is plain http, so no update is offered without an address that may be
        // opened.
        QTest::newRow("download page not https")
            << j("{'version': '1.0.0', 'download_url': 'http://corvanta.app/download/linux'}") << 200
            << SoftwareUpdater::State::Failed << QStringLiteral("Couldn't check for updates.") << unreadable;
        QTest::newRow("404") << j("{'detail': 'Not Found'}") << 404 << SoftwareUpdater::State::Failed
                             << QStringLiteral("Couldn't check for updates.")
                             << QStringLiteral("The update server answered with HTTP 404.");
        QTest::newRow("503") << j("{}") << 503 << SoftwareUpdater::State::Failed
                             << QStringLiteral("Couldn't check for updates.")
                             << QStringLiteral("The update server answered with HTTP 503.");
    }
    void check()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(SoftwareUpdater::State, state);
        QFETCH(QString, headline);
        QFETCH(QString, detail);
        serveFeed(body, status);
        SoftwareUpdater updater(QStringLiteral("0.9.0"));
        QVERIFY(updater.canCheckForUpdates());
        QSignalSpy started(&updater, &SoftwareUpdater::checkStarted);
        QSignalSpy finished(&updater, &SoftwareUpdater::checkFinished);
        updater.checkForUpdates();
        // The start is reported within the call, before any reply can have come, so it is compared
        // without waiting. From then until the end of the check the flag is false, which is what
        // disables the buttons.
        QCOMPARE(started.size(), 1);
        QCOMPARE(updater.state(), SoftwareUpdater::State::Checking);
        QVERIFY(!updater.canCheckForUpdates());
        updater.checkForUpdates();  // ignored while one runs
        QVERIFY(finished.wait(5000));
        QCOMPARE(started.size(), 1);
        QCOMPARE(updater.state(), state);
        QCOMPARE(updater.headline(), headline);
        QCOMPARE(updater.detail(), detail);
        QVERIFY(updater.canCheckForUpdates());
        const QList<Request> requests = server->requestsTo(QStringLiteral("/desktop/update.json"));
        // One request although the check was asked for twice: the second call, made while the
        // first was running, neither sent anything nor reported a start.
        QCOMPARE(requests.size(), 1);
        // The feed is fetched without the account: the request carries neither a token nor a
        // cookie.
        QVERIFY(!requests.first().hasHeader("authorization"));
        QVERIFY(!requests.first().hasHeader("cookie"));
    }

    // The notes and the download page of an available update; the page opens in
    // the browser through the one link opener.
    void availableUpdateOpensItsPage()
    {
        // The doubled backslash leaves \n in the JSON, and the parser turns it into the line break
        // expected in the notes below. The query in the address has to reach the browser
        // unchanged.
        serveFeed(
            j("{'version': '1.0.0', 'release_notes': 'Line one.\\nLine two.', "
              "'download_url': 'https://corvanta.app/download/linux?from=app'}"));
        SoftwareUpdater updater(QStringLiteral("0.9.0"));
        QSignalSpy finished(&updater, &SoftwareUpdater::checkFinished);
        QVERIFY(updater.openDownloadPage() == false);  // nothing available yet
        updater.checkForUpdates();
        QVERIFY(finished.wait(5000));
        QCOMPARE(updater.latestVersion(), QStringLiteral("1.0.0"));
        QCOMPARE(updater.releaseNotes(), QStringLiteral("Line one.\nLine two."));
        QList<QUrl> opened;
        // The recorder stands between the updater and the desktop, so no browser starts and the
        // address can be compared.
        LinkOpener::instance()->setOpener([&](const QUrl &url) {
            opened.append(url);
            return true;
        });
        QVERIFY(updater.openDownloadPage());
        // The link opener belongs to the process, and the recorder refers to a list on this
        // function's stack, so it is taken out again before the function ends.
        LinkOpener::instance()->setOpener({});
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://corvanta.app/download/linux?from=app"))});
    }

    // Addresses that are not https (plain http only to a loopback address) are
    // refused before any request, and the flag stays false.
    void feedAddressRules_data()
    {
        // Besides the scheme, an address needs a host and may carry no user name or password, and
        // a value that is not text is refused too. Port 9 on localhost is not contacted: for
        // allowed addresses the test stops after reading the flag.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("http elsewhere") << QVariant(QStringLiteral("http://corvanta.app/update.json")) << false;
        QTest::newRow("ftp") << QVariant(QStringLiteral("ftp://corvanta.app/update.json")) << false;
        QTest::newRow("file") << QVariant(QStringLiteral("file:///etc/passwd")) << false;
        QTest::newRow("no host") << QVariant(QStringLiteral("https:///update.json")) << false;
        QTest::newRow("user info") << QVariant(QStringLiteral("https://a:b@corvanta.app/u.json")) << false;
        QTest::newRow("not text") << QVariant(true) << false;
        QTest::newRow("https") << QVariant(QStringLiteral("https://updates.corvanta.app/u.json")) << true;
        QTest::newRow("http to localhost") << QVariant(QStringLiteral("http://localhost:9/u.json")) << true;
    }
    void feedAddressRules()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, allowed);
        JsonSettings::standard()->setValue(Preferences::kUpdateFeedURLKey, stored);
        // Made after the address is stored, because the flag is expected to be right from the
        // start, before any check.
        SoftwareUpdater updater(QStringLiteral("0.9.0"));
        QCOMPARE(updater.canCheckForUpdates(), allowed);
        if (allowed)
            return;
        QSignalSpy finished(&updater, &SoftwareUpdater::checkFinished);
        updater.checkForUpdates();
        // Nothing waits here: a refused address ends the check inside the call. A caller that
        // connects to checkFinished only after starting the check would miss the signal.
        QCOMPARE(finished.size(), 1);  // ends at once
        QCOMPARE(updater.state(), SoftwareUpdater::State::Failed);
        QCOMPARE(updater.detail(),
                 QStringLiteral("The update address in the settings (UpdateFeedURL) must be an https address."));
        // A full exchange with the server comes first, so that a request sent earlier would have
        // arrived and been recorded by now. Without it the empty list could merely mean that it
        // was too early to look.
        QVERIFY(server->roundTrip());
        QCOMPARE(server->requestPaths(), QStringList());
        QVERIFY(!updater.canCheckForUpdates());
    }

    void defaultFeedAddress()
    {
        // init() has stored the test server's address; only with the key removed does the built-in
        // one come into play. The address is only compared, and no check is started.
        JsonSettings::standard()->remove(Preferences::kUpdateFeedURLKey);
        QCOMPARE(UpdateFeedRules::configuredFeedURL(),
                 std::optional<QUrl>(QUrl(QStringLiteral("https://api.corvanta.app/desktop/linux/update.json"))));
    }

    // A feed that redirects to a plain-http address elsewhere is not followed.
    void redirectToHttpIsRefused()
    {
        // The feed itself is on plain http, which is allowed for a loopback address. The redirect
        // leads to another host, so that exception does not cover it, and the check ends with a
        // detail of its own.
        server->route("GET", QStringLiteral("/desktop/update.json"), [](const Request &) {
            return Reply::empty(302).withHeader("Location", "http://example.com/update.json");
        });
        SoftwareUpdater updater(QStringLiteral("0.9.0"));
        QSignalSpy finished(&updater, &SoftwareUpdater::checkFinished);
        updater.checkForUpdates();
        QVERIFY(finished.wait(5000));
        QCOMPARE(updater.state(), SoftwareUpdater::State::Failed);
        QCOMPARE(updater.detail(), QStringLiteral("The update server redirected to an address that is not https."));
    }

    // The manager's flag: false at first, then each value of the updater's flag,
    // delivered on a later turn of the event loop.
    void managerFlagOrder()
    {
        serveFeed(j("{'version': '0.1.0', 'download_url': 'https://corvanta.app/d'}"), 200, 1);
        server->holdDelayedReplies(true);  // the feed comes when the test lets it
        // A manager of its own, not the shared one, so the test sees the flag from its very first
        // value and the spy counts every change.
        UpdaterManager manager(nullptr);
        SoftwareUpdater *updater = manager.controller()->updater();
        QSignalSpy changes(&manager, &UpdaterManager::canCheckForUpdatesChanged);
        QVERIFY(updater->canCheckForUpdates());
        // The updater's flag is already true while the manager's is still false: the value is on
        // its way and arrives when the event loop turns. Code that reads the manager's flag right
        // after making it has to expect this.
        QVERIFY(!manager.canCheckForUpdates());
        QTRY_VERIFY(manager.canCheckForUpdates());
        QCOMPARE(changes.size(), 1);

        updater->checkForUpdates();
        QVERIFY(!updater->canCheckForUpdates());
        QVERIFY(manager.canCheckForUpdates());  // not delivered yet
        QTRY_VERIFY(!manager.canCheckForUpdates());
        // The reply is known to be held before it is released. Until then the check cannot finish,
        // so the false value seen above cannot have been missed by being too slow.
        QTRY_COMPARE(server->heldDelays().size(), 1);
        server->releaseHeld();
        QTRY_VERIFY_WITH_TIMEOUT(manager.canCheckForUpdates(), 5000);
        // Three changes in all: true after the start, false when the check began and true again
        // when it ended. No repeated value is announced.
        QCOMPARE(changes.size(), 3);
    }

    void managerWithoutFeedStaysFalse()
    {
        JsonSettings::standard()->setValue(Preferences::kUpdateFeedURLKey,
                                           QStringLiteral("http://corvanta.app/u.json"));
        UpdaterManager manager(nullptr);
        QSignalSpy changes(&manager, &UpdaterManager::canCheckForUpdatesChanged);
        // A call queued now runs after the deliveries the manager queued when made.
        bool turned = false;
        // Posted to the same object after the manager was made, so it comes behind anything the
        // manager has queued for itself. When it has run, a wrong "true" would have been delivered
        // already.
        QMetaObject::invokeMethod(
            &manager, [&turned] { turned = true; }, Qt::QueuedConnection);
        QTRY_VERIFY(turned);
        QVERIFY(!manager.canCheckForUpdates());
        // The flag was false and stays so, and a value that does not change sends no signal.
        QVERIFY(changes.isEmpty());
    }

    // One manager, however often the views that use it are built.
    void oneManagerPerProcess()
    {
        qputenv("CORVANTA_SETTINGS_TAB", "about");
        // Fetched before the count is read, so that the shared manager is part of the count even
        // if this is its first use.
        UpdaterManager *shared = UpdaterManager::shared();
        const int before = UpdaterManager::createdCount();
        for (int i = 0; i < 2; ++i) {
            QVERIFY2(loadView(), qPrintable(harness->errors()));
            QVERIFY(item("settings.about.checkForUpdates"));
            harness = std::make_unique<QmlHarness>();
            installShellModules(harness->engine());
            QVERIFY2(harness->loadSource(kUpdateWindowHost, {{QStringLiteral("updater"),
                                                              QVariant::fromValue(shared->controller()->updater())}}),
                     qPrintable(harness->errors()));
            // The factory that QML calls for the singleton, with the one engine passed for both of
            // its parameters. Each new engine has to be given the manager that exists already, not
            // one of its own.
            QCOMPARE(UpdaterManager::create(&harness->engine(), &harness->engine()), shared);
        }
        QCOMPARE(UpdaterManager::shared(), shared);
        QCOMPARE(UpdaterManager::createdCount(), before);
    }

    // The About page's button follows the shared manager's flag while the window
    // stays open, and its check shows the update window.
    void aboutButtonFollowsTheFlag()
    {
        // Version 99.0.0 is far above the version of the build, so the check ends with an
        // available update whatever release is being tested.
        qputenv("CORVANTA_SETTINGS_TAB", "about");
        serveFeed(j("{'version': '99.0.0', 'download_url': 'https://corvanta.app/download/linux'}"), 200, 1);
        server->holdDelayedReplies(true);  // the feed comes when the test lets it
        UpdaterManager *shared = UpdaterManager::shared();
        QVERIFY2(loadView(), qPrintable(harness->errors()));
        QQuickItem *button = item("settings.about.checkForUpdates");
        QCOMPARE(button->property("text").toString(), QStringLiteral("Check for Updates\u2026"));
        // The manager's flag arrives with a turn of the event loop, so it is waited for; the
        // button is then expected to be enabled without a further wait.
        QTRY_VERIFY(shared->canCheckForUpdates());
        QVERIFY(button->isEnabled());

        SoftwareUpdater *updater = shared->controller()->updater();
        QSignalSpy started(updater, &SoftwareUpdater::checkStarted);
        QSignalSpy finished(updater, &SoftwareUpdater::checkFinished);
        QCOMPARE(UpdaterManager::create(&harness->engine(), &harness->engine()), shared);
        harness->click(button);
        QCOMPARE(started.size(), 1);
        // The click starts the check at once, but the button follows the manager's flag, which
        // changes a turn later. It is looked at again once the reply is held, to show that it
        // stays disabled for as long as the check runs.
        QTRY_VERIFY(!button->isEnabled());
        QTRY_COMPARE(server->heldDelays().size(), 1);
        QVERIFY(!button->isEnabled());
        server->releaseHeld();
        QVERIFY(finished.wait(5000));
        QTRY_VERIFY(button->isEnabled());
        QCOMPARE(updater->state(), SoftwareUpdater::State::UpdateAvailable);
        QCOMPARE(server->requestsTo(QStringLiteral("/desktop/update.json")).size(), 1);
    }

    // The window names the site that Download opens, whatever the feed says:
    // the whole host, and international names as DNS spells them, so that a
    // look-alike cannot pass for corvanta.app. Long release notes wrap.
    void updateWindowNamesTheDownloadSite_data()
    {
        // The second row begins like the familiar address but belongs to another host, so the
        // label has to show the host in full. In the third row the letter after "c" is the
        // Cyrillic U+043E; the label shows the DNS form beginning with xn--, which cannot be
        // confused with the Latin spelling.
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("source");
        QTest::newRow("ours") << QStringLiteral("https://corvanta.app/download/linux")
                              << QStringLiteral("Download from corvanta.app");
        QTest::newRow("suffix") << QStringLiteral("https://corvanta.app.downloads-mirror.example.net/get?v=1")
                                << QStringLiteral("Download from corvanta.app.downloads-mirror.example.net");
        QTest::newRow("look-alike") << QString::fromUtf8("https://c\u043Ervanta.app/download")
                                    << QStringLiteral("Download from xn--crvanta-9ig.app");
    }
    void updateWindowNamesTheDownloadSite()
    {
        QFETCH(QString, url);
        QFETCH(QString, source);
        // The notes hold a long address without blanks, which wrapping between words alone could
        // not break. It is what would push the text beyond the window.
        const QString notes = QStringLiteral(
            "Matters in the sidebar now keep their most recent conversations first, read-aloud tells you when "
            "no audio device is there, and https://corvanta.app/releases/0.10.0/notes-for-this-version-in-full "
            "has the rest.");
        serveFeed(QJsonDocument(QJsonObject{{"version", "0.10.0"}, {"release_notes", notes}, {"download_url", url}})
                      .toJson());
        SoftwareUpdater updater(QStringLiteral("0.9.0"));
        QQuickWindow *window = loadUpdateWindow(updater);
        QVERIFY2(window, qPrintable(harness->errors()));
        QSignalSpy finished(&updater, &SoftwareUpdater::checkFinished);
        updater.checkForUpdates();
        QVERIFY(finished.wait(5000));
        // The test does not show the window itself: starting the check does. Waiting for it to be
        // exposed, and then for a frame, lets the layout settle before widths are measured.
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(waitForFrame(window));
        QCOMPARE(updater.state(), SoftwareUpdater::State::UpdateAvailable);

        const auto *label = window->findChild<QQuickItem *>(QStringLiteral("updateWindow.source"));
        QVERIFY(label && label->isVisible());
        QCOMPARE(label->property("text").toString(), source);
        QVERIFY(label->property("lineCount").toInt() >= 1);

        const auto *notesView = window->findChild<QQuickItem *>(QStringLiteral("updateWindow.notesView"));
        const auto *notesText = window->findChild<QQuickItem *>(QStringLiteral("updateWindow.notes"));
        QVERIFY(notesView && notesText);
        QVERIFY2(notesText->width() <= notesView->width(),
                 qPrintable(QStringLiteral("%1 > %2").arg(notesText->width()).arg(notesView->width())));
        QVERIFY(notesText->property("lineCount").toInt() > 1);
        // The content is exactly as wide as the room for it, so the notes scroll up and down only
        // and not sideways.
        QCOMPARE(notesView->property("contentWidth").toReal(), notesView->property("availableWidth").toReal());
        QVERIFY(
            !saveScreenshot(window, QStringLiteral("update-download-site-%1").arg(QTest::currentDataTag())).isEmpty());
        harness.reset();  // before the updater it shows
    }

    // The update window's three outcomes.
    void updateWindowOutcomes_data()
    {
        // The focus depends on the outcome: on Download when there is something to fetch,
        // otherwise on Close. The bullets are written as JSON escapes, so the JSON parser makes
        // them and the C++ literal stays plain ASCII.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("focused");  // the control that has the focus once the outcome shows
        QTest::newRow("available") << j("{'version': '0.10.0', 'release_notes': 'What is new in 0.10.0:\\n\\n"
                                        "\\u2022 Matters in the sidebar, most recent first.\\n"
                                        "\\u2022 Faster answers on long judgments.\\n"
                                        "\\u2022 Security keys with a PIN sign in at the first touch.', "
                                        "'download_url': 'https://corvanta.app/download/linux'}")
                                   << 200 << QStringLiteral("update-available") << "updateWindow.download";
        QTest::newRow("up to date") << j("{'version': '0.9.0', 'download_url': 'https://corvanta.app/d'}") << 200
                                    << QStringLiteral("update-up-to-date") << "updateWindow.close";
        QTest::newRow("failed") << j("{'detail': 'Not Found'}") << 404 << QStringLiteral("update-failed")
                                << "updateWindow.close";
    }
    void updateWindowOutcomes()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, name);
        QFETCH(QString, focused);
        serveFeed(body, status);
        SoftwareUpdater updater(QStringLiteral("0.9.0"));
        QQuickWindow *window = loadUpdateWindow(updater);
        QVERIFY2(window, qPrintable(harness->errors()));
        // Hidden after loading and visible directly after the check is started, before any reply:
        // the user sees the checking state first, and then the outcome in the same window.
        QVERIFY(!window->isVisible());
        QSignalSpy finished(&updater, &SoftwareUpdater::checkFinished);
        updater.checkForUpdates();
        QVERIFY(window->isVisible());
        QVERIFY(finished.wait(5000));
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const auto *download = window->findChild<QQuickItem *>(QStringLiteral("updateWindow.download"));
        QVERIFY(download);
        QCOMPARE(download->isVisible(), updater.state() == SoftwareUpdater::State::UpdateAvailable);
        // The keyboard starts on the window's default control, which Enter presses.
        QTRY_COMPARE(describeStop(window->activeFocusItem()).section(u' ', 0, 0), focused);
        QVERIFY(saveScreenshots(window, name));
        // The outcome's detail (why a check failed, in the danger colour's
        // text shade) reads at 4.5:1 on the window, measured on the pictures.
        const auto *detail = window->findChild<QQuickItem *>(QStringLiteral("updateWindow.detail"));
        QVERIFY(detail);
        // An outcome may leave the detail hidden, and then there is nothing to measure in the
        // pictures.
        if (detail->isVisible()) {
            for (const char *appearance : {"light", "dark"}) {
                // Reads back the two pictures that saveScreenshots() has just written under this
                // name, so it has to come after that call. Measuring the pictures checks the
                // colours as they are drawn, not as the palette names them.
                const QImage shot(QDir(testenv::outputDir())
                                      .filePath(QStringLiteral("%1-%2.png").arg(name, QLatin1StringView(appearance))));
                const double ratio = shownContrast(shot, detail, 0.05);  // the strokes' colour
                qInfo("%s, %s: the detail at %.2f:1", qPrintable(name), appearance, ratio);
                QVERIFY2(
                    ratio >= 4.5,
                    qPrintable(QStringLiteral("%1: %2:1").arg(QLatin1StringView(appearance)).arg(ratio, 0, 'f', 2)));
            }
        }
        harness.reset();  // before the updater it shows
    }
};

// The test class is declared in this source and not in a header, so the code that moc makes for
// its Q_OBJECT is included below it, where the class is already known.
QTEST_MAIN(SettingsTest)
#include "tst_settings.moc"
