// The auth store's passkey operations against the stand-in service, with a
// scripted passkey platform (and, once, the security key backend itself, which
// finds no key on this machine). The keychain is the real Secret Service of the
// test's private D-Bus session, under item names of this test's own.

#include "authstore.h"
#include "awaittask.h"
#include "base64url.h"
#include "fakepasskeyplatform.h"
#include "jsonsettings.h"
#include "keychain.h"
#include "passkeyprompt.h"
#include "standinfixture.h"
#include "testenv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#ifdef CORVANTA_HAVE_FIDO2
#include <fido.h>
#endif

using standin::Reply;
using standin::Request;

namespace {

// The relying party the app is set to, written to the settings in init() and offered by the
// default option replies. registerFailures() needs one reply that names a different party, which
// is why registerOptions() takes it as a parameter.
const QString kRp = QStringLiteral("corvanta.app");

// Puts this test's prefix before a keychain account name, so the account "x" becomes
// "tst_passkeystore.x". The store's hooks, the clean-up in init() and the direct keychain reads
// must all go through it; a name left bare would be read or removed under another item.
QString isolated(const QString &item)
{
    return QStringLiteral("tst_passkeystore.") + item;
}

// JSON text written with single quotes, for readability.
QByteArray j(const char *text)
{
    // Works on a copy and swaps each single quote, including any inside a value, so the texts
    // passed here cannot contain an apostrophe.
    return QByteArray(text).replace('\'', '"');
}

// The service's answer to a registration request. The defaults make a ceremony that can finish; a
// caller passes its own challenge or relying party to make one part of the reply unacceptable
// while the rest stays valid.
Reply registerOptions(const QString &challenge = base64url::encode("reg-challenge"), const QString &rp = kRp)
{
    // The user id, the challenge and the excluded id travel as base64url text. The plain bytes
    // behind them ("user-42", "reg-challenge", "old") are what registerSendsTheCredential()
    // expects to find at the platform, so a change here needs the same change there.
    QJsonObject options{{"rp", QJsonObject{{"id", rp}, {"name", "Corvanta"}}},
                        {"user", QJsonObject{{"id", base64url::encode("user-42")}, {"name", "asha@rao.law"}}},
                        {"challenge", challenge},
                        {"exclude_credentials", QJsonArray{QJsonObject{{"id", base64url::encode("old")}}}}};
    return Reply::json(QJsonDocument(QJsonObject{{"handle", "reg-handle"}, {"options", options}}));
}

// The service's answer to a sign-in request. It lists no allowed credentials, and
// signInWithPasskey() relies on that when it expects the platform request to carry nullopt rather
// than an empty list.
Reply authOptions(const QString &challenge = base64url::encode("auth-challenge"))
{
    return Reply::json(QJsonDocument(QJsonObject{
        {"handle", "auth-handle"},
        {"options", QJsonObject{{"challenge", challenge}, {"rp_id", kRp}, {"user_verification", "preferred"}}}}));
}

// A completed sign-in. Its tokens (A1, R1, C1) and user id (u-1) differ from those signIn() sets
// (A0, R0, C0 and u-0), so a check can tell a session taken from this reply from one put in place
// by hand.
Reply loginReply()
{
    return Reply::json(
        j("{'message': 'Signed in', 'access_token': 'A1', 'refresh_token': 'R1', 'csrf_token': 'C1', "
          "'user': {'id': 'u-1', 'email': 'asha@rao.law', 'first_name': 'Asha', 'last_name': 'Rao'}}"));
}

UserProfile profile()
{
    UserProfile p;
    p.id = QStringLiteral("u-0");
    p.email = QStringLiteral("asha@rao.law");
    return p;
}

// The credential the fake platform returns, as the service must receive it.
QJsonObject expectedRegistration()
{
    // Built from the same canned result the fake platform hands out, so the expected body follows
    // that result if it changes. The canned creation must hold an attestation object, because the
    // optional is dereferenced below without a check.
    const PasskeyCreationResult r = FakePasskeyPlatform::cannedCreation();
    const QString id = base64url::encode(r.credentialId);
    return QJsonObject{{"id", id},
                       {"rawId", id},
                       {"type", "public-key"},
                       {"clientExtensionResults", QJsonObject()},
                       {"response", QJsonObject{{"clientDataJSON", base64url::encode(r.clientDataJSON)},
                                                {"attestationObject", base64url::encode(*r.attestationObject)}}}};
}

// The sign-in counterpart of expectedRegistration(): the same envelope, with authenticator data,
// signature and user handle in place of the attestation. The empty clientExtensionResults object
// has to be present, since the body is compared as a whole. The canned assertion must hold a user
// handle, which is dereferenced unchecked.
QJsonObject expectedAssertion()
{
    const PasskeyAssertionResult r = FakePasskeyPlatform::cannedAssertion();
    const QString id = base64url::encode(r.credentialId);
    return QJsonObject{{"id", id},
                       {"rawId", id},
                       {"type", "public-key"},
                       {"clientExtensionResults", QJsonObject()},
                       {"response", QJsonObject{{"clientDataJSON", base64url::encode(r.clientDataJSON)},
                                                {"authenticatorData", base64url::encode(r.authenticatorData)},
                                                {"signature", base64url::encode(r.signature)},
                                                {"userHandle", base64url::encode(*r.userHandle)}}}};
}

// Derives the expected text from the same error type instead of spelling it out. The tests thus
// check that the store passes on the right status and body, not how the message is worded. The
// body given here must match the one the route replies with, quotes included, as j() converts
// both.
QString httpText(int status, const char *body)
{
    return APIError::httpStatus(status, QString::fromUtf8(j(body))).errorDescription();
}

}  // namespace

