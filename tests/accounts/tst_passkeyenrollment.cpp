// The enrolment sheet's state and the root view's nudge, over the real auth
// store and the stand-in service, with a scripted passkey platform.

#include "authstore.h"
#include "awaittask.h"
#include "fakepasskeyplatform.h"
#include "jsonsettings.h"
#include "passkeyenrollment.h"
#include "passkeynudge.h"
#include "preferences.h"
#include "standinfixture.h"
#include "testenv.h"
#include "timerclock.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using standin::Reply;
using standin::Request;

namespace {

// Lets JSON be written without escaped quotes: {'a': 1} becomes {"a": 1}. Every single quote is
// replaced, so a text passed here cannot contain an apostrophe.
QByteArray j(const char *text)
{
    return QByteArray(text).replace('\'', '"');
}

// The answer to the first registration request. Its rp id equals the relying party ID that init()
// stores; change the two together.
Reply registerOptions()
{
    return Reply::json(
        j("{'handle': 'h', 'options': {'rp': {'id': 'corvanta.app'}, "
          "'user': {'id': 'dXNlcg', 'name': 'asha@rao.law'}, 'challenge': 'Y2hhbGxlbmdl'}}"));
}

// Seconds as a double, so tests can add fractions. QCOMPARE allows doubles a relative difference
// of about one in 10^12, near 0.002 s at this size, so an offset of 0.25 s still counts as
// different.
constexpr double kArmedAt = 1'767'225'600.0;  // 2026-01-01 00:00 UTC

}  // namespace

// Sheet tests build a PasskeyEnrollment on the store and script the platform; nudge tests build a
// PasskeyNudge with a fixed clock and script the credentials list. The arming time and the
// resolved flag live in the settings, not in the nudge, so a test can seed them beforehand or
// carry them over to a second nudge.
class TestPasskeyEnrollment : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<StandinFixture> server;
    std::unique_ptr<AuthStore> auth;
    // Shared with the factory set in init(), so a test can hold, release or script the same object
    // the store works with.
    std::shared_ptr<FakePasskeyPlatform> platform;
    // Body and status of the credentials list. The route reads them when a request arrives, so a
    // test may change them after init().
    QByteArray credentialsReply;
    int credentialsStatus = 200;

    // Puts a token and a user straight into the store without any request. skip() depends on that
    // when it expects the server to have seen none.
    void signIn()
    {
        auth->setCurrentTokens(AuthTokens{QStringLiteral("A0"), std::nullopt, std::nullopt});
        UserProfile user;
        user.id = QStringLiteral("u-0");
        user.email = QStringLiteral("asha@rao.law");
        auth->setCurrentUser(user);
    }

    // A nudge whose clock reads `t`.
    std::unique_ptr<PasskeyNudge> nudgeAt(double t)
    {
        // Every call makes a new object, so two calls with different times act like two runs of
        // the program that share their settings. The nudge gets a plain pointer to the store, so
        // it must be gone before cleanup().
        auto nudge = std::make_unique<PasskeyNudge>();
        nudge->setAuth(auth.get());
        // The time is captured by value and stands still while the nudge runs.
        nudge->now = [t] { return t; };
        return nudge;
    }

    // Counts from the start of the current test, since init() makes a new server.
    int listRequests() const { return server->requestsTo(QStringLiteral("/api/auth/webauthn/credentials")).size(); }

private Q_SLOTS:
    void init();
    void cleanup();

    // The sheet.
    void texts();
    void enrollSucceeds();
    void enrollFailsWithMessage();
    void enrollFailsWithoutMessage();
    void skip();

    // The nudge.
    void nudgeDoesNothing_data();
    void nudgeDoesNothing();
    void nudgeResolvesWhenAPasskeyExists();
    void nudgeArmsFirst();
    void nudgeShowsAfterAnHour_data();
    void nudgeShowsAfterAnHour();
    void nudgeIgnoresAFailedList_data();
    void nudgeIgnoresAFailedList();
    void finishingTheSheetResolves_data();
    void finishingTheSheetResolves();
    void nudgesAtOnceListOnce();
    void sheetFinishedWhileListingStaysClosed_data();
    void sheetFinishedWhileListingStaysClosed();
};

