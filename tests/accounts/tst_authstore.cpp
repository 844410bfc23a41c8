// The auth store against the stand-in service and the real Secret Service of the
// test's private D-Bus session (tools/test.sh starts one with gnome-keyring).
//
// The store's keychain functions are wrapped to record which items it touches, in
// order, and to file the items under a name of this test's own, so that other
// keychain tests running at the same time never see them.
#include "authstore.h"
#include "awaittask.h"
#include "keychain.h"
#include "logcapture.h"
#include "sessionwiring.h"
#include "standinfixture.h"

#include <QCoroTask>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

using standin::Reply;
using standin::Request;
using namespace std::chrono_literals;

namespace {

// The patch value that sends a field as JSON null.
template <class T>
ProfileUpdatePatch::Change<T> sendNull()
{
    // Building with std::in_place makes the change itself present while its content is only
    // default-built. The "value and null" row expects such a field as JSON null in the body,
    // whereas a patch field nobody assigned is left out of the body altogether, as the "nothing"
    // row expects.
    return ProfileUpdatePatch::Change<T>(std::in_place);
}

// The items one session can occupy. init() removes exactly these between tests and the sign-out
// tests check that each is gone, so an item the store begins to write has to be added here or it
// leaks from one test into the next.
const QStringList kItems = {AuthStore::kAccessTokenItem, AuthStore::kRefreshTokenItem, AuthStore::kCsrfTokenItem,
                            AuthStore::kProfileItem};

// Every keychain access of this test, direct or through the store, has to pass its item name
// through here: "access_token" becomes "tst_authstore.access_token". The recorded operations keep
// the bare name.
QString isolated(const QString &item)
{
    return QStringLiteral("tst_authstore.") + item;
}

using testing::await;

// Reads the keychain directly instead of through the store's wrapped functions, so a check made
// with it adds no "load" entry to keychainOps. An absent item is expected to read as nullopt.
std::optional<QString> stored(const QString &item)
{
    return await(Keychain::load(isolated(item)));
}

// Whether this test's items may be in the keychain: set by every write, so a
// test that wrote none leaves the next one nothing to remove.
bool itemsMayBeStored = true;

// Puts an item in place behind the store's back: the write is not recorded in keychainOps, so a
// test can prepare the keychain and still compare the whole record afterwards.
void store(const QString &item, const QString &value)
{
    // Raised before the save starts, so that a write which fails or is cut short still makes the
    // next init() clean up.
    itemsMayBeStored = true;
    await(Keychain::save(value, isolated(item)));
}

// JSON text written with single quotes, for readability.
QByteArray j(const char *text)
{
    // Every single quote is replaced, so {'a':1} becomes {"a":1}, and a text passed here cannot
    // contain an apostrophe of its own.
    return QByteArray(text).replace('\'', '"');
}

// A user as the service sends it, with snake_case keys. The quarter second in created_at and the
// absence of last_login matter: storedProfileDatesAreSecondsSince2001() checks what becomes of
// both.
QJsonObject wireUser(const QString &id = QStringLiteral("u-1"), const QString &email = QStringLiteral("asha@rao.law"))
{
    return QJsonObject{{"id", id},
                       {"email", email},
                       {"first_name", "Asha"},
                       {"last_name", "Rao"},
                       {"years_of_practice", 9},
                       {"practice_areas", QJsonArray{"Tax"}},
                       {"created_at", "2024-05-01T10:20:30.250Z"}};
}

// A complete sign-in reply that a test alters through extra: a value there replaces or adds a
// field, and a null takes the field out.
Reply loginReply(const QJsonObject &extra = {})
{
    QJsonObject body{{"message", "Signed in"},
                     {"access_token", "A1"},
                     {"refresh_token", "R1"},
                     {"csrf_token", "C1"},
                     {"user", wireUser()}};
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        // Null means "leave the field out", not "send null": {"csrf_token": null} in extra yields
        // a reply with no csrf_token key at all.
        if (it.value().isUndefined() || it.value().isNull())
            body.remove(it.key());
        else
            body.insert(it.key(), it.value());
    }
    return Reply::json(QJsonDocument(body));
}

// The user of the session that exists before a test acts. Its id "u-0" differs from the "u-1" of
// wireUser(), which lets a test tell whether a reply's user has replaced it.
UserProfile profile(const QString &id = QStringLiteral("u-0"), const QString &email = QStringLiteral("old@firm.in"))
{
    UserProfile p;
    p.id = id;
    p.email = email;
    p.fullName = QStringLiteral("Old User");
    return p;
}

// Drops the result of a bool task, so that refresh() fits the same Task<void> variable as the
// other operations in storeDestroyedWhileAnOperationWaits(). The task is taken by value because
// the coroutine must own it for as long as it awaits it.
QCoro::Task<void> ended(QCoro::Task<bool> task)
{
    co_await std::move(task);
}

}  // namespace

// Qt Test calls init() and cleanup() around each test function and around each data row of one, so
// every row starts with a new service, clock and store and an empty operation record. Only the
// keychain outlives a row, which is why init() has to clean it.
class TestAuthStore : public QObject {
    Q_OBJECT

private:
    // The store is built on this fixture's api member, so the fixture has to exist before
    // makeStore() and is released after the store.
    std::unique_ptr<StandinFixture> server;
    std::unique_ptr<TimerClock> clock;  // the store's: it moves only when a test moves it
    // A test that calls destroyStore(), or sets destroyAt, finds this null afterwards and must not
    // go through it again; the keychain is still reachable through stored().
    std::shared_ptr<AuthStore> auth;
    QStringList keychainOps;  // "save access_token", "remove csrf_token", "load user_profile_json"
    QString destroyAt;        // the keychain operation whose start destroys the store, once it has returned

    // Called by each wrapped keychain function before it hands the job to the real keychain, so
    // the record shows the order in which jobs were started, not the order in which they finished.
    void recordKeychainOp(const QString &op)
    {
        keychainOps.append(op);
        // The queued call runs on a later turn of the event loop. By then the wrapper has returned
        // and the store is waiting for the job, which is the moment to be tested; a direct call
        // would delete the store while its own function is still on the stack.
        if (op == destroyAt)
            QMetaObject::invokeMethod(this, &TestAuthStore::destroyStore, Qt::QueuedConnection);
    }

    // What the application's quit does to the store: the client lets go of it and
    // it is deleted, whatever it is waiting for.
    void destroyStore()
    {
        // The client's provider is cleared first, so that resetting the test's own pointer can be
        // the release that deletes the store.
        server->api.authProvider = {};
        auth.reset();
    }

    // Needs server and clock, which init() creates beforehand. The clock is handed over as a plain
    // pointer, so it has to live at least as long as the store.
    void makeStore()
    {
        auth = std::make_shared<AuthStore>(server->api);
        auth->clock = clock.get();
        // The wrappers are plain functions that return the keychain's task, not coroutines that
        // await it. A lambda coroutine would read its captures from the closure, and the closure
        // sits inside the store that some tests delete while the job is still running.
        auth->keychain.save = [this](QString value, QString account) {
            // Writes of the store count for the cleanup just as those of store() do. The load and
            // remove wrappers leave the flag alone, since they add no item.
            itemsMayBeStored = true;
            recordKeychainOp(QStringLiteral("save ") + account);
            return Keychain::save(std::move(value), isolated(account));
        };
        auth->keychain.load = [this](QString account) {
            recordKeychainOp(QStringLiteral("load ") + account);
            return Keychain::load(isolated(account));
        };
        auth->keychain.remove = [this](QString account) {
            recordKeychainOp(QStringLiteral("remove ") + account);
            return Keychain::remove(isolated(account));
        };
    }