class TestPasskeyStore : public QObject {
    Q_OBJECT

private:
    // Declared before the store, which is built on server->api: members are destroyed in reverse
    // order, so the store goes first here just as it does in cleanup().
    std::unique_ptr<StandinFixture> server;
    std::unique_ptr<AuthStore> auth;
    // Shared because the factory gives the store the same object the test keeps. That lets a test
    // script the callbacks before a ceremony and read the recorded requests after it.
    std::shared_ptr<FakePasskeyPlatform> platform;
    // Counts factory calls, to show that a refused operation did not even ask for a platform.
    int platformsMade = 0;

    // Puts a session in place directly, without a ceremony or a request, so tests that count
    // requests see only those of the operation under test.
    void signIn()
    {
        const AuthTokens tokens{QStringLiteral("A0"), QStringLiteral("R0"), QStringLiteral("C0")};
        auth->setCurrentTokens(tokens);
        auth->setCurrentUser(profile());
    }

    QList<Request> requestsTo(const char *path) const { return server->requestsTo(QLatin1StringView(path)); }

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void listWhileSignedOut();
    void listInDeveloperMode();
    void listReturnsTheServicesOrder();
    void listFailureIsNotAnEmptyList_data();
    void listFailureIsNotAnEmptyList();

    void registerSendsTheCredential_data();
    void registerSendsTheCredential();
    void registerWhileSignedOut();
    void registerFailures_data();
    void registerFailures();

    void signInWithPasskey_data();
    void signInWithPasskey();
    void signInFailures_data();
    void signInFailures();

    void deleteSendsOnePathSegment();
    void deleteFailureText();

    void withoutSecurityKey();
};

void TestPasskeyStore::initTestCase()
{
    // A skip in initTestCase() skips every test of the class. The keychain calls in init() need
    // the session bus, so nothing here can run without it.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        QSKIP("No D-Bus session: run the suite with tools/test.sh, which starts one with gnome-keyring");
}