// Checks the isolation before resetting anything, and writes the relying party ID after the reset,
// which would otherwise drop it.
void TestPasskeyEnrollment::init()
{
    QVERIFY(testenv::isolated());
    testenv::resetConfig();
    JsonSettings::standard()->setValue(QStringLiteral("PasskeyRelyingPartyID"), QStringLiteral("corvanta.app"));
    server = std::make_unique<StandinFixture>();
    // auth holds no new store yet. The pointer variable itself is handed over, not a copy, so the
    // fixture can reach the store assigned on the next line.
    server->takeTokensFrom(auth);
    auth = std::make_unique<AuthStore>(server->api);
    platform = std::make_shared<FakePasskeyPlatform>();
    // Hands out the one scripted platform whatever prompt it is given.
    auth->setPasskeyPlatformFactory([this](PasskeyPrompt &) { return platform; });
    credentialsReply = j("{'credentials': []}");
    credentialsStatus = 200;

    server->route("POST", QStringLiteral("/api/auth/webauthn/register/options"),
                  [](const Request &) { return registerOptions(); });
    server->route("POST", QStringLiteral("/api/auth/webauthn/register/verify"),
                  [](const Request &) { return Reply::json(j("{}")); });
    // Captures this rather than the values, so each answer uses the body and status set at that
    // moment.
    server->route("GET", QStringLiteral("/api/auth/webauthn/credentials"),
                  [this](const Request &) { return Reply::json(credentialsReply, credentialsStatus); });
}

// The store was built on the server's api, so it is released first. The platform is simply
// replaced by the next init().
void TestPasskeyEnrollment::cleanup()
{
    auth.reset();
    server.reset();
}

// ---------------------------------------------------------------------------
// The sheet

void TestPasskeyEnrollment::texts()
{
    PasskeyEnrollment sheet;
    QCOMPARE(PasskeyEnrollment::title(), QStringLiteral("Set up a passkey"));
    // Needs an object, unlike the static texts around it, because it changes to "Setting up…"
    // while a registration runs.
    QCOMPARE(sheet.enrollTitle(), QStringLiteral("Set up passkey"));
    QCOMPARE(PasskeyEnrollment::skipTitle(), QStringLiteral("Not now"));
    QCOMPARE(sheet.failurePause, std::chrono::milliseconds(2000));
    // The explanation speaks of the security key, not of another platform's keychain.
    const QString explanation = PasskeyEnrollment::explanation();
    QVERIFY(explanation.contains(QStringLiteral("security key")));
    // The match is case-sensitive, so "Mac" does not cover "macOS" and both are listed.
    for (const char *word : {"Touch ID", "Mac", "iCloud", "Apple", "macOS"})
        QVERIFY2(!explanation.contains(QLatin1StringView(word)), word);
    QVERIFY(explanation.contains(QStringLiteral(" \u2014 ")));
}

void TestPasskeyEnrollment::enrollSucceeds()
{
    signIn();
    PasskeyEnrollment sheet;
    sheet.setAuth(auth.get());
    // One list for both signals, because separate spies would not show which came first.
    QStringList events;
    connect(&sheet, &PasskeyEnrollment::finished, this,
            [&](bool registered) { events << (registered ? "finished(true)" : "finished(false)"); });
    connect(&sheet, &PasskeyEnrollment::dismissRequested, this, [&] { events << "dismiss"; });
    // Keeps the creation pending, so that the working state can be examined for as long as the
    // test needs.
    platform->held = true;

    sheet.enroll();
    QVERIFY(sheet.working());
    QCOMPARE(sheet.enrollTitle(), QStringLiteral("Setting up\u2026"));
    // Waits, because the options have to come from the server before the platform is asked.
    QTRY_COMPARE(platform->creations.size(), 1);
    // Neither this call nor the skip() after it may have an effect: later there is still one
    // creation, and the events contain no "finished(false)".
    sheet.enroll();  // disabled while working
    sheet.skip();
    platform->release();
    QVERIFY(QTest::qWaitFor([&] { return !events.isEmpty(); }));
    // The wait above ends at the first event, yet both are expected here, so the dismissal has to
    // follow the result without another wait.
    QCOMPARE(events, (QStringList{"finished(true)", "dismiss"}));
    QVERIFY(!sheet.working());
    QVERIFY(!sheet.lastError().has_value());
    QCOMPARE(platform->creations.size(), 1);
    const QList<Request> verify = server->requestsTo(QStringLiteral("/api/auth/webauthn/register/verify"));
    QCOMPARE(verify.size(), 1);
    // No nickname was given, so the key is left out altogether rather than sent empty.
    QVERIFY(!verify.first().json().object().contains(QStringLiteral("nickname")));
}

