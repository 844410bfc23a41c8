// The settings window's passkey section: its state against the stand-in with a
// scripted security key, and the section itself offscreen (PNGs under the build
// folder's test output).

#include "accountsmodule.h"
#include "authstore.h"
#include "fakepasskeyplatform.h"
#include "jsonsettings.h"
#include "palette.h"
#include "passkeyprompt.h"
#include "passkeysettings.h"
#include "qmlharness.h"
#include "screenshots.h"
#include "standinfixture.h"
#include "testenv.h"
#include "timerclock.h"

#include <QFont>
#include <QGuiApplication>
#include <QJsonObject>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>

using standin::Reply;
using standin::Request;

namespace {

QByteArray j(const char *text)
{
    return QByteArray(text).replace('\'', '"');
}

const QByteArray kTwoPasskeys =
    j("{'credentials': ["
      "{'credential_id': 'cred-1', 'nickname': 'YubiKey 5C', 'transports': ['usb'], 'aaguid': 'ee882879',"
      " 'created_at': '2026-01-05T10:00:00Z', 'last_used': '2026-03-01T10:00:00Z'},"
      "{'credential_id': 'cred-2', 'nickname': '', 'created_at': '2026-02-14T08:30:00Z'}]}");

const QByteArray kSectionHost =
    "import Corvanta.Accounts\n"
    "import Corvanta.Kit\n"
    "import QtQuick\n"
    "import QtQuick.Layouts\n"
    "Item {\n"
    "    id: host\n"
    "    required property AuthStore auth\n"
    "    width: 560; height: 420\n"
    "    WindowBackground { anchors.fill: parent }\n"
    "    ColumnLayout {\n"
    "        x: 24; y: 24; width: parent.width - 48\n"
    "        PasskeySettingsSection { objectName: \"section\"; auth: host.auth }\n"
    "    }\n"
    "}\n";

}  // namespace