void TestPasskeyStore::init()
{
    // Comes before anything is changed: a failed QVERIFY returns from init(), so neither the
    // configuration nor the keychain is touched outside the test environment. This is the testenv
    // check, not the naming helper isolated() above.
    QVERIFY(testenv::isolated());
    testenv::resetConfig();
    JsonSettings::standard()->setValue(QStringLiteral("PasskeyRelyingPartyID"), kRp);
    // Keychain items outlive the store, and a successful sign-in test leaves four of them. Without
    // this removal signInFailures() could find an access token from an earlier test where it
    // expects none. Each removal is awaited, so it is complete before the new store exists.
    for (const QString &item : {AuthStore::kAccessTokenItem, AuthStore::kRefreshTokenItem, AuthStore::kCsrfTokenItem,
                                AuthStore::kProfileItem})
        testing::await(Keychain::remove(isolated(item)));

    server = std::make_unique<StandinFixture>();
    // The pointer itself is handed over while it is still empty. The fixture can only hold it by
    // reference, so it sees the store assigned on the next line, and also the one
    // withoutSecurityKey() puts in its place later.
    server->takeTokensFrom(auth);
    auth = std::make_unique<AuthStore>(server->api);
    // The three hooks send the store's keychain traffic to the real keychain under prefixed names.
    // They must be set before any operation that saves or loads, and they belong to this store
    // object: a replacement store starts without them.
    auth->keychain.save = [](QString value, QString account) {
        const QString item = isolated(account);
        return Keychain::save(value, item);
    };
    auth->keychain.load = [](QString account) {
        const QString item = isolated(account);
        return Keychain::load(item);
    };
    auth->keychain.remove = [](QString account) {
        const QString item = isolated(account);
        return Keychain::remove(item);
    };

    // A new platform for each test and data row, so recorded ceremonies, scripted callbacks and a
    // held state do not carry over.
    platform = std::make_shared<FakePasskeyPlatform>();
    platformsMade = 0;
    auth->setPasskeyPlatformFactory([this](PasskeyPrompt &) {
        ++platformsMade;
        return platform;
    });

    // Defaults for both ceremonies, all of them successful. Listing and deletion have no default
    // route, so the tests that need them add their own.
    server->route("POST", QStringLiteral("/api/auth/webauthn/register/options"),
                  [](const Request &) { return registerOptions(); });
    server->route("POST", QStringLiteral("/api/auth/webauthn/register/verify"),
                  [](const Request &) { return Reply::json(j("{'message': 'Passkey registered'}")); });
    server->route("POST", QStringLiteral("/api/auth/webauthn/authenticate/options"),
                  [](const Request &) { return authOptions(); });
    server->route("POST", QStringLiteral("/api/auth/webauthn/authenticate/verify"),
                  [](const Request &) { return loginReply(); });
}

void TestPasskeyStore::cleanup()
{
    // The store was built on server->api, so it has to be gone before the server is.
    auth.reset();
    server.reset();
}

// ---------------------------------------------------------------------------
// Listing

void TestPasskeyStore::listWhileSignedOut()
{
    // Signed out, the answer is "unknown" (nullopt) and not an empty list, and it is given without
    // asking the service.
    QCOMPARE(testing::await(auth->listPasskeys()), std::nullopt);
    QVERIFY(server->requests().isEmpty());
}

// The developer sign-in mode's placeholder tokens never reach a service.
void TestPasskeyStore::listInDeveloperMode()
{
    // With a session in place, the missing list below can only come from the developer mode and
    // not from being signed out.
    signIn();
    qputenv("CORVANTA_DEV_BYPASS_AUTH", "1");
    const auto list = testing::await(auth->listPasskeys());
    // Unset before the checks, because a failing QCOMPARE returns at once and would leave the
    // variable set for the tests that follow.
    qunsetenv("CORVANTA_DEV_BYPASS_AUTH");
    QCOMPARE(list, std::nullopt);
    QVERIFY(server->requests().isEmpty());
}