// The error shows as soon as the registration fails; the buttons stay disabled
// for the pause, then come back with the error still shown. A retry clears it.
void TestPasskeyEnrollment::enrollFailsWithMessage()
{
    signIn();
    // Throws where the platform would return a credential, which puts the failure after the
    // options request and before verification.
    platform->onCreate = [](const auto &) -> PasskeyCreationResult {
        throw PasskeyPlatformError::failed(QStringLiteral("The security key was not touched in time. Try again."));
    };
    PasskeyEnrollment sheet;
    sheet.setAuth(auth.get());
    // Time moves by advance() alone, so the two-second pause takes no real time and its edges can
    // be tested to the millisecond.
    TimerClock clock{TimerClock::Manual};
    sheet.clock = &clock;
    QSignalSpy finished(&sheet, &PasskeyEnrollment::finished);
    QSignalSpy dismissed(&sheet, &PasskeyEnrollment::dismissRequested);

    sheet.enroll();
    QVERIFY(QTest::qWaitFor([&] { return sheet.lastError().has_value(); }));
    QCOMPARE(sheet.lastError(), QStringLiteral("The security key was not touched in time. Try again."));
    QVERIFY(sheet.working());
    // The buttons stay disabled for the whole two-second pause, and no longer.
    QCOMPARE(clock.pendingDelays(), QList<std::chrono::milliseconds>{std::chrono::seconds(2)});
    // 2000 - 1999 leaves 1 ms pending, and the sheet must still be working then.
    clock.advance(std::chrono::milliseconds(1999));
    QCOMPARE(clock.pendingDelays(), QList<std::chrono::milliseconds>{std::chrono::milliseconds(1)});
    QVERIFY(sheet.working());
    clock.advance(std::chrono::milliseconds(1));
    // Waits even though the pause is over, since the sheet may resume through the event loop.
    QTRY_VERIFY(!sheet.working());
    QCOMPARE(sheet.lastError(), QStringLiteral("The security key was not touched in time. Try again."));
    // A failure reports no result and does not close the sheet; the user can still retry or skip.
    QCOMPARE(finished.count(), 0);
    QCOMPARE(dismissed.count(), 0);

    platform->onCreate = [](const auto &) { return FakePasskeyPlatform::cannedCreation(); };
    // Held again, so that the next check sees the retry before it ends: the error is cleared by
    // enroll() itself and not by the success.
    platform->held = true;
    sheet.enroll();
    QVERIFY(!sheet.lastError().has_value());
    platform->release();
    QVERIFY(QTest::qWaitFor([&] { return finished.count() == 1; }));
    QCOMPARE(finished.first().first().toBool(), true);
}

void TestPasskeyEnrollment::enrollFailsWithoutMessage()
{
    signIn();
    // A cancellation carries no message to show, but it goes through the same pause as other
    // failures.
    platform->onCreate = [](const auto &) -> PasskeyCreationResult { throw PasskeyPlatformError::canceled(); };
    PasskeyEnrollment sheet;
    sheet.setAuth(auth.get());
    TimerClock clock{TimerClock::Manual};
    sheet.clock = &clock;
    QSignalSpy errors(&sheet, &PasskeyEnrollment::lastErrorChanged);
    sheet.enroll();
    // There is no error text to wait for, so the pending pause serves as the sign that the failure
    // was handled.
    QTRY_VERIFY(!clock.pendingDelays().isEmpty());
    QVERIFY(sheet.working());
    clock.advance(sheet.failurePause);
    QTRY_VERIFY(!sheet.working());
    QVERIFY(!sheet.lastError().has_value());
    // Stricter than an empty error at the end: it also rules out one that was set and then
    // cleared.
    QCOMPARE(errors.count(), 0);
}

void TestPasskeyEnrollment::skip()
{
    signIn();
    PasskeyEnrollment sheet;
    sheet.setAuth(auth.get());
    QStringList events;
    connect(&sheet, &PasskeyEnrollment::finished, this,
            [&](bool registered) { events << (registered ? "finished(true)" : "finished(false)"); });
    connect(&sheet, &PasskeyEnrollment::dismissRequested, this, [&] { events << "dismiss"; });
    sheet.skip();
    // Checked without waiting, so skip() has to emit both signals before it returns, the result
    // ahead of the dismissal.
    QCOMPARE(events, (QStringList{"finished(false)", "dismiss"}));
    QVERIFY(server->requests().isEmpty());
}

// ---------------------------------------------------------------------------
// The nudge

void TestPasskeyEnrollment::nudgeDoesNothing_data()
{
    // Names the single obstacle of a row. The other conditions are met, so one missing check in
    // the nudge fails one row.
    QTest::addColumn<QString>("why");
    QTest::newRow("passkeys disabled") << "disabled";
    QTest::newRow("signed out") << "signed out";
    QTest::newRow("already resolved") << "resolved";
}