class TestPasskeySettings : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<StandinFixture> server;
    std::unique_ptr<AuthStore> auth;
    std::shared_ptr<FakePasskeyPlatform> platform;
    std::unique_ptr<QmlHarness> harness;
    QByteArray listBody = kTwoPasskeys;
    int listDelayMs = 0;

    void signIn(const QString &id = QStringLiteral("u-0"))
    {
        auth->setCurrentTokens(AuthTokens{QStringLiteral("A-") + id, std::nullopt, std::nullopt});
        UserProfile user;
        user.id = id;
        user.email = id + QStringLiteral("@rao.law");
        auth->setCurrentUser(user);
    }

    // A sign-out as the application runs it: the epoch moves on, the session goes.
    void signOut()
    {
        server->api.advanceSignInEpoch();
        auth->setCurrentTokens(std::nullopt);
        auth->setCurrentUser(std::nullopt);
    }

    QStringList names(const PasskeySettings &section) const
    {
        QStringList out;
        for (const QVariant &row : section.rows())
            out.append(row.value<PasskeyRow>().name);
        return out;
    }

    int listRequests() const { return server->requestsTo(QStringLiteral("/api/auth/webauthn/credentials")).size(); }

    bool loadSection(QSize size = {560, 420})
    {
        harness = std::make_unique<QmlHarness>();
        installAccountsModule(harness->engine());
        return harness->loadSource(kSectionHost, {{QStringLiteral("auth"), QVariant::fromValue(auth.get())}}, size);
    }
    QQuickItem *item(const char *name) const { return harness->find(QLatin1StringView(name)); }
    PasskeySettings *sectionState() const { return item("section")->property("settings").value<PasskeySettings *>(); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(testenv::isolated());
        QGuiApplication::setFont(QFont(QStringLiteral("Inter")));
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void init()
    {
        testenv::resetConfig();
        Palette::instance()->setAppearance(QStringLiteral("light"));
        JsonSettings::standard()->setValue(QStringLiteral("PasskeyRelyingPartyID"), QStringLiteral("corvanta.app"));
        listBody = kTwoPasskeys;
        listDelayMs = 0;
        server = std::make_unique<StandinFixture>();
        server->takeTokensFrom(auth);
        auth = std::make_unique<AuthStore>(server->api);
        platform = std::make_shared<FakePasskeyPlatform>();
        auth->setPasskeyPlatformFactory([this](PasskeyPrompt &) { return platform; });
        server->route("GET", QStringLiteral("/api/auth/webauthn/credentials"),
                      [this](const Request &) { return Reply::json(listBody).after(listDelayMs); });
        server->route("DELETE", QStringLiteral("/api/auth/webauthn/credentials/:id"),
                      [](const Request &) { return Reply::empty(); });
        server->route("POST", QStringLiteral("/api/auth/webauthn/register/options"), [](const Request &) {
            return Reply::json(
                j("{'handle': 'h', 'options': {'rp': {'id': 'corvanta.app'}, "
                  "'user': {'id': 'dXNlcg', 'name': 'asha@rao.law'}, 'challenge': 'Y2hhbGxlbmdl'}}"));
        });
        server->route("POST", QStringLiteral("/api/auth/webauthn/register/verify"),
                      [](const Request &) { return Reply::json(j("{}")); });
    }

    void cleanup()
    {
        harness.reset();
        auth.reset();
        server.reset();
    }

    // Texts of a row: the nickname or "Passkey", and "Added <short date>" only with a date.
    void rowTexts_data()
    {
        QTest::addColumn<std::optional<QString>>("nickname");
        QTest::addColumn<std::optional<QDateTime>>("createdAt");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("added");
        const QDateTime jan5 = QDateTime(QDate(2026, 1, 5), QTime(12, 0), Qt::LocalTime);
        QTest::newRow("nickname and date")
            << std::optional<QString>(QStringLiteral("YubiKey 5C")) << std::optional<QDateTime>(jan5)
            << QStringLiteral("YubiKey 5C") << QStringLiteral("Added Jan 5, 2026");
        QTest::newRow("empty nickname") << std::optional<QString>(QString()) << std::optional<QDateTime>(jan5)
                                        << QStringLiteral("Passkey") << QStringLiteral("Added Jan 5, 2026");
        QTest::newRow("no nickname, no date")
            << std::optional<QString>() << std::optional<QDateTime>() << QStringLiteral("Passkey") << QString();
        QTest::newRow("nickname verbatim")
            << std::optional<QString>(QStringLiteral("  Key <b>2</b> ")) << std::optional<QDateTime>()
            << QStringLiteral("  Key <b>2</b> ") << QString();
    }
    void rowTexts()
    {
        QFETCH(std::optional<QString>, nickname);
        QFETCH(std::optional<QDateTime>, createdAt);
        QFETCH(QString, name);
        QFETCH(QString, added);
        PasskeyCredentialInfo passkey;
        passkey.credentialId = QStringLiteral("c");
        passkey.nickname = nickname;
        passkey.createdAt = createdAt;
        QCOMPARE(PasskeySettingsText::rowName(passkey), name);
        QCOMPARE(PasskeySettingsText::addedLine(passkey.createdAt, QLocale()), added);
    }

    // The short date follows the locale's own order, without the weekday.
    void abbreviatedDate_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << QStringLiteral("Jan 5, 2026");
        QTest::newRow("en_GB") << QLocale(QLocale::English, QLocale::UnitedKingdom) << QStringLiteral("5 Jan 2026");
    }
    void abbreviatedDate()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, expected);
        QCOMPARE(PasskeySettingsText::abbreviatedDate(QDate(2026, 1, 5), locale), expected);
    }

    // A reload shows the service's list in its order, loading while it runs; a
    // failed list leaves the one shown, never "none".
    void reloadLists()
    {
        signIn();
        PasskeySettings section;
        section.setAuth(auth.get());
        server->holdDelayedReplies(true);  // the list comes when the test lets it
        listDelayMs = 1;
        section.reload();
        QVERIFY(section.loading());
        QTRY_COMPARE(server->heldDelays().size(), 1);
        QVERIFY(section.loading());
        server->releaseHeld();
        server->holdDelayedReplies(false);
        QVERIFY(QTest::qWaitFor([&] { return !section.loading(); }));
        QCOMPARE(names(section), (QStringList{QStringLiteral("YubiKey 5C"), QStringLiteral("Passkey")}));
        QCOMPARE(section.addTitle(), QStringLiteral("Add another passkey"));

        server->route("GET", QStringLiteral("/api/auth/webauthn/credentials"),
                      [](const Request &) { return Reply::json(j("{'detail': 'boom'}"), 500); });
        section.reload();
        QVERIFY(QTest::qWaitFor([&] { return !section.loading(); }));
        QCOMPARE(names(section), (QStringList{QStringLiteral("YubiKey 5C"), QStringLiteral("Passkey")}));
        QCOMPARE(section.addTitle(), QStringLiteral("Add another passkey"));
        QVERIFY(!section.lastError().has_value());
    }

    // An add registers without a nickname and reloads; the button is disabled meanwhile.
    void addSucceeds()
    {
        signIn();
        listBody = j("{'credentials': []}");
        PasskeySettings section;
        section.setAuth(auth.get());
        platform->held = true;
        section.add();
        QVERIFY(section.working());
        QTRY_COMPARE(platform->creations.size(), 1);
        QVERIFY(section.working());  // at the dialog
        listBody = kTwoPasskeys;
        platform->release();
        QVERIFY(QTest::qWaitFor([&] { return !section.working(); }));
        QCOMPARE(section.count(), 2);
        const QList<Request> verify = server->requestsTo(QStringLiteral("/api/auth/webauthn/register/verify"));
        QCOMPARE(verify.size(), 1);
        QVERIFY(!verify.first().json().object().contains(QStringLiteral("nickname")));
        QCOMPARE(listRequests(), 1);
    }

    // A failed add shows the store's text at once, keeps the button disabled for
    // the pause and does not reload; the text stays through reloads and removals
    // and goes when the next add starts.
    void addFails()
    {
        signIn();
        const QString text = QStringLiteral("No security key found. Plug in your security key and try again.");
        platform->onCreate = [text](const auto &) -> PasskeyCreationResult {
            throw PasskeyPlatformError::failed(text);
        };
        PasskeySettings section;
        TimerClock clock{TimerClock::Manual};
        section.clock = &clock;
        section.setAuth(auth.get());
        section.add();
        QVERIFY(QTest::qWaitFor([&] { return section.lastError().has_value(); }));
        QCOMPARE(section.lastError(), std::optional<QString>(text));
        QVERIFY(section.working());
        // The button stays disabled for the whole two-second pause, and no longer.
        QCOMPARE(clock.pendingDelays(), QList<std::chrono::milliseconds>{std::chrono::seconds(2)});
        clock.advance(std::chrono::milliseconds(1999));
        QCOMPARE(clock.pendingDelays(), QList<std::chrono::milliseconds>{std::chrono::milliseconds(1)});
        QVERIFY(section.working());
        clock.advance(std::chrono::milliseconds(1));
        QTRY_VERIFY(!section.working());
        QCOMPARE(listRequests(), 0);

        section.reload();
        QVERIFY(QTest::qWaitFor([&] { return !section.loading(); }));
        section.requestRemoval(QStringLiteral("cred-1"));
        section.confirmRemoval();
        QVERIFY(QTest::qWaitFor([&] { return listRequests() == 2 && !section.loading(); }));
        QCOMPARE(section.lastError(), std::optional<QString>(text));

        // A cancelled dialog leaves no text: the next add clears the line and shows none.
        platform->onCreate = [](const auto &) -> PasskeyCreationResult { throw PasskeyPlatformError::canceled(); };
        section.add();
        QVERIFY(!section.lastError().has_value());
        QTRY_VERIFY(!clock.pendingDelays().isEmpty());
        QVERIFY(section.working());
        clock.advance(std::chrono::seconds(2));
        QTRY_VERIFY(!section.working());
        QVERIFY(!section.lastError().has_value());
    }

    // Removal asks first; Cancel sends nothing; Remove deletes that passkey (its id as
    // one path segment) and reloads; a failed removal shows the service's message.
    void removal()
    {
        signIn();
        PasskeySettings section;
        section.setAuth(auth.get());
        section.reload();
        QVERIFY(QTest::qWaitFor([&] { return section.count() == 2; }));

        section.requestRemoval(QStringLiteral("cred-2"));
        QVERIFY(section.hasPendingRemoval());
        section.cancelRemoval();
        QVERIFY(!section.hasPendingRemoval());
        section.confirmRemoval();  // nothing pending: nothing sent
        // (the single DELETE counted after the real removal below, sent later, shows none went out here)
        QCOMPARE(server->requestsTo(QStringLiteral("/api/auth/webauthn/credentials/cred-2")).size(), 0);
        QCOMPARE(listRequests(), 1);

        section.requestRemoval(QStringLiteral("cred-2"));
        section.confirmRemoval();
        QVERIFY(!section.hasPendingRemoval());
        QVERIFY(QTest::qWaitFor([&] { return listRequests() == 2 && !section.loading(); }));
        const QList<Request> deletes = server->requestsTo(QStringLiteral("/api/auth/webauthn/credentials/cred-2"));
        QCOMPARE(deletes.size(), 1);
        QCOMPARE(deletes.first().method, QByteArray("DELETE"));

        server->route("DELETE", QStringLiteral("/api/auth/webauthn/credentials/:id"),
                      [](const Request &) { return Reply::json(j("{'detail': 'nope'}"), 500); });
        section.requestRemoval(QStringLiteral("cred-1"));
        section.confirmRemoval();
        QVERIFY(QTest::qWaitFor([&] { return listRequests() == 3 && !section.loading(); }));
        QCOMPARE(section.count(), 2);
        QCOMPARE(section.lastError(), std::optional<QString>(QStringLiteral("nope")));
    }

    // A failed removal and then a failed reload: the list that was shown stays, with
    // the removal's error, on screen too (never "No passkeys yet.").
    void failedRemovalKeepsTheList()
    {
        signIn();
        QVERIFY2(loadSection(), qPrintable(harness->errors()));
        QTRY_VERIFY(item("passkey.settings.row.1") && !sectionState()->loading());
        server->route("DELETE", QStringLiteral("/api/auth/webauthn/credentials/:id"), [](const Request &) {
            return Reply::json(j("{'error':'busy','message':'Passkeys cannot be changed right now.'}"), 503);
        });
        server->route("GET", QStringLiteral("/api/auth/webauthn/credentials"),
                      [](const Request &) { return Reply::json(j("{'detail': 'boom'}"), 500); });
        harness->click(item("passkey.settings.remove.0"));
        harness->settle();
        harness->click(item("passkey.settings.confirmRemove"));
        QTRY_COMPARE(listRequests(), 2);
        QTRY_VERIFY(!sectionState()->loading());
        harness->settle();
        QCOMPARE(sectionState()->count(), 2);
        QVERIFY(item("passkey.settings.row.0")->isVisible() && item("passkey.settings.row.1")->isVisible());
        QVERIFY(!item("passkey.settings.empty")->isVisible());
        QVERIFY(item("passkey.settings.error")->isVisible());
        QCOMPARE(item("passkey.settings.error")->property("text").toString(),
                 QStringLiteral("Passkeys cannot be changed right now."));
        QVERIFY(!harness->screenshot(QStringLiteral("passkey-settings-removal-failed")).isEmpty());
    }

    // The list belongs to the signed-in user: a sign-out empties it, a reply that
    // lands after it is dropped, and the next user's sign-in loads their own.
    void listIsPerUser()
    {
        signIn(QStringLiteral("u-1"));
        PasskeySettings section;
        section.setAuth(auth.get());
        section.reload();
        QVERIFY(QTest::qWaitFor([&] { return section.count() == 2; }));
        section.requestRemoval(QStringLiteral("cred-1"));

        QSignalSpy changes(&section, &PasskeySettings::passkeysChanged);
        server->holdDelayedReplies(true);  // the reply comes after the sign-out
        listDelayMs = 1;
        section.reload();
        QTRY_COMPARE(server->heldDelays().size(), 1);
        signOut();
        QCOMPARE(section.count(), 0);
        QVERIFY(!section.hasPendingRemoval());
        QVERIFY(section.loading());
        // The first user's late reply arrives and ends that reload.
        server->releaseHeld();
        server->holdDelayedReplies(false);
        QTRY_VERIFY_WITH_TIMEOUT(!section.loading(), 5000);
        QCOMPARE(section.count(), 0);
        QCOMPARE(changes.size(), 1);

        listDelayMs = 0;
        listBody = j("{'credentials': [{'credential_id': 'b-1', 'nickname': 'Second user key'}]}");
        signIn(QStringLiteral("u-2"));
        QVERIFY(QTest::qWaitFor([&] { return section.count() == 1 && !section.loading(); }));
        QCOMPARE(names(section), QStringList{QStringLiteral("Second user key")});
    }

    // The section on screen: loading, the rows with their note and quiet button,
    // the empty state, the confirmation and the error line.
    // A list that could not be loaded is not an empty one: the section does not
    // say "No passkeys yet" until the user's list has arrived.
    void unknownListIsNotEmpty()
    {
        signIn();
        server->route("GET", QStringLiteral("/api/auth/webauthn/credentials"),
                      [](const Request &) { return Reply::json(j("{'detail': 'boom'}"), 500); });
        QVERIFY2(loadSection(), qPrintable(harness->errors()));
        QTRY_COMPARE(listRequests(), 1);
        QTRY_VERIFY(!sectionState()->loading());
        harness->settle();
        QVERIFY(!sectionState()->listed());
        QVERIFY(!item("passkey.settings.empty")->isVisible());
        QVERIFY(item("passkey.settings.add")->isVisible());

        listBody = j("{'credentials': []}");
        server->route("GET", QStringLiteral("/api/auth/webauthn/credentials"),
                      [this](const Request &) { return Reply::json(listBody); });
        sectionState()->reload();
        QTRY_VERIFY(item("passkey.settings.empty")->isVisible());
        QVERIFY(sectionState()->listed());
    }

    void sectionView()
    {
        signIn();
        server->holdDelayedReplies(true);  // the list comes once the loading state is seen
        listDelayMs = 1;
        QVERIFY2(loadSection(), qPrintable(harness->errors()));
        QTRY_COMPARE(server->heldDelays().size(), 1);
        QVERIFY(item("passkey.settings.loading")->isVisible());
        QVERIFY(!harness->screenshot(QStringLiteral("passkey-settings-loading")).isEmpty());
        server->releaseHeld();
        server->holdDelayedReplies(false);
        QTRY_VERIFY(!item("passkey.settings.loading")->isVisible());
        QVERIFY(item("passkey.settings.row.0") && item("passkey.settings.row.1"));
        QVERIFY(item("passkey.settings.note")->isVisible());
        QVERIFY(item("passkey.settings.addAnother")->isVisible());
        QVERIFY(!item("passkey.settings.add")->isVisible());
        QVERIFY(!item("passkey.settings.empty")->isVisible());
        QVERIFY(saveScreenshots(harness->window(), QStringLiteral("passkey-settings-rows")));

        // The quiet add button is a control: the keyboard reaches it and rings it.
        QQuickItem *addAnother = item("passkey.settings.addAnother");
        addAnother->forceActiveFocus(Qt::TabFocusReason);
        QQuickItem *ring = item("passkey.settings.addAnother.focusRing");
        QVERIFY(ring && ring->isVisible());
        QVERIFY(ring->width() > addAnother->width());
        QVERIFY(!harness->screenshot(QStringLiteral("passkey-settings-addanother-focus")).isEmpty());
        addAnother->setFocus(false);

        // Trash, then Cancel: nothing sent.
        harness->click(item("passkey.settings.remove.1"));
        harness->settle();
        QQuickItem *cancel = item("passkey.settings.cancelRemove");
        QVERIFY(cancel && cancel->isVisible());
        QVERIFY(!harness->screenshot(QStringLiteral("passkey-settings-confirm")).isEmpty());
        harness->click(cancel);
        harness->settle();
        QVERIFY(!sectionState()->hasPendingRemoval());

        // Trash, then Remove: that passkey is deleted and the list loads again.
        listDelayMs = 0;
        listBody = j("{'credentials': []}");
        harness->click(item("passkey.settings.remove.1"));
        harness->settle();
        harness->click(item("passkey.settings.confirmRemove"));
        QTRY_VERIFY(item("passkey.settings.empty")->isVisible());
        QCOMPARE(server->requestsTo(QStringLiteral("/api/auth/webauthn/credentials/cred-2")).size(), 1);
        QVERIFY(item("passkey.settings.add")->isVisible());
        QCOMPARE(item("passkey.settings.add")->property("text").toString(), QStringLiteral("Add a passkey"));

        // A failed add: the error line under the block, the button disabled for the pause.
        TimerClock clock{TimerClock::Manual};
        sectionState()->clock = &clock;
        platform->onCreate = [](const auto &) -> PasskeyCreationResult {
            throw PasskeyPlatformError::failed(
                QStringLiteral("Your security key needs a PIN for passkeys. Set one with your security key's own "
                               "tool, then try again."));
        };
        harness->click(item("passkey.settings.add"));
        QTRY_VERIFY(item("passkey.settings.error")->isVisible());
        QVERIFY(!item("passkey.settings.add")->isEnabled());
        QTRY_VERIFY(!clock.pendingDelays().isEmpty());
        clock.advance(sectionState()->failurePause);
        QTRY_VERIFY(item("passkey.settings.add")->isEnabled());
        QVERIFY(saveScreenshots(harness->window(), QStringLiteral("passkey-settings-empty-error")));
        sectionState()->clock = &TimerClock::system();
    }
};

QTEST_MAIN(TestPasskeySettings)
#include "tst_passkeysettings.moc"