void TestPasskeyStore::listReturnsTheServicesOrder()
{
    // The two entries cover both spellings of the id key, credential_id and credentialId, and the
    // second has neither nickname nor date. The ids arrive as b, a, so a store that sorted them
    // would fail the checks on at(0) and at(1).
    server->route("GET", QStringLiteral("/api/auth/webauthn/credentials"), [](const Request &) {
        return Reply::json(
            j("{'credentials': [{'credential_id': 'b', 'nickname': 'Desk key', "
              "'created_at': '2026-01-05T10:00:00'}, {'credentialId': 'a'}]}"));
    });
    signIn();
    const auto list = testing::await(auth->listPasskeys());
    // Guards the dereferences that follow; nullopt here would mean the list failed to load.
    QVERIFY(list);
    QCOMPARE(list->size(), 2);
    QCOMPARE(list->at(0).credentialId, QStringLiteral("b"));
    QCOMPARE(list->at(0).nickname, QStringLiteral("Desk key"));
    QCOMPARE(list->at(1).credentialId, QStringLiteral("a"));
    const QList<Request> sent = requestsTo("/api/auth/webauthn/credentials");
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().method, QByteArray("GET"));
    QCOMPARE(sent.first().header("authorization"), QByteArray("Bearer A0"));

    // Replaces the route above. An empty list from the service is a value, which keeps it apart
    // from the nullopt of a failure.
    server->route("GET", QStringLiteral("/api/auth/webauthn/credentials"),
                  [](const Request &) { return Reply::json(j("{'credentials': []}")); });
    const auto none = testing::await(auth->listPasskeys());
    QVERIFY(none && none->isEmpty());
}

void TestPasskeyStore::listFailureIsNotAnEmptyList_data()
{
    // The number selects the branch of the route in the test below: 0 is an error status, 1 a
    // well-formed reply with an unreadable date, and 2 a connection closed without a reply.
    QTest::addColumn<int>("failure");
    QTest::newRow("500") << 0;
    QTest::newRow("a date no rule reads") << 1;
    QTest::newRow("connection dropped") << 2;
}

// A list that could not be loaded is nullopt, never "no passkeys"; the store's
// error text is left as it was.
void TestPasskeyStore::listFailureIsNotAnEmptyList()
{
    QFETCH(int, failure);
    server->route("GET", QStringLiteral("/api/auth/webauthn/credentials"), [failure](const Request &) {
        if (failure == 0)
            return Reply::json(j("{'error': 'boom'}"), 500);
        // One unreadable date fails the whole list. The entry is not dropped and the date is not
        // quietly left out.
        if (failure == 1)
            return Reply::json(j("{'credentials': [{'credentialId': 'a', 'createdAt': 'yesterday'}]}"));
        return Reply::drop();
    });
    signIn();
    auth->setLastError(QStringLiteral("earlier"));
    QCOMPARE(testing::await(auth->listPasskeys()), std::nullopt);
    QCOMPARE(auth->lastError(), QStringLiteral("earlier"));
}

// ---------------------------------------------------------------------------
// Registration

void TestPasskeyStore::registerSendsTheCredential_data()
{
    QTest::addColumn<std::optional<QString>>("nickname");
    // Without a nickname the verify body must lack the key altogether, rather than carry null or
    // an empty text.
    QTest::newRow("no nickname") << std::optional<QString>();
    QTest::newRow("a nickname") << std::optional<QString>(QStringLiteral("Desk key"));
}

void TestPasskeyStore::registerSendsTheCredential()
{
    QFETCH(std::optional<QString>, nickname);
    signIn();
    // A registration that gets under way clears an older error, unlike one refused for lack of a
    // session, which leaves it (see registerWhileSignedOut()).
    auth->setLastError(QStringLiteral("earlier"));
    QVERIFY(testing::await(auth->registerPasskey(nickname)));
    QCOMPARE(auth->lastError(), std::nullopt);

    const QList<Request> options = requestsTo("/api/auth/webauthn/register/options");
    QCOMPARE(options.size(), 1);
    QCOMPARE(options.first().json().object(), QJsonObject());

    // What reached the platform: the options decoded, the app's origin.
    QCOMPARE(platform->creations.size(), 1);
    const PasskeyCreationRequest &request = platform->creations.first();
    QCOMPARE(request.relyingPartyId, kRp);
    QCOMPARE(request.origin, QStringLiteral("https://corvanta.app"));
    QCOMPARE(request.challenge, QByteArray("reg-challenge"));
    QCOMPARE(request.userId, QByteArray("user-42"));
    QCOMPARE(request.userName, QStringLiteral("asha@rao.law"));
    QCOMPARE(request.excludedCredentials, std::optional(QList<QByteArray>{"old"}));

    // The verify body, compared as JSON: WebAuthn key names, no nulls.
    const QList<Request> verify = requestsTo("/api/auth/webauthn/register/verify");
    QCOMPARE(verify.size(), 1);
    // Whole objects are compared, so an extra key in the body fails as surely as a missing one.
    QJsonObject expected{{"handle", "reg-handle"}, {"credential", expectedRegistration()}};
    if (nickname)
        expected.insert("nickname", *nickname);
    QCOMPARE(verify.first().json().object(), expected);
    QVERIFY(!verify.first().body.contains("null"));
    // Looks for base64 padding in the raw body. The comparison above could not notice it, because
    // the expected values come from the same encoder.
    QVERIFY(!verify.first().body.contains('='));
}