void TestPasskeyEnrollment::nudgeDoesNothing()
{
    QFETCH(QString, why);
    if (why != u"signed out")
        signIn();
    if (why == u"disabled")
        JsonSettings::standard()->setValue(QStringLiteral("PasskeysEnabled"), false);
    if (why == u"resolved")
        JsonSettings::standard()->setValue(Preferences::kPasskeyPromptResolvedKey, true);
    auto nudge = nudgeAt(kArmedAt);
    testing::await(nudge->nudge());
    QCOMPARE(listRequests(), 0);
    QVERIFY(!nudge->showEnrollment());
    // Looks for the key itself, because passkeyNudgeArmedAt() gives 0 when nothing was stored.
    QVERIFY(!JsonSettings::standard()->contains(Preferences::kPasskeyNudgeArmedAtKey));
}

void TestPasskeyEnrollment::nudgeResolvesWhenAPasskeyExists()
{
    signIn();
    // One entry is enough to settle the matter, on the very first nudge and without arming.
    credentialsReply = j("{'credentials': [{'credentialId': 'a'}]}");
    auto nudge = nudgeAt(kArmedAt);
    testing::await(nudge->nudge());
    QCOMPARE(listRequests(), 1);
    QVERIFY(Preferences::instance()->passkeyPromptResolved());
    QVERIFY(!nudge->showEnrollment());

    // Resolved for good on this computer, whatever the account has later.
    credentialsReply = j("{'credentials': []}");
    // A new nudge ten hours later, with an empty list, sends no request: the count stays at 1
    // because the flag is in the settings. The temporary nudge lives until the end of the
    // statement, so it outlasts the wait.
    testing::await(nudgeAt(kArmedAt + 10 * 3600)->nudge());
    QCOMPARE(listRequests(), 1);
}

void TestPasskeyEnrollment::nudgeArmsFirst()
{
    signIn();
    // The quarter second shows that the time is stored with its fraction.
    auto nudge = nudgeAt(kArmedAt + 0.25);
    testing::await(nudge->nudge());
    QCOMPARE(Preferences::instance()->passkeyNudgeArmedAt(), kArmedAt + 0.25);
    QVERIFY(!nudge->showEnrollment());
    QVERIFY(!Preferences::instance()->passkeyPromptResolved());

    // A later nudge within the hour neither shows nor moves the arming time.
    testing::await(nudgeAt(kArmedAt + 1800)->nudge());
    QCOMPARE(Preferences::instance()->passkeyNudgeArmedAt(), kArmedAt + 0.25);
}

// The limit is inclusive: 3600 s shows the sheet and 3599.9 s does not. Doubles near kArmedAt lie
// about 0.0000002 s apart, so adding the offset does not blur the two rows.
void TestPasskeyEnrollment::nudgeShowsAfterAnHour_data()
{
    QTest::addColumn<double>("elapsed");
    QTest::addColumn<bool>("shown");
    QTest::newRow("3599.9 s") << 3599.9 << false;
    QTest::newRow("exactly 3600 s") << 3600.0 << true;
    QTest::newRow("a day") << 86400.0 << true;
    // The arming time then lies 60 s in the future. The sheet stays hidden, and the test also
    // expects the time to be left as it was.
    QTest::newRow("clock set back") << -60.0 << false;
}

void TestPasskeyEnrollment::nudgeShowsAfterAnHour()
{
    QFETCH(double, elapsed);
    QFETCH(bool, shown);
    signIn();
    // Seeded directly, so that one nudge is enough to reach the check of the hour.
    JsonSettings::standard()->setValue(Preferences::kPasskeyNudgeArmedAtKey, kArmedAt);
    auto nudge = nudgeAt(kArmedAt + elapsed);
    testing::await(nudge->nudge());
    QCOMPARE(nudge->showEnrollment(), shown);
    QCOMPARE(Preferences::instance()->passkeyNudgeArmedAt(), kArmedAt);
    // Showing the sheet does not settle the matter; finishEnrollment() does, as
    // finishingTheSheetResolves() checks.
    QVERIFY(!Preferences::instance()->passkeyPromptResolved());
}

void TestPasskeyEnrollment::nudgeIgnoresAFailedList_data()
{
    QTest::addColumn<bool>("armed");
    QTest::newRow("not yet armed") << false;
    QTest::newRow("armed over an hour ago") << true;
}