    // A signed-in store with tokens A0/R0/C0 in memory and the keychain.
    void signIn(const AuthTokens &tokens = {QStringLiteral("A0"), QStringLiteral("R0"), QStringLiteral("C0")})
    {
        // Memory is filled first through the setters and the same session is then written to the
        // keychain, so both sides agree when the test begins. Optional tokens may be left out, as
        // in {"A0", nullopt, "C0"}.
        auth->setCurrentTokens(tokens);
        auth->setCurrentUser(profile());
        await(auth->persistSession(tokens, profile()));
        // Forgets the writes just made, so that keychainOps.isEmpty() in a test speaks only of
        // what the tested operation did.
        keychainOps.clear();
    }

    // Callers take constFirst() of the result, which requires at least one entry, so they use it
    // only once the operation that sends the request has finished or the request has been waited
    // for.
    QList<Request> requestsTo(const char *path) const { return server->requestsTo(QLatin1StringView(path)); }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase() skips the whole class, so a run without a session bus reports a
        // skip instead of a failure for every test.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("No D-Bus session: run the suite with tools/test.sh, which starts one with gnome-keyring");
        // Writes and reads back one item before any test runs. A keychain that is locked or absent
        // then shows up here with a clear message and not as puzzling failures in the tests that
        // follow.
        store(QStringLiteral("probe"), QStringLiteral("probe"));
        QVERIFY2(stored(QStringLiteral("probe")) == QStringLiteral("probe"),
                 "the Secret Service does not keep items: is gnome-keyring running and unlocked?");
        // The probe is not among kItems, so init() would never remove it.
        await(Keychain::remove(isolated(QStringLiteral("probe"))));
    }

    void init()
    {
        // The variable switches the store to its developer mode, which bypasses keychain and
        // service. It may come from the caller's environment or from a test that stopped early,
        // and would change the outcome of nearly every test here.
        qunsetenv("CORVANTA_DEV_BYPASS_AUTH");
        // The items of the test before, removed side by side; a test that
        // wrote none leaves the keychain as it found it, clean.
        if (std::exchange(itemsMayBeStored, false)) {
            // The outcomes are kept in this vector until all are done, because the wait and the
            // error check below both read them after the removals were started.
            std::vector<std::shared_ptr<testing::VoidOutcome>> removals;
            for (const QString &item : kItems)
                removals.push_back(testing::start(Keychain::remove(isolated(item))));
            QVERIFY(testing::waitFor(
                [&] { return std::all_of(removals.begin(), removals.end(), [](const auto &r) { return r->done; }); }));
            // Most tests leave some of the items absent, so this check also relies on the removal
            // of an absent item ending without an error.
            for (const auto &removal : removals)
                QVERIFY(!removal->error);
        }
        // The order matters from here on: makeStore() uses the service's client and the clock, and
        // connectSession() needs the finished store.
        server = std::make_unique<StandinFixture>(std::nullopt);
        clock = std::make_unique<TimerClock>(TimerClock::Manual);
        makeStore();
        // Joins the client and the store, on which the tests rely where a 401 on an ordinary
        // request leads to a refresh or a sign-out.
        connectSession(server->api, auth);
        keychainOps.clear();
        // A name left over from the previous row would destroy the new store at its first matching
        // keychain operation.
        destroyAt.clear();
    }

    void cleanup()
    {
        // The store goes before the client and the clock it uses. The clock goes last, so a store
        // that the client still held until server.reset() would have a valid clock to the end.
        auth.reset();
        server.reset();
        clock.reset();
        // Covers a developer-mode test that returned early at a failed check, before it could tidy
        // up.
        qunsetenv("CORVANTA_DEV_BYPASS_AUTH");
    }

    // -----------------------------------------------------------------------
    // Restore

    void restore_data()
    {
        // Each row describes a keychain as a previous run might have left it, and states what
        // comes into memory and which items are read, in order.
        QTest::addColumn<QStringList>("items");  // item=value pairs put in the keychain first
        QTest::addColumn<std::optional<AuthTokens>>("tokens");
        QTest::addColumn<bool>("hasUser");
        QTest::addColumn<QStringList>("loads");

        const QString profileJson = QString::fromUtf8(*encodeStoredProfile(profile()));
        const QStringList allLoads = {"load access_token", "load refresh_token", "load csrf_token",
                                      "load user_profile_json"};
        // Without an access token the refresh and CSRF items are not even read. The "profile only"
        // row shows it: a refresh token is stored there, yet no tokens result. The profile is
        // loaded in any case.
        const QStringList profileLoads = {"load access_token", "load user_profile_json"};

        QTest::newRow("all items") << QStringList{"access_token=A", "refresh_token=R", "csrf_token=C",
                                                  "user_profile_json=" + profileJson}
                                   << std::optional<AuthTokens>(AuthTokens{"A", "R", "C"}) << true << allLoads;
        // The access token alone is enough for a token set; the other two are looked up, found
        // absent and stay nullopt.
        QTest::newRow("access and profile")
            << QStringList{"access_token=A", "user_profile_json=" + profileJson}
            << std::optional<AuthTokens>(AuthTokens{"A", std::nullopt, std::nullopt}) << true << allLoads;
        QTest::newRow("profile only") << QStringList{"refresh_token=R", "user_profile_json=" + profileJson}
                                      << std::optional<AuthTokens>() << true << profileLoads;
        // A stored profile that lacks its email is dropped as a whole, while the tokens beside it
        // are still taken over. The store then holds tokens but no user and does not count as
        // signed in.
        QTest::newRow("profile without email")
            << QStringList{"access_token=A", "refresh_token=R", "csrf_token=C",
                           QStringLiteral("user_profile_json={\"id\":\"u-0\",\"fullName\":\"Old User\"}")}
            << std::optional<AuthTokens>(AuthTokens{"A", "R", "C"}) << false << allLoads;
        // JSON that breaks off in the middle counts as no profile and raises no error.
        QTest::newRow("profile not JSON")
            << QStringList{"user_profile_json={\"id\":"} << std::optional<AuthTokens>() << false << profileLoads;
        QTest::newRow("empty keychain") << QStringList{} << std::optional<AuthTokens>() << false << profileLoads;
    }

    void restore()
    {
        QFETCH(QStringList, items);
        QFETCH(std::optional<AuthTokens>, tokens);
        QFETCH(bool, hasUser);
        QFETCH(QStringList, loads);
        // Splits at the first "=" only: "access_token=A" gives "access_token" and "A", and any
        // further "=" stays part of the value.
        for (const QString &item : items)
            store(item.section(u'=', 0, 0), item.section(u'=', 1));

        await(auth->restoreSession());
        QCOMPARE(auth->currentTokens(), tokens);
        QCOMPARE(auth->currentUser().has_value(), hasUser);
        if (hasUser)
            QCOMPARE(*auth->currentUser(), profile());
        // Being signed in takes both tokens and a user, so the "profile only" row and the "profile
        // without email" row both expect false.
        QCOMPARE(auth->isAuthenticated(), tokens && hasUser);
        QVERIFY(!auth->lastError());
        // Compares the exact sequence, so an additional, missing or reordered read fails the row.
        QCOMPARE(keychainOps, loads);
        // Restoring works from the keychain alone; it does not ask the service whether the tokens
        // still hold.
        QVERIFY(server->requests().isEmpty());
    }

    // -----------------------------------------------------------------------
    // Sign-in

    void loginSucceeds()
    {
        server->route("POST", "/api/auth/login", [](const Request &) { return loginReply(); });
        // The spies are attached before the sign-in, since they count only signals emitted after
        // their construction.
        QSignalSpy loading(auth.get(), &AuthStore::isLoadingChanged);
        QSignalSpy authenticated(auth.get(), &AuthStore::isAuthenticatedChanged);
        // A message from an earlier attempt, so that the checks below show a successful sign-in
        // clearing it.
        auth->setLastError(QStringLiteral("earlier"));

        await(auth->login(QStringLiteral(" asha@rao.law "), QStringLiteral("pass word")));

        // The blanks around the address are expected to reach the service as typed: the store does
        // not trim its input.
        QCOMPARE(requestsTo("/api/auth/login").constFirst().json().object(),
                 (QJsonObject{{"email", " asha@rao.law "}, {"password", "pass word"}}));
        QCOMPARE(auth->lastError(), std::nullopt);
        QCOMPARE(auth->currentTokens(), (AuthTokens{"A1", "R1", "C1"}));
        QCOMPARE(auth->currentUser()->email, QStringLiteral("asha@rao.law"));
        QVERIFY(auth->isAuthenticated());
        QVERIFY(!auth->lastError());
        QVERIFY(!auth->isLoading());
        // One change when loading begins and one when it ends.
        QCOMPARE(loading.count(), 2);
        // Tokens and user both change during a sign-in, but observers see a single step from
        // signed out to signed in.
        QCOMPARE(authenticated.count(), 1);

        QCOMPARE(stored("access_token"), QStringLiteral("A1"));
        QCOMPARE(stored("refresh_token"), QStringLiteral("R1"));
        QCOMPARE(stored("csrf_token"), QStringLiteral("C1"));
        // The keychain holds the profile in its stored encoding, so it is decoded before it is
        // compared with the one in memory.
        QCOMPARE(decodeStoredProfile(stored("user_profile_json")->toUtf8()), *auth->currentUser());
    }

    void storedProfileDatesAreSecondsSince2001()
    {
        server->route("POST", "/api/auth/login", [](const Request &) { return loginReply(); });
        await(auth->login(QStringLiteral("a"), QStringLiteral("b")));
        // From 2001-01-01 to 2024-05-01 there are 8521 days, or 736214400 seconds. With 10:20:30
        // (37230 seconds) and the quarter second this gives the 736251630.25 expected below, so
        // milliseconds survive the storing.
        const QJsonObject profileItem = QJsonDocument::fromJson(stored("user_profile_json")->toUtf8()).object();
        // 2024-05-01T10:20:30.250Z
        QCOMPARE(profileItem.value("createdAt"), QJsonValue(736251630.25));
        // The stored profile uses camelCase keys, unlike the service's first_name, so the two
        // formats need separate decoding.
        QCOMPARE(profileItem.value("firstName"), QJsonValue("Asha"));
        // The reply carried no last_login, and a field without a value is expected to be missing
        // from the item, not written as null.
        QVERIFY(!profileItem.contains("lastLogin"));
        QVERIFY(!profileItem.contains("first_name"));
    }

    // A reply without refresh or CSRF token: the previous account's items go.
    void loginReplacesTheWholeTokenSet()
    {
        // The earlier session provides R0 and C0, so there is something that has to disappear.
        signIn();
        server->route("POST", "/api/auth/login", [](const Request &) {
            return loginReply(QJsonObject{{"refresh_token", QJsonValue::Null}, {"csrf_token", QJsonValue::Null}});
        });
        await(auth->login(QStringLiteral("a"), QStringLiteral("b")));
        // A sign-in replaces where a refresh merges: R0 and C0 belong to the previous session and
        // must not be paired with A1, neither in memory nor in the keychain.
        QCOMPARE(auth->currentTokens(), (AuthTokens{"A1", std::nullopt, std::nullopt}));
        QCOMPARE(stored("access_token"), QStringLiteral("A1"));
        QCOMPARE(stored("refresh_token"), std::nullopt);
        QCOMPARE(stored("csrf_token"), std::nullopt);
        QCOMPARE(decodeStoredProfile(stored("user_profile_json")->toUtf8()).id, QStringLiteral("u-1"));
    }

    void loginFails_data()
    {
        QTest::addColumn<int>("status");  // 0: the connection drops
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        // For a 401 the expected text is the store's own incorrectCredentialsMessage(), whatever
        // message the reply brings.
        QTest::newRow("401") << 401 << j("{'error':'invalid_credentials','message':'Invalid email or password'}")
                             << AuthStore::incorrectCredentialsMessage();
        // The reply's text "upstream down" does not appear in the message; only the status does.
        QTest::newRow("500") << 500 << QByteArray("upstream down") << QStringLiteral("HTTP 500: request failed");
        // The reply is a success and holds a usable access token, but its user cannot be decoded.
        // The whole reply is then refused, so A1 must not be adopted either.
        QTest::newRow("user without email")
            << 200 << j("{'access_token':'A1','user':{'id':'u-1'}}")
            << QStringLiteral("Decoding failed: The data couldn't be read because it is missing.");
        QTest::newRow("dropped") << 0 << QByteArray() << QStringLiteral("The network connection was lost.");
    }

    void loginFails()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        // Starting from a session shows that a failed attempt to sign in leaves the existing one
        // as it was, in memory and in the keychain.
        signIn();
        server->route("POST", "/api/auth/login",
                      [=](const Request &) { return status == 0 ? Reply::drop() : Reply::json(body, status); });
        QSignalSpy loading(auth.get(), &AuthStore::isLoadingChanged);

        await(auth->login(QStringLiteral("a"), QStringLiteral("wrong")));

        QCOMPARE(auth->lastError(), error);
        QVERIFY(!auth->isLoading());
        QCOMPARE(loading.count(), 2);
        QCOMPARE(auth->currentTokens(), (AuthTokens{"A0", "R0", "C0"}));
        QCOMPARE(auth->currentUser()->id, QStringLiteral("u-0"));
        // No item is touched before the reply has been accepted, so there is nothing to roll back
        // after a failure.
        QVERIFY(keychainOps.isEmpty());
        QCOMPARE(stored("access_token"), QStringLiteral("A0"));
    }

    // -----------------------------------------------------------------------
    // Refresh

    void refreshMergesTokens_data()
    {
        QTest::addColumn<AuthTokens>("before");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<AuthTokens>("after");
        // The rule of the rows: a token in the reply replaces the old one, and a token that is
        // absent or null leaves the old one in place. Here only A0 becomes A2, while R0 and C0
        // stay.
        QTest::newRow("access only") << AuthTokens{"A0", "R0", "C0"} << j("{'access_token':'A2'}")
                                     << AuthTokens{"A2", "R0", "C0"};
        QTest::newRow("all three") << AuthTokens{"A0", "R0", "C0"}
                                   << j("{'access_token':'A2','refresh_token':'R2','csrf_token':'C2'}")
                                   << AuthTokens{"A2", "R2", "C2"};
        // Null in the reply with no token before it stays no token; it must not turn into an empty
        // string.
        QTest::newRow("no csrf anywhere")
            << AuthTokens{"A0", "R0", std::nullopt} << j("{'access_token':'A2','csrf_token':null}")
            << AuthTokens{"A2", "R0", std::nullopt};
    }

    void refreshMergesTokens()
    {
        QFETCH(AuthTokens, before);
        QFETCH(QByteArray, reply);
        QFETCH(AuthTokens, after);
        signIn(before);
        server->route("POST", "/api/auth/refresh", [=](const Request &) { return Reply::json(reply); });

        QVERIFY(await(auth->refresh()));

        // The request carries the refresh token held before the call, also in the row whose reply
        // brings R2. The dereference requires every row to have a refresh token in "before".
        QCOMPARE(requestsTo("/api/auth/refresh").constFirst().json().object(),
                 (QJsonObject{{"refresh_token", *before.refreshToken}}));
        QCOMPARE(auth->currentTokens(), after);
        QCOMPARE(auth->currentUser()->id, QStringLiteral("u-0"));
        QCOMPARE(stored("access_token"), after.accessToken);
        QCOMPARE(stored("refresh_token"), after.refreshToken);
        QCOMPARE(stored("csrf_token"), after.csrfToken);
        // A refresh writes tokens only. The user has not changed, so the profile item stays as
        // signIn() wrote it.
        QVERIFY(!keychainOps.contains("save user_profile_json"));
        QVERIFY(stored("user_profile_json"));
    }

    // The CSRF token kept is the one in place when the reply arrives.
    void refreshKeepsTheCurrentCsrfToken()
    {
        signIn();
        // While this is on, a reply marked with after() stays with the service until
        // releaseHeld(), so the test decides what happens between request and answer.
        server->holdDelayedReplies(true);
        server->route("POST", "/api/auth/refresh",
                      [](const Request &) { return Reply::json(j("{'access_token':'A2'}")).after(1); });
        auto pending = testing::start(auth->refresh());
        // Once the service holds the reply, the request is known to be sent and the refresh to be
        // waiting.
        WAIT_COMPARE(server->heldDelays().size(), 1);
        // Only the CSRF token changes while the refresh is under way, from C0 to C9. Had the store
        // merged with a copy taken at the start, C0 would come back.
        auth->setCurrentTokens(AuthTokens{"A0", "R0", "C9"});
        server->releaseHeld();
        WAIT_VERIFY(pending->done);
        QVERIFY(pending->value.value_or(false));
        QCOMPARE(auth->currentTokens(), (AuthTokens{"A2", "R0", "C9"}));
        QCOMPARE(stored("csrf_token"), QStringLiteral("C9"));
    }

    // Without a refresh token the session cannot be renewed, so refresh() ends it locally with the
    // session-expired message and sends no refresh request that could only fail.
    void refreshWithoutRefreshTokenSignsOut()
    {
        signIn(AuthTokens{"A0", std::nullopt, "C0"});
        QVERIFY(!await(auth->refresh()));
        QVERIFY(requestsTo("/api/auth/refresh").isEmpty());
        QCOMPARE(auth->currentTokens(), std::nullopt);
        QCOMPARE(auth->currentUser(), std::nullopt);
        QCOMPARE(auth->lastError(), AuthStore::sessionExpiredMessage());
        QCOMPARE(stored("access_token"), std::nullopt);
    }

    // These statuses count as the service's refusal of the refresh token and end the session.
    // Other failures are covered by refreshFailureKeepsTheSession().
    void refreshRefusedSignsOut_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("401") << 401;
        QTest::newRow("400") << 400;
        QTest::newRow("403") << 403;
    }

    void refreshRefusedSignsOut()
    {
        QFETCH(int, status);
        signIn();
        server->route("POST", "/api/auth/refresh",
                      [=](const Request &) { return Reply::json(j("{'error':'invalid_refresh_token'}"), status); });
        QVERIFY(!await(auth->refresh()));
        QCOMPARE(auth->currentTokens(), std::nullopt);
        QCOMPARE(auth->lastError(), AuthStore::sessionExpiredMessage());
        // The local sign-out still tells the service, and does so once.
        QCOMPARE(requestsTo("/api/auth/logout").size(), 1);
        for (const QString &item : kItems)
            QCOMPARE(stored(item), std::nullopt);
    }

    // A failure of the network or of the service is no verdict on the session.
    void refreshFailureKeepsTheSession_data()
    {
        QTest::addColumn<int>("status");  // 0: the connection drops
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("dropped") << 0 << QByteArray();
        QTest::newRow("500") << 500 << QByteArray("oops");
        QTest::newRow("503") << 503 << QByteArray();
        // A success that lacks the access token counts as a failed refresh. The R2 it brings is
        // not adopted either, so the old set stays complete.
        QTest::newRow("reply without access token") << 200 << j("{'refresh_token':'R2'}");
    }

    void refreshFailureKeepsTheSession()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        signIn();
        server->route("POST", "/api/auth/refresh",
                      [=](const Request &) { return status == 0 ? Reply::drop() : Reply::json(body, status); });
        QVERIFY(!await(auth->refresh()));
        QCOMPARE(auth->currentTokens(), (AuthTokens{"A0", "R0", "C0"}));
        QVERIFY(auth->isAuthenticated());
        QVERIFY(!auth->lastError());
        QVERIFY(requestsTo("/api/auth/logout").isEmpty());
        // The keychain is left untouched as well, so a restart during an outage would still find
        // the session.
        QVERIFY(keychainOps.isEmpty());
        QCOMPARE(stored("access_token"), QStringLiteral("A0"));
    }

    // A failed refresh's reply may quote the token it refused: no log line holds
    // its body, nor a text built from it.
    void refreshFailureLogsNoBody_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("503") << 503;
        QTest::newRow("500") << 500;
        // The reply used below is valid JSON without an access token, so with status 200 it fails
        // in decoding and not by its status; that path must keep the body out of the log too.
        QTest::newRow("200 unreadable") << 200;
    }

    void refreshFailureLogsNoBody()
    {
        QFETCH(int, status);
        // An unmistakable token text, so that finding it in the log can only mean it was written
        // there; a short "R0" could match by chance.
        signIn({QStringLiteral("A0"), QStringLiteral("refresh-R0-quoted"), QStringLiteral("C0")});
        server->route("POST", "/api/auth/refresh", [=](const Request &) {
            return Reply::json(j("{'error':'unavailable','detail':'cannot refresh refresh-R0-quoted now'}"), status);
        });
        // Capturing begins after signIn(), so the lines belong to the refresh.
        LogCapture capture({});
        QVERIFY(!await(auth->refresh()));
        QVERIFY(auth->isAuthenticated());
        const QString log = capture.lines().join(u'\n');
        // Exactly one line must report the failure. Without this check an empty log would satisfy
        // the two that follow.
        QVERIFY2(capture.lines().filter(QStringLiteral("token refresh failed")).size() == 1, qPrintable(log));
        QVERIFY2(!log.contains(QStringLiteral("refresh-R0-quoted")), qPrintable(log));
        // Looks for the reply's wording apart from the token, which catches a log line that quotes
        // the body with only the token blanked out.
        QVERIFY2(!log.contains(QStringLiteral("cannot refresh")), qPrintable(log));
    }

    // -----------------------------------------------------------------------
    // Sign-out

    void signOutDoesNotWaitForASilentServer()
    {
        signIn();
        // The request is accepted but never answered, so the time limit is the only thing that can
        // let the sign-out go on.
        server->route("POST", "/api/auth/logout", [](const Request &) { return Reply::silence(); });
        QStringList order;
        // Notes how many requests the service had received when the callback ran; signIn() sends
        // none, so "onSignOut 0" proves that it ran before the logout.
        auth->setOnSignOut([&] { order.append(QStringLiteral("onSignOut %1").arg(server->requests().size())); });

        const auto signOut = testing::start(auth->signOut(QStringLiteral("You've been signed in on another device.")));
        WAIT_COMPARE(requestsTo("/api/auth/logout").size(), 1);
        // It waits for the answer up to its time limit, still signed in; then goes on without it.
        QCOMPARE(clock->pendingDelays(), QList{AuthStore::kLogoutTimeout});
        // Stops one millisecond short of the limit and lets pending events run, so that a timer
        // firing too early would show before the checks.
        clock->advance(AuthStore::kLogoutTimeout - 1ms);
        QCoreApplication::processEvents();
        QVERIFY(!signOut->done);
        QVERIFY(auth->isAuthenticated());
        clock->advance(1ms);
        WAIT_VERIFY(signOut->done);
        QVERIFY(!signOut->error);

        QCOMPARE(order, QStringList{"onSignOut 0"});  // before the logout request
        const Request logout = requestsTo("/api/auth/logout").constFirst();
        QCOMPARE(logout.body, QByteArray("{}"));
        // The logout still carries the session's access and CSRF tokens, so the store may clear
        // them only after the request has been made.
        QCOMPARE(logout.header("authorization"), QByteArray("Bearer A0"));
        QCOMPARE(logout.header("x-csrf-token"), QByteArray("C0"));
        QCOMPARE(auth->currentTokens(), std::nullopt);
        QCOMPARE(auth->currentUser(), std::nullopt);
        QCOMPARE(auth->lastError(), QStringLiteral("You've been signed in on another device."));
        QCOMPARE(keychainOps, (QStringList{"remove access_token", "remove refresh_token", "remove csrf_token",
                                           "remove user_profile_json"}));
        for (const QString &item : kItems)
            QCOMPARE(stored(item), std::nullopt);
    }

    // The store destroyed while one of its operations waits, for a keychain job
    // or a reply (the app quits meanwhile): the operation ends without touching
    // the freed store (the sanitizer build reports any use), and a sign-out still
    // deletes the session's keychain items.
    void storeDestroyedWhileAnOperationWaits_data()
    {
        // In each row exactly one of the other two columns is filled: it names the request or the
        // keychain job during which the store goes away.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("request");   // the request it waits for when the store goes, or
        QTest::addColumn<QString>("keychain");  // the keychain job
        QTest::newRow("sign-out, logout") << "signOut"
                                          << "/api/auth/logout"
                                          << "";
        // The store goes as the first of four deletions starts. The remaining three must still
        // follow, although nothing but the running operation is left to carry them out.
        QTest::newRow("sign-out, deletions") << "signOut"
                                             << ""
                                             << "remove access_token";
        QTest::newRow("restore") << "restore"
                                 << ""
                                 << "load access_token";
        QTest::newRow("login, reply") << "login"
                                      << "/api/auth/login"
                                      << "";
        QTest::newRow("login, writes") << "login"
                                       << ""
                                       << "save access_token";
        QTest::newRow("refresh, reply") << "refresh"
                                        << "/api/auth/refresh"
                                        << "";
        QTest::newRow("refresh, writes") << "refresh"
                                         << ""
                                         << "save access_token";
    }

    void storeDestroyedWhileAnOperationWaits()
    {
        QFETCH(QString, operation);
        QFETCH(QString, request);
        QFETCH(QString, keychain);
        // The reply the store waits for is held until the store is gone; the
        // others come at once.
        server->holdDelayedReplies(true);
        // Delays only the reply under test. The routes run later, from the event loop, so the name
        // of the awaited request is captured by value.
        const auto heldIf = [request](const char *path, Reply reply) {
            return request == QLatin1StringView(path) ? reply.after(1) : reply;
        };
        server->route("POST", "/api/auth/logout",
                      [=](const Request &) { return heldIf("/api/auth/logout", Reply::empty(204)); });
        server->route("POST", "/api/auth/login",
                      [=](const Request &) { return heldIf("/api/auth/login", loginReply()); });
        server->route("POST", "/api/auth/refresh", [=](const Request &) {
            return heldIf("/api/auth/refresh", Reply::json(j("{'access_token':'A2','refresh_token':'R2'}")));
        });
        // Restore needs items in the keychain but nothing in memory, and login starts signed out;
        // the other operations act on an existing session.
        if (operation == u"restore") {
            store("access_token", "A0");
            store("refresh_token", "R0");
        } else if (operation != u"login") {
            signIn();
        }
        // Set only now, because signIn() itself performs "save access_token" and would otherwise
        // destroy the store during the preparation.
        destroyAt = keychain;

        // A QCoro task starts running when it is created, so the operation is already under way
        // here, up to its first wait.
        QCoro::Task<void> task = operation == u"signOut"   ? auth->signOut(QStringLiteral("bye"))
                                 : operation == u"restore" ? auth->restoreSession()
                                 : operation == u"login"   ? auth->login(QStringLiteral("a"), QStringLiteral("b"))
                                                           : ended(auth->refresh());
        if (!request.isEmpty()) {
            // The held reply proves that the operation is waiting for it. The store is then
            // destroyed first and the reply released second, so the answer arrives with no store
            // left to receive it.
            WAIT_COMPARE(server->heldDelays().size(), 1);
            destroyStore();
            server->releaseHeld();
        }
        // In the rows that name a keychain job the queued destroyStore() runs during this wait; in
        // the others the store is already gone.
        WAIT_VERIFY(!auth);
        // The operation has to come to an end even without its store. A task left suspended
        // forever would hang here.
        await(std::move(task));

        // Only a sign-out has work that must be completed. The other operations just have to end,
        // and what they leave in the keychain is not checked.
        if (operation == u"signOut") {
            for (const QString &item : kItems)
                QCOMPARE(stored(item), std::nullopt);
        }
    }

    void signOutAfterAnAnswer_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("204") << 204;
        QTest::newRow("401") << 401;
        QTest::newRow("500") << 500;
    }

    // Any answer ends the wait, be it success, refusal or server error, and the local session is
    // ended in each case.
    void signOutAfterAnAnswer()
    {
        QFETCH(int, status);
        signIn();
        server->route("POST", "/api/auth/logout", [=](const Request &) { return Reply::empty(status); });
        // The clock stands still: the sign-out ends on the answer, not on its time limit.
        await(auth->signOut());
        QCOMPARE(clock->nowMs(), 0);
        QVERIFY(clock->pendingDelays().isEmpty());
        QVERIFY(!auth->isAuthenticated());
        QVERIFY(!auth->lastError());
        // A 401 on the logout must not start a refresh, which would renew the very session being
        // ended.
        QVERIFY(requestsTo("/api/auth/refresh").isEmpty());
        QCOMPARE(stored("access_token"), std::nullopt);
    }

    void signOutWhileSignedOut()
    {
        // An item without a session in memory, as could remain from an earlier run; signing out
        // has to remove it too.
        store("access_token", "stray");
        auth->setLastError(QStringLiteral("earlier"));
        int calls = 0;
        auth->setOnSignOut([&] { ++calls; });
        await(auth->signOut());
        // There are no tokens to revoke, so no logout is sent, yet the callback and the four
        // deletions still happen.
        QVERIFY(server->requests().isEmpty());
        QCOMPARE(calls, 1);
        QCOMPARE(keychainOps.size(), 4);
        QCOMPARE(stored("access_token"), std::nullopt);
        // A sign-out without a message clears the earlier error, and one with a message sets it,
        // as the second call shows.
        QVERIFY(!auth->lastError());
        await(auth->signOut(QStringLiteral("bye")));
        QCOMPARE(calls, 2);
        QCOMPARE(auth->lastError(), QStringLiteral("bye"));
    }

    // A sign-out and a login's reply, in either order: the reply lands after the
    // sign-out, or before it while the login still writes its keychain items.
    void lateLoginReplyDoesNotRestoreTheSession_data()
    {
        QTest::addColumn<bool>("replyFirst");
        QTest::newRow("sign-out, then the reply") << false;
        QTest::newRow("the reply, then sign-out") << true;
    }

    void lateLoginReplyDoesNotRestoreTheSession()
    {
        QFETCH(bool, replyFirst);
        // The sign-in is started on top of an existing session, so the sign-out has something to
        // end whichever way the two are ordered.
        signIn();
        server->holdDelayedReplies(true);
        server->route("POST", "/api/auth/login", [](const Request &) { return loginReply().after(1); });
        const auto login = testing::start(auth->login(QStringLiteral("a"), QStringLiteral("b")));
        WAIT_COMPARE(server->heldDelays().size(), 1);
        if (replyFirst) {
            server->releaseHeld();
            // The new tokens appear in memory before the keychain writes are finished, so this is
            // the moment when the sign-out overtakes them.
            WAIT_COMPARE(auth->currentTokens(), (AuthTokens{"A1", "R1", "C1"}));
            await(auth->signOut());
        } else {
            await(auth->signOut());
            server->releaseHeld();
        }
        WAIT_VERIFY(login->done);
        QVERIFY(!login->error);

        QVERIFY(!auth->isAuthenticated());
        QCOMPARE(auth->currentTokens(), std::nullopt);
        QCOMPARE(auth->currentUser(), std::nullopt);
        QVERIFY(!auth->isLoading());
        // With the reply first, the deletions compete with the sign-in's own writes. No write may
        // land after the deletion of its item, or the next start would restore a session that was
        // ended.
        for (const QString &item : kItems)
            QCOMPARE(stored(item), std::nullopt);
    }

    // A sign-out and a refresh's reply, in either order.
    void lateRefreshReplyDoesNotRestoreTheSession_data()
    {
        QTest::addColumn<bool>("replyFirst");
        QTest::newRow("sign-out, then the reply") << false;
        QTest::newRow("the reply, then sign-out") << true;
    }

    void lateRefreshReplyDoesNotRestoreTheSession()
    {
        QFETCH(bool, replyFirst);
        signIn();
        server->holdDelayedReplies(true);
        server->route("POST", "/api/auth/refresh", [](const Request &) {
            return Reply::json(j("{'access_token':'A2','refresh_token':'R2'}")).after(1);
        });
        const auto refresh = testing::start(auth->refresh());
        WAIT_COMPARE(server->heldDelays().size(), 1);
        if (replyFirst) {
            server->releaseHeld();
            // C0 is kept by the merge because the reply has no CSRF token; seeing this set means
            // the refresh has been applied in memory.
            WAIT_COMPARE(auth->currentTokens(), (AuthTokens{"A2", "R2", "C0"}));
            await(auth->signOut());
        } else {
            await(auth->signOut());
            server->releaseHeld();
        }
        WAIT_VERIFY(refresh->done);
        // The refresh succeeds only when its answer came inside the session.
        QCOMPARE(refresh->value, std::optional<bool>(replyFirst));
        QCOMPARE(auth->currentTokens(), std::nullopt);
        QCOMPARE(stored("access_token"), std::nullopt);
        QCOMPARE(stored("refresh_token"), std::nullopt);
    }

    // A 401 on an ordinary request whose refresh is refused: the logout sent from
    // inside that refresh must not wait for it.
    void refusedRefreshDuringARequestSignsOut()
    {
        signIn();
        // Every route answers 401. The request fails, the refresh is refused, the refusal causes a
        // sign-out, and its logout fails with a 401 as well; the chain has to stop there.
        server->route("GET", "/api/account/usage", [](const Request &) { return Reply::json(j("{}"), 401); });
        server->route("POST", "/api/auth/refresh", [](const Request &) { return Reply::json(j("{}"), 401); });
        server->route("POST", "/api/auth/logout", [](const Request &) { return Reply::json(j("{}"), 401); });
        bool failed = false;
        try {
            // Sent through the client and not through the store, as any other part of the
            // application would do it.
            await(server->api.requestNoContent(QStringLiteral("/api/account/usage"), "GET"));
        } catch (const APIError &error) {
            failed = error.kind() == APIError::Kind::Unauthorized;
        }
        QVERIFY(failed);
        // Ended on the logout's answer with the clock standing still, not on its time limit.
        QCOMPARE(clock->nowMs(), 0);
        QVERIFY(clock->pendingDelays().isEmpty());
        // The logout's own 401 must not trigger another refresh, hence one request of each kind.
        QCOMPARE(requestsTo("/api/auth/refresh").size(), 1);
        QCOMPARE(requestsTo("/api/auth/logout").size(), 1);
        QCOMPARE(auth->lastError(), AuthStore::sessionExpiredMessage());
        QVERIFY(!auth->isAuthenticated());
    }

    // The service ends the session because the account signed in elsewhere.
    void replacedSessionSignsOutWithTheServicesMessage()
    {
        signIn();
        server->route("GET", "/api/account/usage", [](const Request &) {
            return Reply::json(j("{'error':'session_replaced','message':'Signed in on a new laptop.'}"), 401);
        });
        bool unauthorized = false;
        try {
            await(server->api.requestNoContent(QStringLiteral("/api/account/usage"), "GET"));
        } catch (const APIError &error) {
            unauthorized = error.kind() == APIError::Kind::Unauthorized;
        }
        QVERIFY(unauthorized);
        // The caller receives its error while the sign-out may still be in progress, so the
        // message is waited for and not checked at once.
        WAIT_COMPARE(auth->lastError(), QStringLiteral("Signed in on a new laptop."));
        QVERIFY(!auth->isAuthenticated());
        // A replaced session is told apart from an expired one by its error code, and no refresh
        // is attempted for it.
        QVERIFY(requestsTo("/api/auth/refresh").isEmpty());
        QCOMPARE(stored("access_token"), std::nullopt);
    }

    // The logout of that sign-out is refused the same way: it starts no second one.
    void replacedSessionSendsOneLogout()
    {
        signIn();
        // One handler for both routes, so that the logout meets the same 401 that started the
        // sign-out.
        const auto replaced = [](const Request &) {
            return Reply::json(j("{'error':'session_replaced','message':'Signed in on a new laptop.'}"), 401);
        };
        server->route("GET", "/api/account/usage", replaced);
        server->route("POST", "/api/auth/logout", replaced);
        try {
            await(server->api.requestNoContent(QStringLiteral("/api/account/usage"), "GET"));
        } catch (const APIError &) {
        }
        WAIT_COMPARE(auth->lastError(), QStringLiteral("Signed in on a new laptop."));
        QVERIFY(!auth->isAuthenticated());
        // A full exchange with the service after the sign-out gives a wrongly started second
        // logout the time to arrive before the count is taken.
        QVERIFY(server->roundTrip());
        QCOMPARE(requestsTo("/api/auth/logout").size(), 1);
        QCOMPARE(auth->lastError(), QStringLiteral("Signed in on a new laptop."));
    }

    // -----------------------------------------------------------------------
    // Profile

    void updateProfileSendsThePatch_data()
    {
        QTest::addColumn<ProfileUpdatePatch>("patch");
        QTest::addColumn<QJsonObject>("body");
        ProfileUpdatePatch empty;
        // An untouched patch still produces a request, with an empty object as its body.
        QTest::newRow("nothing") << empty << QJsonObject{};
        ProfileUpdatePatch cityAndPhone;
        // The city is sent as a value and the phone as null, while all other fields stay out of
        // the body, so the service can tell "clear this" from "leave this alone".
        cityAndPhone.city = QStringLiteral("Chennai");
        cityAndPhone.phone = sendNull<QString>();
        QTest::newRow("value and null") << cityAndPhone
                                        << QJsonObject{{"city", "Chennai"}, {"phone", QJsonValue::Null}};
        ProfileUpdatePatch practice;
        practice.yearsOfPractice = qint64(11);
        practice.practiceAreas = QStringList{"Tax", "Arbitration"};
        practice.barCouncilId = sendNull<QString>();
        QTest::newRow("number, list, null") << practice
                                            << QJsonObject{{"years_of_practice", 11},
                                                           {"practice_areas", QJsonArray{"Tax", "Arbitration"}},
                                                           {"bar_council_id", QJsonValue::Null}};
    }

    void updateProfileSendsThePatch()
    {
        QFETCH(ProfileUpdatePatch, patch);
        QFETCH(QJsonObject, body);
        signIn();
        server->route("PATCH", "/api/auth/profile", [](const Request &) {
            // The reply names "Asha", which neither the patch nor profile() contains, so finding
            // it in the store later shows that the user was taken from the reply.
            return Reply::json(QJsonDocument(QJsonObject{{"user", wireUser(QStringLiteral("u-0"))}}));
        });
        auth->setLastError(QStringLiteral("earlier"));

        QVERIFY(await(auth->updateProfile(patch)));

        const Request sent = requestsTo("/api/auth/profile").constFirst();
        QCOMPARE(sent.method, QByteArray("PATCH"));
        QCOMPARE(QJsonDocument::fromJson(sent.body).object(), body);
        QCOMPARE(auth->currentUser()->firstName, QStringLiteral("Asha"));
        // Unlike a sign-in, a successful profile update leaves an earlier message standing.
        QCOMPARE(auth->lastError(), QStringLiteral("earlier"));
        QCOMPARE(decodeStoredProfile(stored("user_profile_json")->toUtf8()), *auth->currentUser());
        QCOMPARE(stored("access_token"), QStringLiteral("A0"));
    }

    void updateProfileFails_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::newRow("422") << 422 << QByteArray("bad pincode") << QStringLiteral("HTTP 422: request failed");
        // The update went through at the service but the returned user is incomplete. The store
        // reports a failure and keeps its profile instead of adopting half of one.
        QTest::newRow("user without email")
            << 200 << j("{'user':{'id':'u-0'}}")
            << QStringLiteral("Decoding failed: The data couldn't be read because it is missing.");
    }

    void updateProfileFails()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        signIn();
        server->route("PATCH", "/api/auth/profile", [=](const Request &) { return Reply::json(body, status); });
        ProfileUpdatePatch patch;
        patch.pincode = QStringLiteral("12");
        QVERIFY(!await(auth->updateProfile(patch)));
        QCOMPARE(auth->lastError(), error);
        QCOMPARE(*auth->currentUser(), profile());
        // A rejected update must not rewrite the stored profile.
        QVERIFY(keychainOps.isEmpty());
    }

    void profileOperationsNeedTokens()
    {
        // A user but no tokens: both calls fail quietly. The message is unchanged although the
        // picture does not exist, so the missing tokens are noticed before any complaint about the
        // file.
        auth->setCurrentUser(profile());
        auth->setLastError(QStringLiteral("earlier"));
        QVERIFY(!await(auth->updateProfile(ProfileUpdatePatch{})));
        QVERIFY(!await(auth->uploadProfilePicture(QStringLiteral("/nonexistent.png"))));
        QVERIFY(server->requests().isEmpty());
        QCOMPARE(auth->lastError(), QStringLiteral("earlier"));
    }

    void uploadProfilePicture_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<std::optional<QString>>("url");
        QTest::newRow("address") << j("{'profile_picture_url':'https://cdn.example.com/p.png'}")
                                 << std::optional<QString>("https://cdn.example.com/p.png");
        // A null address and a missing one are treated alike: both remove the picture the profile
        // had.
        QTest::newRow("null") << j("{'profile_picture_url':null}") << std::optional<QString>();
        QTest::newRow("missing") << j("{}") << std::optional<QString>();
    }

    void uploadProfilePicture()
    {
        QFETCH(QByteArray, reply);
        QFETCH(std::optional<QString>, url);
        signIn();
        // The profile starts with an old picture; otherwise the "null" and "missing" rows could
        // not tell a cleared address from one never set.
        UserProfile withPicture = profile();
        withPicture.profilePictureUrl = QStringLiteral("https://cdn.example.com/old.png");
        auth->setCurrentUser(withPicture);
        server->route("POST", "/api/auth/profile/picture", [=](const Request &) { return Reply::json(reply); });
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("me.png"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The first byte, 0x89, cannot begin a UTF-8 character, so the content arrives intact only
        // if the upload treats it as raw bytes and not as text.
        file.write("\x89PNG fake");
        // Closing writes the buffered bytes to disk; the upload opens the file by its path and
        // would otherwise find it empty.
        file.close();

        QVERIFY(await(auth->uploadProfilePicture(path)));

        const Request sent = requestsTo("/api/auth/profile/picture").constFirst();
        QCOMPARE(sent.parts.size(), 1);
        QCOMPARE(sent.parts.constFirst().name, QByteArray("file"));
        QCOMPARE(sent.parts.constFirst().fileName, QStringLiteral("me.png"));
        QCOMPARE(sent.parts.constFirst().data, QByteArray("\x89PNG fake"));
        QCOMPARE(auth->currentUser()->profilePictureUrl, url);
        QCOMPARE(decodeStoredProfile(stored("user_profile_json")->toUtf8()).profilePictureUrl, url);
    }

    void uploadWithoutProfileStoresNothing()
    {
        // Tokens without a user: the upload is allowed and succeeds, but there is no profile to
        // put the address in, so none is invented or stored.
        auth->setCurrentTokens(AuthTokens{"A0", "R0", "C0"});
        server->route("POST", "/api/auth/profile/picture",
                      [](const Request &) { return Reply::json(j("{'profile_picture_url':'https://x/p.png'}")); });
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("me.jpg")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("jpeg");
        file.close();
        QVERIFY(await(auth->uploadProfilePicture(file.fileName())));
        QCOMPARE(requestsTo("/api/auth/profile/picture").size(), 1);
        QCOMPARE(auth->currentUser(), std::nullopt);
        QVERIFY(keychainOps.isEmpty());
    }

    void uploadOfAnUnreadableFileFails()
    {
        signIn();
        // Signed in this time, so the failure comes from the file and not from missing tokens. It
        // is reported with the file's name, and nothing is sent.
        QVERIFY(!await(auth->uploadProfilePicture(QStringLiteral("/nonexistent/me.png"))));
        QVERIFY(requestsTo("/api/auth/profile/picture").isEmpty());
        QVERIFY(auth->lastError());
        QVERIFY(auth->lastError()->contains(QStringLiteral("me.png")));
        QCOMPARE(*auth->currentUser(), profile());
    }

    // A profile or passkey failure that arrives after the session ended never
    // reaches the sign-in screen, whether the store signed out or only the
    // sign-in epoch moved on (the shell empties the stores first).
    // The failure that comes in time is shown: the same reply, released before
    // the session ends.
    void lateAccountFailureIsDropped_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("signOut");
        QTest::addColumn<bool>("late");
        // Three operations with three endings each give nine rows. In the "in time" rows the
        // signOut column has no effect, because the test returns before it is looked at.
        for (const char *operation : {"profile", "picture", "passkey"}) {
            const QString name = QString::fromLatin1(operation);
            QTest::addRow("%s, sign-out", operation) << name << true << true;
            QTest::addRow("%s, epoch", operation) << name << false << true;
            QTest::addRow("%s, in time", operation) << name << false << false;
        }
    }

    void lateAccountFailureIsDropped()
    {
        QFETCH(QString, operation);
        QFETCH(bool, signOut);
        QFETCH(bool, late);
        signIn();
        server->holdDelayedReplies(true);
        // One refusal for all three routes, marked as delayed so that it stays held until the test
        // releases it.
        const auto refuse = [](const Request &) { return Reply::json(j("{'message':'Not now'}"), 422).after(1); };
        server->route("PATCH", "/api/auth/profile", refuse);
        server->route("POST", "/api/auth/profile/picture", refuse);
        server->route("DELETE", "/api/auth/webauthn/credentials/:id", refuse);
        QTemporaryDir dir;
        QFile picture(dir.filePath(QStringLiteral("me.png")));
        QVERIFY(picture.open(QIODevice::WriteOnly));
        picture.write("png");
        picture.close();
        ProfileUpdatePatch patch;
        patch.city = QStringLiteral("Pune");

        QCoro::Task<bool> task = operation == u"profile"   ? auth->updateProfile(patch)
                                 : operation == u"picture" ? auth->uploadProfilePicture(picture.fileName())
                                                           : auth->deletePasskey(QStringLiteral("cred-1"));
        const auto outcome = testing::start(std::move(task));
        // The session may end only once the request is out; ended sooner, the operation might not
        // have sent it at all.
        WAIT_COMPARE(server->heldDelays().size(), 1);
        // The counterpart that gives the late rows their meaning: the same reply does set "Not
        // now" while the session lasts, so its absence later is due to the timing.
        if (!late) {
            server->releaseHeld();
            WAIT_VERIFY(outcome->done);
            QCOMPARE(outcome->value, std::optional<bool>(false));
            QCOMPARE(auth->lastError(), QStringLiteral("Not now"));
            return;
        }
        if (signOut)
            await(auth->signOut());
        else
            server->api.advanceSignInEpoch();
        server->releaseHeld();
        WAIT_VERIFY(outcome->done);
        // The caller still learns that the operation failed; only the message is suppressed.
        QCOMPARE(outcome->value, std::optional<bool>(false));
        QCOMPARE(auth->lastError(), std::nullopt);
    }

    // -----------------------------------------------------------------------
    // The developer sign-in mode

    void developerModeLeavesKeychainAndServiceAlone()
    {
        // Real items that the developer mode must neither read nor remove. They are written
        // directly, so keychainOps stays empty unless the store acts.
        store("access_token", "real");
        store("user_profile_json", QString::fromUtf8(*encodeStoredProfile(profile())));
        // Set after init() has built the store, so the mode has to be looked up when an operation
        // runs and not only at construction.
        qputenv("CORVANTA_DEV_BYPASS_AUTH", "1");

        await(auth->restoreSession());
        QCOMPARE(auth->currentTokens(), (AuthTokens{"dev", std::nullopt, "dev"}));
        const UserProfile &dev = *auth->currentUser();
        QCOMPARE(dev.id, QStringLiteral("dev-user"));
        QCOMPARE(dev.firstName, QStringLiteral("Dev"));
        QCOMPARE(dev.lastName, QStringLiteral("User"));
        QCOMPARE(dev.fullName, QStringLiteral("Dev User"));
        QCOMPARE(dev.displayName, QStringLiteral("Dev"));
        QCOMPARE(dev.role, QStringLiteral("admin"));
        QCOMPARE(dev.isActive, true);
        QVERIFY(dev.companyName && !dev.email.isEmpty());
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // The made-up account was created 150 days ago (150 x 86400 = 12960000 seconds) and last
        // signed in five minutes ago. Five seconds of tolerance cover the time between building
        // the profile and this check.
        QVERIFY(qAbs(dev.createdAt->secsTo(now) - 12'960'000) <= 5);
        QVERIFY(qAbs(dev.lastLogin->secsTo(now) - 300) <= 5);
        QVERIFY(!dev.phone && !dev.practiceAreas && !dev.profilePictureUrl);
        QVERIFY(auth->isAuthenticated());

        // Succeeds although there is no refresh token, which in the normal mode would end the
        // session.
        QVERIFY(await(auth->refresh()));
        QCOMPARE(auth->currentTokens(), (AuthTokens{"dev", std::nullopt, "dev"}));

        bool ran = false;
        // The callback still has to run, since other parts depend on it to drop what belongs to
        // the session.
        auth->setOnSignOut([&] { ran = true; });
        await(auth->signOut(QStringLiteral("bye")));
        QVERIFY(ran);
        QVERIFY(!auth->isAuthenticated());
        QCOMPARE(auth->lastError(), QStringLiteral("bye"));

        QVERIFY(keychainOps.isEmpty());
        QVERIFY(server->requests().isEmpty());
        QCOMPARE(stored("access_token"), QStringLiteral("real"));
        QVERIFY(stored("user_profile_json"));
    }

    // -----------------------------------------------------------------------
    // Publishing

    void writesPublishOnlyChanges()
    {
        QSignalSpy tokens(auth.get(), &AuthStore::currentTokensChanged);
        QSignalSpy user(auth.get(), &AuthStore::currentUserChanged);
        QSignalSpy error(auth.get(), &AuthStore::lastErrorChanged);
        QSignalSpy authenticated(auth.get(), &AuthStore::isAuthenticatedChanged);

        auth->setCurrentTokens(AuthTokens{"A", std::nullopt, std::nullopt});
        // Writing an equal token set is silent, whereas a change in the CSRF token alone, two
        // lines further on, is published.
        auth->setCurrentTokens(AuthTokens{"A", std::nullopt, std::nullopt});
        QCOMPARE(tokens.count(), 1);
        auth->setCurrentTokens(AuthTokens{"A", std::nullopt, QStringLiteral("C")});
        QCOMPARE(tokens.count(), 2);

        auth->setCurrentUser(profile());
        auth->setCurrentUser(profile());
        // The user is published on every write, even an equal one, in contrast to the tokens. The
        // signed-in state still changes only once, with the first user.
        QCOMPARE(user.count(), 2);
        QCOMPARE(authenticated.count(), 1);
        // profile() sets no display name, so the name shown is resolved to the full name.
        QCOMPARE(auth->property("currentUser").value<SignedInUser>().resolvedDisplayName, QStringLiteral("Old User"));

        auth->setLastError(QStringLiteral("x"));
        auth->setLastError(QStringLiteral("x"));
        // An empty text is not the same as no error: "x", then the empty text, then nullopt make
        // three changes, and the repeated "x" makes none.
        auth->setLastError(QString());
        auth->setLastError(std::nullopt);
        QCOMPARE(error.count(), 3);

        // Removing the tokens is enough to end the signed-in state, even though the user is still
        // set.
        auth->setCurrentTokens(std::nullopt);
        QCOMPARE(authenticated.count(), 2);
        QVERIFY(!auth->property("isAuthenticated").toBool());
    }
};

// The guiless main creates a QCoreApplication, which supplies the event loop the coroutines need
// without requiring a display.
QTEST_GUILESS_MAIN(TestAuthStore)
#include "tst_authstore.moc"