void TestPasskeyStore::registerWhileSignedOut()
{
    // The order of events is what counts here: the session is checked before the error is cleared,
    // before a request is sent and before a platform is made.
    auth->setLastError(QStringLiteral("earlier"));
    QVERIFY(!testing::await(auth->registerPasskey(std::nullopt)));
    QCOMPARE(auth->lastError(), QStringLiteral("earlier"));
    QVERIFY(server->requests().isEmpty());
    QCOMPARE(platformsMade, 0);
}

void TestPasskeyStore::registerFailures_data()
{
    // Each row stops the registration at a later point. Bad options end it before the platform is
    // asked (false, false), the dialog or key ends it before verification (true, false), and the
    // service's refusal comes last (true, true).
    QTest::addColumn<QString>("failure");
    QTest::addColumn<std::optional<QString>>("text");
    QTest::addColumn<bool>("ceremony");  // the platform was asked
    QTest::addColumn<bool>("verified");  // the verify request was sent

    // The data must have exactly the column's type, std::optional<QString>, which a plain string
    // literal does not.
    const auto text = [](const QString &t) { return std::optional<QString>(t); };
    QTest::newRow("options refused") << "options 500" << text(httpText(500, "{'error': 'boom'}")) << false << false;
    QTest::newRow("malformed challenge") << "bad challenge"
                                         << text("Server passkey options were malformed (challenge).") << false
                                         << false;
    QTest::newRow("another relying party")
        << "foreign rp"
        << text(QStringLiteral("The server asked for a passkey for \u201cevil.example\u201d, but this app signs in to "
                               "\u201ccorvanta.app\u201d. No passkey was used."))
        << false << false;
    // The test sets "earlier" beforehand, so an empty expectation means that a cancelled dialog
    // clears the old text and adds none.
    QTest::newRow("cancelled: no text") << "cancel" << std::optional<QString>() << true << false;
    QTest::newRow("the key fails") << "key error" << text("This security key already holds a passkey for your account.")
                                   << true << false;
    QTest::newRow("verify refused") << "verify 400" << text(httpText(400, "{'error': 'invalid attestation'}")) << true
                                    << true;
}

void TestPasskeyStore::registerFailures()
{
    QFETCH(QString, failure);
    QFETCH(std::optional<QString>, text);
    QFETCH(bool, ceremony);
    QFETCH(bool, verified);

    server->route("POST", QStringLiteral("/api/auth/webauthn/register/options"), [failure](const Request &) {
        if (failure == u"options 500")
            return Reply::json(j("{'error': 'boom'}"), 500);
        // Five characters cannot be base64url: four give three bytes, and the fifth carries six
        // bits, less than a byte. The store has to reject the challenge instead of cutting off the
        // remainder.
        if (failure == u"bad challenge")
            return registerOptions(QStringLiteral("QUJDR"));
        // The challenge is valid here, so the relying party is the only thing left to refuse.
        if (failure == u"foreign rp")
            return registerOptions(base64url::encode("c"), QStringLiteral("evil.example"));
        return registerOptions();
    });
    // Refuses in every row, but only the last one gets this far; the count of verify requests
    // below proves it for the others.
    server->route("POST", QStringLiteral("/api/auth/webauthn/register/verify"),
                  [](const Request &) { return Reply::json(j("{'error': 'invalid attestation'}"), 400); });
    platform->onCreate = [failure](const auto &) -> PasskeyCreationResult {
        if (failure == u"cancel")
            throw PasskeyPlatformError::canceled();
        if (failure == u"key error")
            throw PasskeyPlatformError::failed(
                QStringLiteral("This security key already holds a passkey for your account."));
        // Reached by the "verify 400" row, which needs a complete credential before the service
        // can refuse it.
        return FakePasskeyPlatform::cannedCreation();
    };

    signIn();
    auth->setLastError(QStringLiteral("earlier"));
    QVERIFY(!testing::await(auth->registerPasskey(std::nullopt)));
    QCOMPARE(auth->lastError(), text);
    // The fake records a request even when its callback throws, so the cancelled and failed rows
    // count as one ceremony.
    QCOMPARE(platform->creations.size(), ceremony ? 1 : 0);
    QCOMPARE(requestsTo("/api/auth/webauthn/register/verify").size(), verified ? 1 : 0);
    QVERIFY(!auth->isLoading());
    // A failed registration must not cost the user the session they already had.
    QVERIFY(auth->isAuthenticated());
}