// A list that did not load says nothing about the account: no arming, no sheet.
void TestPasskeyEnrollment::nudgeIgnoresAFailedList()
{
    QFETCH(bool, armed);
    signIn();
    if (armed)
        JsonSettings::standard()->setValue(Preferences::kPasskeyNudgeArmedAtKey, kArmedAt);
    credentialsReply = j("{'error': 'unavailable'}");
    credentialsStatus = 503;
    // Two hours on, an armed nudge with an empty list would show the sheet, as in
    // nudgesAtOnceListOnce(), so the failed list alone keeps it closed.
    auto nudge = nudgeAt(kArmedAt + 7200);
    testing::await(nudge->nudge());
    QCOMPARE(listRequests(), 1);
    QVERIFY(!nudge->showEnrollment());
    // An arming time that was not stored reads as 0, and one that was stored is kept for the next
    // attempt.
    QCOMPARE(Preferences::instance()->passkeyNudgeArmedAt(), armed ? kArmedAt : 0.0);
    QVERIFY(!Preferences::instance()->passkeyPromptResolved());
}

void TestPasskeyEnrollment::finishingTheSheetResolves_data()
{
    QTest::addColumn<bool>("registered");
    QTest::newRow("registered") << true;
    QTest::newRow("not now") << false;
}

void TestPasskeyEnrollment::finishingTheSheetResolves()
{
    QFETCH(bool, registered);
    signIn();
    JsonSettings::standard()->setValue(Preferences::kPasskeyNudgeArmedAtKey, kArmedAt);
    // Exactly an hour, when a nudge would show the sheet if the answer had not been recorded.
    auto nudge = nudgeAt(kArmedAt + 3600);
    // Either answer resolves the prompt, "not now" as much as a registration.
    nudge->finishEnrollment(registered);
    QVERIFY(Preferences::instance()->passkeyPromptResolved());
    testing::await(nudge->nudge());
    QVERIFY(!nudge->showEnrollment());
    QCOMPARE(listRequests(), 0);
}

// Start-up and a sign-in nudge together: one list is asked for, and its answer
// shows the sheet.
void TestPasskeyEnrollment::nudgesAtOnceListOnce()
{
    signIn();
    JsonSettings::standard()->setValue(Preferences::kPasskeyNudgeArmedAtKey, kArmedAt);
    auto nudge = nudgeAt(kArmedAt + 7200);
    QSignalSpy shown(nudge.get(), &PasskeyNudge::showEnrollmentChanged);
    // start() returns without waiting for the task, so the second nudge begins while the first is
    // still waiting for its list.
    auto first = testing::start(nudge->nudge());
    auto second = testing::start(nudge->nudge());
    QTRY_VERIFY(first->done && second->done);
    QVERIFY(!first->error && !second->error);
    QCOMPARE(listRequests(), 1);
    QVERIFY(nudge->showEnrollment());
    // Both nudges end with the sheet shown, but the change is signalled once.
    QCOMPARE(shown.size(), 1);

    // Once that list is in, a later nudge asks again.
    nudge->setShowEnrollment(false);
    testing::await(nudge->nudge());
    QCOMPARE(listRequests(), 2);
    QVERIFY(nudge->showEnrollment());
}

void TestPasskeyEnrollment::sheetFinishedWhileListingStaysClosed_data()
{
    QTest::addColumn<bool>("registered");
    QTest::newRow("registered") << true;
    QTest::newRow("not now") << false;
}

// The sheet is up and a second nudge (a sign-in) is waiting for its list when
// the user finishes the sheet: the list's answer does not bring it back.
void TestPasskeyEnrollment::sheetFinishedWhileListingStaysClosed()
{
    QFETCH(bool, registered);
    signIn();
    JsonSettings::standard()->setValue(Preferences::kPasskeyNudgeArmedAtKey, kArmedAt);
    auto nudge = nudgeAt(kArmedAt + 7200);
    testing::await(nudge->nudge());
    QVERIFY(nudge->showEnrollment());

    // Not awaited: the sheet has to be finished before this list is answered.
    auto later = testing::start(nudge->nudge());  // its list on its way
    nudge->finishEnrollment(registered);
    nudge->setShowEnrollment(false);  // as the closing sheet does
    QTRY_VERIFY(later->done);
    QVERIFY(!later->error);
    // One list for each nudge, so the second request did go out. The sheet stays closed because
    // the resolved flag still counts when the answer arrives, not because the nudge stopped early.
    QCOMPARE(listRequests(), 2);
    QVERIFY(!nudge->showEnrollment());
    QVERIFY(Preferences::instance()->passkeyPromptResolved());
}

// No window is shown here, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(TestPasskeyEnrollment)
#include "tst_passkeyenrollment.moc"