// ---------------------------------------------------------------------------
// Sign-in

void TestPasskeyStore::signInWithPasskey_data()
{
    QTest::addColumn<std::optional<QString>>("email");
    QTest::addColumn<QJsonObject>("optionsBody");
    QTest::newRow("no e-mail") << std::optional<QString>() << QJsonObject();
    QTest::newRow("an e-mail") << std::optional<QString>(QStringLiteral("asha@rao.law"))
                               << QJsonObject{{"email", "asha@rao.law"}};
    // Two blanks count as a given e-mail: they are neither trimmed to nothing nor treated as
    // absent, so the body still has the key.
    QTest::newRow("blanks, unchanged") << std::optional<QString>(QStringLiteral("  ")) << QJsonObject{{"email", "  "}};
}

void TestPasskeyStore::signInWithPasskey()
{
    QFETCH(std::optional<QString>, email);
    QFETCH(QJsonObject, optionsBody);
    auth->setLastError(QStringLiteral("Session expired \u2014 please sign in again."));
    // Holds the fake at its dialog until release(), which gives the test time to look at the store
    // in the middle of a ceremony.
    platform->held = true;

    auto outcome = testing::start(auth->signInWithPasskey(email));
    // No events are processed between the start and this check, so the store must set loading and
    // clear the old error before it first waits for anything.
    QVERIFY(auth->isLoading());
    QCOMPARE(auth->lastError(), std::nullopt);
    // Loading for the whole ceremony, dialog included.
    QVERIFY(QTest::qWaitFor([&] { return !platform->assertions.isEmpty(); }));
    QVERIFY(auth->isLoading());
    platform->release();
    QVERIFY(QTest::qWaitFor([&] { return outcome->done; }, 10000));
    // Checked before the value, so an exception is reported as such and not as a wrong result.
    QVERIFY(!outcome->error);
    QCOMPARE(outcome->value, true);

    QCOMPARE(requestsTo("/api/auth/webauthn/authenticate/options").first().json().object(), optionsBody);
    const PasskeyAssertionRequest &request = platform->assertions.first();
    QCOMPARE(request.relyingPartyId, kRp);
    QCOMPARE(request.challenge, QByteArray("auth-challenge"));
    QCOMPARE(request.allowedCredentials, std::nullopt);
    const QList<Request> verify = requestsTo("/api/auth/webauthn/authenticate/verify");
    QCOMPARE(verify.size(), 1);
    QCOMPARE(verify.first().json().object(),
             (QJsonObject{{"handle", "auth-handle"}, {"credential", expectedAssertion()}}));

    // The same end as a password sign-in.
    QVERIFY(auth->isAuthenticated());
    QCOMPARE(auth->currentTokens(), (AuthTokens{"A1", QStringLiteral("R1"), QStringLiteral("C1")}));
    QCOMPARE(auth->currentUser()->id, QStringLiteral("u-1"));
    QVERIFY(!auth->isLoading());
    QCOMPARE(auth->lastError(), std::nullopt);
    // Reads the keychain directly rather than through the store, which shows that the session was
    // saved and not merely held in memory. The names need the same prefix as the save hook uses.
    QCOMPARE(testing::await(Keychain::load(isolated(AuthStore::kAccessTokenItem))), QStringLiteral("A1"));
    QCOMPARE(testing::await(Keychain::load(isolated(AuthStore::kRefreshTokenItem))), QStringLiteral("R1"));
    QCOMPARE(testing::await(Keychain::load(isolated(AuthStore::kCsrfTokenItem))), QStringLiteral("C1"));
    QVERIFY(testing::await(Keychain::load(isolated(AuthStore::kProfileItem))).has_value());
}

void TestPasskeyStore::signInFailures_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<std::optional<QString>>("text");
    QTest::addColumn<bool>("verified");
    const auto text = [](const QString &t) { return std::optional<QString>(t); };
    QTest::newRow("cancelled: no text") << "cancel" << std::optional<QString>() << false;
    QTest::newRow("malformed challenge") << "bad challenge"
                                         << text("Server passkey options were malformed (challenge).") << false;
    QTest::newRow("no passkey on the key")
        << "key error" << text("This security key holds no passkey for this account.") << false;
    // Nobody was signed in: a refusal is a failed sign-in, not an expired session.
    QTest::newRow("verify refused") << "verify 401"
                                    << text("This passkey wasn't accepted. Try again, or sign in with your password.")
                                    << true;
}

void TestPasskeyStore::signInFailures()
{
    QFETCH(QString, failure);
    QFETCH(std::optional<QString>, text);
    QFETCH(bool, verified);
    server->route("POST", QStringLiteral("/api/auth/webauthn/authenticate/options"), [failure](const Request &) {
        // A single character has the same fault as the five in registerFailures(): too few bits
        // for one byte.
        return failure == u"bad challenge" ? authOptions(QStringLiteral("Q")) : authOptions();
    });
    server->route("POST", QStringLiteral("/api/auth/webauthn/authenticate/verify"),
                  [](const Request &) { return Reply::json(j("{'error': 'bad_assertion'}"), 401); });
    platform->onAssert = [failure](const auto &) -> PasskeyAssertionResult {
        if (failure == u"cancel")
            throw PasskeyPlatformError::canceled();
        if (failure == u"key error")
            throw PasskeyPlatformError::failed(QStringLiteral("This security key holds no passkey for this account."));
        return FakePasskeyPlatform::cannedAssertion();
    };
    auth->setLastError(QStringLiteral("earlier"));

    QVERIFY(!testing::await(auth->signInWithPasskey(std::nullopt)));
    QCOMPARE(auth->lastError(), text);
    QVERIFY(!auth->isLoading());
    QVERIFY(!auth->isAuthenticated());
    QCOMPARE(requestsTo("/api/auth/webauthn/authenticate/verify").size(), verified ? 1 : 0);
    // A 401 on an ordinary request could lead to a token refresh. Here it is the answer to the
    // sign-in itself, so no refresh may be tried.
    QVERIFY(requestsTo("/api/auth/refresh").isEmpty());
    // init() removed this item, so a token found here would have been saved by the failed sign-in.
    QCOMPARE(testing::await(Keychain::load(isolated(AuthStore::kAccessTokenItem))), std::nullopt);
}

// ---------------------------------------------------------------------------
// Deletion

void TestPasskeyStore::deleteSendsOnePathSegment()
{
    // "*": the stand-in matches on the decoded path, where "%2F" is a "/" again.
    server->route("DELETE", QStringLiteral("/api/auth/webauthn/credentials/*"),
                  [](const Request &) { return Reply::empty(204); });
    signIn();
    // The characters - and _ belong to the base64url alphabet and are allowed in a path, so this
    // id goes out unchanged.
    QVERIFY(testing::await(auth->deletePasskey(QStringLiteral("q83vEjRW-_8"))));
    // Unescaped, the slash would start another path segment and the question mark a query. As %2F
    // and %3F they stay part of the id.
    QVERIFY(testing::await(auth->deletePasskey(QStringLiteral("a/b?c"))));
    // Takes all requests, not just those to one path, so the count also shows that a deletion
    // sends nothing else, such as a new listing.
    const QList<Request> sent = server->requests();
    QCOMPARE(sent.size(), 2);
    // The raw target is compared because the decoded path would no longer show whether the id had
    // been escaped.
    QCOMPARE(sent.at(0).rawTarget, QByteArray("/api/auth/webauthn/credentials/q83vEjRW-_8"));
    QCOMPARE(sent.at(1).rawTarget, QByteArray("/api/auth/webauthn/credentials/a%2Fb%3Fc"));
    QVERIFY(sent.at(0).body.isEmpty());
}

// A 404 gives false and the service error's text; a later success keeps it.
void TestPasskeyStore::deleteFailureText()
{
    // One route serves both outcomes: the id "gone" is refused and any other id is deleted.
    server->route("DELETE", QStringLiteral("/api/auth/webauthn/credentials/:id"), [](const Request &r) {
        if (r.params.value("id") == u"gone")
            return Reply::json(j("{'error': 'not_found', 'message': 'No such passkey'}"), 404);
        return Reply::empty(204);
    });
    signIn();
    QVERIFY(!testing::await(auth->deletePasskey(QStringLiteral("gone"))));
    const QString text = httpText(404, "{'error': 'not_found', 'message': 'No such passkey'}");
    QCOMPARE(auth->lastError(), text);
    QVERIFY(testing::await(auth->deletePasskey(QStringLiteral("present"))));
    QCOMPARE(auth->lastError(), text);
    // As a path segment, ".." would mean the parent of the credentials path, and escaping does not
    // help since dots need none. The store refuses the id with its own invalid-URL error, which
    // replaces the earlier text.
    QVERIFY(!testing::await(auth->deletePasskey(QStringLiteral(".."))));
    QCOMPARE(auth->lastError(), APIError::invalidURL().errorDescription());
}

// ---------------------------------------------------------------------------
// The real platform layer, on a machine without a security key

void TestPasskeyStore::withoutSecurityKey()
{
#ifdef CORVANTA_HAVE_FIDO2
    fido_init(0);
    fido_dev_info_t *devices = fido_dev_info_new(16);
    size_t found = 0;
    // The count starts at zero and the result code is not looked at, so a failed search is treated
    // like finding no key.
    fido_dev_info_manifest(devices, 16, &found);
    // Freed before the possible skip, because QSKIP returns from the function. The size must be
    // the one given to fido_dev_info_new().
    fido_dev_info_free(&devices, 16);
    if (found > 0)
        QSKIP("a security key is attached to this machine");
    const QString expected = PasskeyPlatformTexts::noSecurityKey();
#else
    const QString expected = PasskeyPlatformTexts::notBuilt();
#endif
    // A store with the platform layer it gets in the application.
    auth = std::make_unique<AuthStore>(server->api);
    // The fake platform factory and the keychain hooks went with the store from init(). The
    // factory is left out on purpose for this test, while saving is pointed at the prefixed names
    // again.
    auth->keychain.save = [](QString value, QString account) {
        return Keychain::save(std::move(value), isolated(account));
    };
    signIn();
    QVERIFY(!testing::await(auth->registerPasskey(std::nullopt)));
    QCOMPARE(auth->lastError(), expected);
    // Run on the same store straight after the failed registration, so it also shows that the
    // first failure does not block a second ceremony.
    QVERIFY(!testing::await(auth->signInWithPasskey(std::nullopt)));
    QCOMPARE(auth->lastError(), expected);
    // The real platform layer works with the store's prompt, and a ceremony that ended for lack of
    // a key must not leave it open.
    QVERIFY(!auth->passkeyPrompt()->isActive());
    QVERIFY(requestsTo("/api/auth/webauthn/register/verify").isEmpty());
    QVERIFY(requestsTo("/api/auth/webauthn/authenticate/verify").isEmpty());
}

// Runs on a QCoreApplication, as the store's operations need an event loop but no window.
QTEST_GUILESS_MAIN(TestPasskeyStore)
#include "tst_passkeystore.moc"
