// The passkey ceremony service over a scripted platform: base64url, what reaches
// the platform, what goes back to the service, the relying party check, the
// error mapping and texts, and the WebAuthn client's own bytes.

#include "awaittask.h"
#include "base64url.h"
#include "fakepasskeyplatform.h"
#include "jsonsettings.h"
#include "passkeyservice.h"
#include "testenv.h"
#include "webauthn.h"

#include <QJsonDocument>
#include <QTest>

using ByteList = QList<QByteArray>;
using OptionalByteList = std::optional<QList<QByteArray>>;
// QTest passes column values through the meta-type system, so a type named in addColumn and QFETCH
// has to be known there.
Q_DECLARE_METATYPE(OptionalByteList)
Q_DECLARE_METATYPE(std::optional<QByteArray>)

namespace {

// init() stores this id as the configured relying party. Tests that use it as the requested id as
// well therefore pass the relying party check unless they change one of the two.
const QString kConfiguredRp = QStringLiteral("corvanta.app");

// Builds registration options that pass each check in the service, with challenge and user id as
// base64url text. A test spoils one field at a time, so a failure can be traced to that field.
PasskeyCreationOptions creationOptions()
{
    PasskeyCreationOptions o;
    o.rp.id = kConfiguredRp;
    o.rp.name = QStringLiteral("Corvanta");
    o.user.id = base64url::encode("user-42");
    o.user.name = QStringLiteral("meera@iyer.law");
    o.user.displayName = QStringLiteral("Meera Iyer");
    o.challenge = base64url::encode("challenge-bytes!");
    return o;
}

// Leaves rpId unset, so authenticate() falls back to the relying party given as its second
// argument. Tests that need the options' own id set it afterwards.
PasskeyRequestOptions requestOptions()
{
    PasskeyRequestOptions o;
    o.challenge = base64url::encode("challenge-bytes!");
    return o;
}

// Registration and sign-in return different credential types, but both come out of here as the
// same optional error. That common type is what lets missingResults() choose between them with ?:
// and platformErrorMapping() put them in one braced list. Callers check the optional before they
// read it.
template <class T>
std::optional<PasskeyError> ceremonyError(QCoro::Task<T> &&task)
{
    return testing::awaitError<PasskeyError>(std::move(task));
}

}  // namespace

// Each test builds its own PasskeyService over the shared m_platform, awaits a ceremony, then
// reads what the fake recorded or what came back. QTest pairs a slot with the _data slot of the
// same name and runs it once per row, with init() before each run, so rows don't depend on one
// another.
class TestPasskeyService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();

    void base64urlDecoding_data();
    void base64urlDecoding();
    void base64urlEncoding_data();
    void base64urlEncoding();

    void registrationRequestAndCredential();
    void malformedRegistrationOptions_data();
    void malformedRegistrationOptions();
    void descriptorFiltering_data();
    void descriptorFiltering();
    void assertionRelyingParty_data();
    void assertionRelyingParty();
    void assertionCredential();
    void missingResults_data();
    void missingResults();

    void relyingPartyCheck_data();
    void relyingPartyCheck();
    void foreignRelyingPartyAsksNoDevice();

    void platformErrorMapping_data();
    void platformErrorMapping();
    void errorTexts_data();
    void errorTexts();

    void clientData_data();
    void clientData();
    void attestationObjectAssembly_data();
    void attestationObjectAssembly();
    void cborByteString_data();
    void cborByteString();

private:
    // Records requests in creations and assertions, and answers through onCreate and onAssert
    // where a test sets them, otherwise with canned results. It has to outlive the services built
    // on it, which are locals of the test functions.
    FakePasskeyPlatform m_platform;
};

void TestPasskeyService::init()
{
    // QVERIFY returns from init() on failure, so the configuration below is not reset or written
    // unless the environment is isolated.
    QVERIFY(testenv::isolated());
    testenv::resetConfig();
    // Written after the reset and before every row, because assertionRelyingParty() and
    // errorTexts() store other ids that would otherwise carry over into later tests.
    JsonSettings::standard()->setValue(QStringLiteral("PasskeyRelyingPartyID"), kConfiguredRp);
    // A fresh fake drops both the recorded requests and the hooks of the previous row. Tests rely
    // on this when they expect a single request or look at first().
    m_platform = FakePasskeyPlatform();
}

// ---------------------------------------------------------------------------
// base64url

void TestPasskeyService::base64urlDecoding_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<QByteArray>>("bytes");
    // An optional that holds empty bytes is a successful decode, while an optional without a value
    // means the text was refused. The "empty" row, some(""), depends on that difference.
    const auto some = [](const char *hex) { return std::optional<QByteArray>(QByteArray::fromHex(hex)); };

    // Two characters carry 12 bits: Q is 16, so 010000 010000 gives 01000001, which is 0x41, and
    // four zero bits are left over. The padded form below has to give the same byte.
    QTest::newRow("length 2 mod 4 unpadded") << "QQ" << some("41");
    QTest::newRow("length 2 mod 4 padded") << "QQ==" << some("41");
    QTest::newRow("length 3 mod 4 unpadded") << "QUI" << some("4142");
    QTest::newRow("length 3 mod 4 padded") << "QUI=" << some("4142");
    QTest::newRow("a whole block") << "QUJD" << some("414243");
    // '-' is 62 and '_' is 63, so the bits 111110 111111 111110 111111 regroup into fb ff bf. The
    // next row spells the same values as '+' and '/', and the decoder accepts both alphabets.
    QTest::newRow("URL-safe alphabet") << "-_-_" << some("fbffbf");
    QTest::newRow("standard alphabet") << "+/+/" << some("fbffbf");
    QTest::newRow("empty") << "" << some("");
    // Four characters make three bytes, and the fifth adds six bits, too few for another byte. No
    // valid encoding has this length, so the whole text is refused rather than cut down to "ABC".
    QTest::newRow("length 1 mod 4") << "QUJDR" << std::optional<QByteArray>();
    QTest::newRow("a single character") << "Q" << std::optional<QByteArray>();
    // The total length of four looks right, but without its padding the text is a single
    // character, which can't hold a byte.
    QTest::newRow("too much padding") << "Q===" << std::optional<QByteArray>();
    // Padding may stand at the end only. Two encoded pieces joined together are refused, not
    // decoded one after the other.
    QTest::newRow("padding in the middle") << "QQ==QQ" << std::optional<QByteArray>();
    // Blanks and line breaks are refused, not skipped, so text that was wrapped or damaged on its
    // way does not decode by accident.
    QTest::newRow("a blank") << "QU JD" << std::optional<QByteArray>();
    QTest::newRow("a line break") << "QUJD\nQUJD" << std::optional<QByteArray>();
    QTest::newRow("a character outside the alphabet") << "QU*D" << std::optional<QByteArray>();
    QTest::newRow("non-ASCII") << QStringLiteral("QU\u00e9D") << std::optional<QByteArray>();
}

void TestPasskeyService::base64urlDecoding()
{
    QFETCH(QString, text);
    QFETCH(std::optional<QByteArray>, bytes);
    QCOMPARE(base64url::decode(text), bytes);
}

void TestPasskeyService::base64urlEncoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("'+' and '/' become '-' and '_', no padding") << QByteArray::fromHex("fbffbf") << "-_-_";
    QTest::newRow("one byte: no '=='") << QByteArray("A") << "QQ";
    // The 16 bits split into 111110, 111111 and 1111 filled up with two zeros: 62, 63 and 60,
    // which are '-', '_' and '8'.
    QTest::newRow("two bytes: no '='") << QByteArray::fromHex("fbff") << "-_8";
    QTest::newRow("empty") << QByteArray() << "";
}

void TestPasskeyService::base64urlEncoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(base64url::encode(bytes), text);
    // The way back has to restore the bytes. Comparing the optional with a plain QByteArray also
    // fails if decode() returns no value.
    QCOMPARE(base64url::decode(text), bytes);
}

// ---------------------------------------------------------------------------
// Ceremonies

void TestPasskeyService::registrationRequestAndCredential()
{
    PasskeyCreationOptions options = creationOptions();
    // Only the id is given, and the descriptor's other fields keep their defaults. The id is
    // encoded here because the service decodes it before it passes it on.
    options.excludeCredentials = QList<PasskeyCreationOptions::Descriptor>{{.id = base64url::encode("old-key")}};
    PasskeyService service(m_platform);
    const PasskeyRegistrationCredential credential = testing::await(service.registerCredential(options));

    QCOMPARE(m_platform.creations.size(), 1);
    // A reference into the fake's list, valid as long as no further registration is recorded while
    // it is in use.
    const PasskeyCreationRequest &request = m_platform.creations.first();
    QCOMPARE(request.relyingPartyId, kConfiguredRp);
    QCOMPARE(request.origin, QStringLiteral("https://corvanta.app"));
    // The platform receives raw bytes: challenge, user id and excluded ids have all been decoded
    // from base64url by this point.
    QCOMPARE(request.challenge, QByteArray("challenge-bytes!"));
    QCOMPARE(request.userName, QStringLiteral("meera@iyer.law"));
    QCOMPARE(request.userId, QByteArray("user-42"));
    QCOMPARE(request.excludedCredentials, OptionalByteList(ByteList{"old-key"}));

    const PasskeyCreationResult canned = FakePasskeyPlatform::cannedCreation();
    // The bytes the platform returned go back as unpadded base64url text. The '_' at the end would
    // be '/' in the standard alphabet, so this also fixes the alphabet of the outgoing id.
    QCOMPARE(credential.id, QStringLiteral("q83vEjRWePv_"));
    QCOMPARE(credential.rawId, credential.id);
    QCOMPARE(credential.type, QStringLiteral("public-key"));
    QVERIFY(credential.clientExtensionResults.isEmpty());
    // The response fields are decoded again before the comparison, so the test shows that the
    // platform's bytes reach the server unchanged, not just that some text is present.
    QCOMPARE(base64url::decode(credential.response.clientDataJSON), canned.clientDataJSON);
    QCOMPARE(base64url::decode(credential.response.attestationObject), canned.attestationObject);
}

void TestPasskeyService::malformedRegistrationOptions_data()
{
    QTest::addColumn<QString>("challenge");
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QString>("text");
    QTest::newRow("challenge of length 1 mod 4") << "QUJDR"
                                                 << "dXNlcg"
                                                 << "Server passkey options were malformed (challenge).";
    QTest::newRow("challenge with a bad character") << "QU*D"
                                                    << "dXNlcg"
                                                    << "Server passkey options were malformed (challenge).";
    QTest::newRow("user id") << "QUJD"
                             << "dX Nl"
                             << "Server passkey options were malformed (user.id).";
    // Both fields are bad here, so the error shows the order of the checks: the challenge is
    // decoded before the user id, and the first failure is the one reported.
    QTest::newRow("both: the challenge is named") << "Q"
                                                  << "d"
                                                  << "Server passkey options were malformed (challenge).";
}

// Unusable options fail before any device is asked.
void TestPasskeyService::malformedRegistrationOptions()
{
    QFETCH(QString, challenge);
    QFETCH(QString, userId);
    QFETCH(QString, text);
    PasskeyCreationOptions options = creationOptions();
    options.challenge = challenge;
    options.user.id = userId;
    // The relying party id in these options still matches the configured one, so the error can
    // come only from the two fields replaced above.
    PasskeyService service(m_platform);
    const auto error = ceremonyError(service.registerCredential(options));
    QVERIFY(error);
    QCOMPARE(error->kind(), PasskeyError::Kind::MalformedOptions);
    QCOMPARE(error->errorDescription(), text);
    QVERIFY(m_platform.creations.isEmpty());
}

void TestPasskeyService::descriptorFiltering_data()
{
    QTest::addColumn<std::optional<QStringList>>("ids");
    QTest::addColumn<OptionalByteList>("expected");
    // An absent list and an empty one both reach the platform as unset. The "all bad" row below
    // differs: a list was given, so it stays a list even though nothing in it could be decoded.
    QTest::newRow("absent: left unset") << std::optional<QStringList>() << OptionalByteList();
    QTest::newRow("empty: left unset") << std::optional<QStringList>(QStringList()) << OptionalByteList();
    // An id that can't be decoded is dropped and the ceremony goes on, unlike a bad challenge or
    // user id, which ends it with MalformedOptions.
    QTest::newRow("one good, one bad") << std::optional<QStringList>({base64url::encode("key-1"), "Q"})
                                       << OptionalByteList(ByteList{"key-1"});
    QTest::newRow("all bad: an empty list") << std::optional<QStringList>({"Q", "a b"}) << OptionalByteList(ByteList());
    QTest::newRow("order kept") << std::optional<QStringList>({base64url::encode("b"), base64url::encode("a")})
                                << OptionalByteList(ByteList{"b", "a"});
}

// Excluded credentials in registration and allowed ones in sign-in follow the
// same rule.
void TestPasskeyService::descriptorFiltering()
{
    QFETCH(std::optional<QStringList>, ids);
    QFETCH(OptionalByteList, expected);

    PasskeyCreationOptions creation = creationOptions();
    PasskeyRequestOptions request = requestOptions();
    if (ids) {
        // emplace() turns the unset optional into an empty list. Without it the "empty" row would
        // send the same options as the "absent" row.
        creation.excludeCredentials.emplace();
        request.allowCredentials.emplace();
        for (const QString &id : *ids) {
            // The descriptors carry a type in one ceremony and transports in the other, yet both
            // are compared with the same expected list, which holds decoded ids alone.
            creation.excludeCredentials->append({.id = id, .type = QStringLiteral("public-key")});
            request.allowCredentials->append({.id = id, .transports = QStringList{QStringLiteral("usb")}});
        }
    }
    PasskeyService service(m_platform);
    testing::await(service.registerCredential(creation));
    testing::await(service.authenticate(request, kConfiguredRp));
    // Each ceremony ran once on a fresh fake, so first() is the request just made. Comparing
    // optionals keeps "unset" and "set but empty" apart.
    QCOMPARE(m_platform.creations.first().excludedCredentials, expected);
    QCOMPARE(m_platform.assertions.first().allowedCredentials, expected);
}

void TestPasskeyService::assertionRelyingParty_data()
{
    QTest::addColumn<QString>("configured");
    QTest::addColumn<std::optional<QString>>("rpId");
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<QString>("used");
    // The fallback differs from the options' id on purpose: if the service preferred the caller's
    // value, the platform would see other.corvanta.app.
    QTest::newRow("the options' own") << "corvanta.app" << std::optional<QString>(QStringLiteral("corvanta.app"))
                                      << "other.corvanta.app"
                                      << "corvanta.app";
    QTest::newRow("absent: the caller's") << "corvanta.app" << std::optional<QString>() << "corvanta.app"
                                          << "corvanta.app";
    QTest::newRow("a registrable parent of the configured")
        << "login.corvanta.app" << std::optional<QString>(QStringLiteral("corvanta.app")) << "login.corvanta.app"
        << "corvanta.app";
}

void TestPasskeyService::assertionRelyingParty()
{
    QFETCH(QString, configured);
    QFETCH(std::optional<QString>, rpId);
    QFETCH(QString, fallback);
    QFETCH(QString, used);
    // Replaces the id that init() stored, and does so before the service exists, so the check and
    // the origin both work with the row's value.
    JsonSettings::standard()->setValue(QStringLiteral("PasskeyRelyingPartyID"), configured);
    PasskeyRequestOptions options = requestOptions();
    options.rpId = rpId;
    options.userVerification = QStringLiteral("required");
    PasskeyService service(m_platform);
    testing::await(service.authenticate(options, fallback));
    QCOMPARE(m_platform.assertions.size(), 1);
    QCOMPARE(m_platform.assertions.first().relyingPartyId, used);
    // The client data speaks for the app's own origin.
    QCOMPARE(m_platform.assertions.first().origin, QStringLiteral("https://") + configured);
    QCOMPARE(m_platform.assertions.first().challenge, QByteArray("challenge-bytes!"));
}

void TestPasskeyService::assertionCredential()
{
    PasskeyService service(m_platform);
    const PasskeyAssertionCredential withUser = testing::await(service.authenticate(requestOptions(), kConfiguredRp));
    const PasskeyAssertionResult canned = FakePasskeyPlatform::cannedAssertion();
    QCOMPARE(withUser.id, QStringLiteral("q83vEjRWePv_"));
    QCOMPARE(withUser.rawId, withUser.id);
    QCOMPARE(withUser.type, QStringLiteral("public-key"));
    QCOMPARE(base64url::decode(withUser.response.clientDataJSON), canned.clientDataJSON);
    QCOMPARE(base64url::decode(withUser.response.authenticatorData), canned.authenticatorData);
    QCOMPARE(base64url::decode(withUser.response.signature), canned.signature);
    QCOMPARE(withUser.response.userHandle, QStringLiteral("dXNlci00Mg"));

    // The hook is swapped while the service is alive, and the next authenticate() call already
    // gets the new result. The next init() removes it with the rest of the fake.
    m_platform.onAssert = [](const auto &) {
        PasskeyAssertionResult r = FakePasskeyPlatform::cannedAssertion();
        r.userHandle.reset();
        return r;
    };
    const PasskeyAssertionCredential withoutUser =
        testing::await(service.authenticate(requestOptions(), kConfiguredRp));
    // A missing user handle stays unset in the credential. It is not turned into an empty string,
    // which would be a value of its own.
    QVERIFY(!withoutUser.response.userHandle);
}

void TestPasskeyService::missingResults_data()
{
    QTest::addColumn<bool>("registration");
    QTest::addColumn<QString>("what");
    // "what" names the field that the hooks in missingResults() blank. Each row removes a single
    // field from an otherwise complete canned result, so every one of these fields is shown to be
    // required.
    QTest::newRow("registration without attestation object") << true << "attestation";
    QTest::newRow("registration without credential id") << true << "id";
    QTest::newRow("assertion without signature") << false << "signature";
    QTest::newRow("assertion without authenticator data") << false << "authenticatorData";
    QTest::newRow("assertion without credential id") << false << "id";
}

void TestPasskeyService::missingResults()
{
    QFETCH(bool, registration);
    QFETCH(QString, what);
    // Both hooks are set for every row, but a row runs one ceremony, so the other hook is never
    // called. "what" is captured by value, so the hook keeps its own copy.
    m_platform.onCreate = [what](const auto &) {
        PasskeyCreationResult r = FakePasskeyPlatform::cannedCreation();
        // The attestation object is optional and is reset, while the other fields are emptied.
        // Unset and empty both count as missing and end in NoCredential.
        if (what == u"attestation")
            r.attestationObject.reset();
        else
            r.credentialId.clear();
        return r;
    };
    m_platform.onAssert = [what](const auto &) {
        PasskeyAssertionResult r = FakePasskeyPlatform::cannedAssertion();
        if (what == u"signature")
            r.signature.clear();
        else if (what == u"authenticatorData")
            r.authenticatorData.clear();
        else
            r.credentialId.clear();
        return r;
    };
    PasskeyService service(m_platform);
    // The conditional operator evaluates one branch, so a row starts a single ceremony.
    const auto error = registration ? ceremonyError(service.registerCredential(creationOptions()))
                                    : ceremonyError(service.authenticate(requestOptions(), kConfiguredRp));
    QVERIFY(error);
    QCOMPARE(error->kind(), PasskeyError::Kind::NoCredential);
    QCOMPARE(error->errorDescription(), QStringLiteral("No passkey credential was returned."));
}

// ---------------------------------------------------------------------------
// Relying party

void TestPasskeyService::relyingPartyCheck_data()
{
    QTest::addColumn<QString>("requested");
    QTest::addColumn<QString>("configured");
    QTest::addColumn<bool>("permitted");

    QTest::newRow("equal") << "corvanta.app"
                           << "corvanta.app" << true;
    // Host names are compared without regard to case.
    QTest::newRow("equal but for case") << "Corvanta.APP"
                                        << "corvanta.app" << true;
    QTest::newRow("registrable parent") << "corvanta.app"
                                        << "login.corvanta.app" << true;
    // co.in is itself a public suffix, so corvanta.co.in is the registrable domain. It stays
    // permitted with two labels, a and b, in front of it.
    QTest::newRow("registrable parent two levels up") << "corvanta.co.in"
                                                      << "a.b.corvanta.co.in" << true;
    // "app" is a suffix of the configured host at a label boundary, but nobody can register it for
    // themselves. Allowing it would make one relying party out of all sites under that domain.
    QTest::newRow("a top-level domain") << "app"
                                        << "corvanta.app" << false;
    QTest::newRow("a public suffix of two labels") << "co.in"
                                                   << "corvanta.co.in" << false;
    // github.io is on the public suffix list because its subdomains belong to different owners, so
    // it is refused just like a top-level domain.
    QTest::newRow("a hosting suffix") << "github.io"
                                      << "corvanta.github.io" << false;
    // The rule runs one way: the requested id may be a parent of the configured one, never a child
    // or a sibling.
    QTest::newRow("a child of the configured") << "login.corvanta.app"
                                               << "corvanta.app" << false;
    QTest::newRow("another site") << "evil.example"
                                  << "corvanta.app" << false;
    QTest::newRow("a sibling") << "login.corvanta.app"
                               << "api.corvanta.app" << false;
    // "corvanta.app" does end in "vanta.app", but the character before it is 'r' and not a dot. A
    // plain endsWith() would let this through.
    QTest::newRow("a suffix without a label boundary") << "vanta.app"
                                                       << "corvanta.app" << false;
    QTest::newRow("empty") << ""
                           << "corvanta.app" << false;
    // The id has to be a bare host name. A trailing dot, a path or a port is refused, not trimmed
    // off before the comparison.
    QTest::newRow("a trailing dot") << "corvanta.app."
                                    << "corvanta.app" << false;
    QTest::newRow("a path") << "corvanta.app/x"
                            << "corvanta.app" << false;
    QTest::newRow("a port") << "corvanta.app:443"
                            << "corvanta.app" << false;
    QTest::newRow("an equal address") << "127.0.0.1"
                                      << "127.0.0.1" << true;
    QTest::newRow("part of an address") << "0.0.1"
                                        << "127.0.0.1" << false;
}

void TestPasskeyService::relyingPartyCheck()
{
    QFETCH(QString, requested);
    QFETCH(QString, configured);
    QFETCH(bool, permitted);
    QCOMPARE(PasskeyService::isPermittedRelyingParty(requested, configured), permitted);
}

// The service's relying party is checked against the configured one before the
// platform is asked anything, in both ceremonies, including an empty rpId.
void TestPasskeyService::foreignRelyingPartyAsksNoDevice()
{
    const QString expected = QStringLiteral(
        "The server asked for a passkey for \u201cevil.example\u201d, but this app signs in to "
        "\u201ccorvanta.app\u201d. "
        "No passkey was used.");
    PasskeyService service(m_platform);

    PasskeyCreationOptions creation = creationOptions();
    creation.rp.id = QStringLiteral("evil.example");
    auto error = ceremonyError(service.registerCredential(creation));
    QVERIFY(error);
    QCOMPARE(error->kind(), PasskeyError::Kind::RelyingPartyMismatch);
    QCOMPARE(error->errorDescription(), expected);

    PasskeyRequestOptions request = requestOptions();
    request.rpId = QStringLiteral("evil.example");
    error = ceremonyError(service.authenticate(request, kConfiguredRp));
    QVERIFY(error);
    QCOMPARE(error->errorDescription(), expected);

    // This sets the optional to an empty string, which is not the same as leaving it unset. The
    // service must not fall back to kConfiguredRp here, although that id would be permitted.
    request.rpId = QString();
    error = ceremonyError(service.authenticate(request, kConfiguredRp));
    QVERIFY(error);
    QCOMPARE(error->kind(), PasskeyError::Kind::RelyingPartyMismatch);

    // A fallback the caller got wrong is caught the same way.
    error = ceremonyError(service.authenticate(requestOptions(), QStringLiteral("evil.example")));
    QVERIFY(error);
    QCOMPARE(error->kind(), PasskeyError::Kind::RelyingPartyMismatch);

    // Checked once, after all the refused ceremonies: a single request to the platform from any of
    // them would show up in these lists.
    QVERIFY(m_platform.creations.isEmpty());
    QVERIFY(m_platform.assertions.isEmpty());
}

// ---------------------------------------------------------------------------
// Errors

void TestPasskeyService::platformErrorMapping_data()
{
    QTest::addColumn<bool>("canceled");
    QTest::addColumn<QString>("platformText");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");

    const QString pending = QStringLiteral(
        "Passkey support for corvanta.app is still being verified \u2014 this usually completes within a few "
        "minutes. Try again shortly, or keep signing in with your password.");
    QTest::newRow("cancelled") << true << "The request was cancelled." << int(PasskeyError::Kind::Canceled)
                               << "Passkey request was canceled.";
    QTest::newRow("cancelled wins over the domain text")
        << true << "App is not associated with domain corvanta.app" << int(PasskeyError::Kind::Canceled)
        << "Passkey request was canceled.";
    // The platform's message names login.corvanta.app, but the text shown to the user names the
    // configured id, corvanta.app. The message selects the error kind and is not quoted.
    QTest::newRow("domain not yet associated")
        << false << "Application with identifier X is not associated with domain login.corvanta.app"
        << int(PasskeyError::Kind::DomainVerificationPending) << pending;
    // Only the exact lower-case phrase selects DomainVerificationPending. In any other spelling
    // the message is passed on unchanged as Underlying.
    QTest::newRow("the domain text is case-sensitive")
        << false << "Is Not Associated With Domain" << int(PasskeyError::Kind::Underlying)
        << "Is Not Associated With Domain";
    QTest::newRow("anything else keeps its text")
        << false << "The security key was not touched in time. Try again." << int(PasskeyError::Kind::Underlying)
        << "The security key was not touched in time. Try again.";
}

// Whatever the backend reports goes through the same mapping, in a ceremony.
void TestPasskeyService::platformErrorMapping()
{
    QFETCH(bool, canceled);
    QFETCH(QString, platformText);
    QFETCH(int, kind);
    QFETCH(QString, text);
    const PasskeyPlatformError platformError =
        canceled ? PasskeyPlatformError::canceled() : PasskeyPlatformError::failed(platformText);
    // The return type has to be spelled out, because a lambda that only throws would be deduced as
    // void. The hooks refer to the local platformError, so they must not be called after this
    // function returns; init() replaces the fake before the next row.
    m_platform.onCreate = [&](const auto &) -> PasskeyCreationResult { throw platformError; };
    m_platform.onAssert = [&](const auto &) -> PasskeyAssertionResult { throw platformError; };
    if (canceled)
        QVERIFY(PasskeyError::fromPlatform(PasskeyPlatformError::canceled()).kind() == PasskeyError::Kind::Canceled);

    PasskeyService service(m_platform);
    // Both ceremonies finish while the list is being built, before the first check runs, so
    // registration and sign-in are held to the same kind and text.
    for (auto error : {ceremonyError(service.registerCredential(creationOptions())),
                       ceremonyError(service.authenticate(requestOptions(), kConfiguredRp))}) {
        QVERIFY(error);
        QCOMPARE(int(error->kind()), kind);
        QCOMPARE(error->errorDescription(), text);
    }
}

void TestPasskeyService::errorTexts_data()
{
    QTest::addColumn<PasskeyError>("error");
    QTest::addColumn<QString>("text");
    QTest::newRow("malformed") << PasskeyError::malformedOptions("user.id")
                               << "Server passkey options were malformed (user.id).";
    QTest::newRow("underlying") << PasskeyError::underlying("Key says no.") << "Key says no.";
    QTest::newRow("no credential") << PasskeyError::noCredential() << "No passkey credential was returned.";
    // The error is created here, before errorTexts() stores the staging id, and its text still has
    // to name that id. An error that fixed its text on creation would fail this row.
    QTest::newRow("domain, naming the configured id now")
        << PasskeyError::domainVerificationPending()
        << QStringLiteral(
               "Passkey support for staging.corvanta.app is still being verified \u2014 this usually "
               "completes within a few minutes. Try again shortly, or keep signing in with your password.");
}

void TestPasskeyService::errorTexts()
{
    QFETCH(PasskeyError, error);
    QFETCH(QString, text);
    // The text reads the configured relying party id when it is produced.
    JsonSettings::standard()->setValue(QStringLiteral("PasskeyRelyingPartyID"), "staging.corvanta.app");
    QCOMPARE(error.errorDescription(), text);
}

// ---------------------------------------------------------------------------
// The WebAuthn client's bytes

void TestPasskeyService::clientData_data()
{
    QTest::addColumn<bool>("create");
    QTest::addColumn<QByteArray>("challenge");
    QTest::addColumn<QString>("origin");
    QTest::addColumn<QByteArray>("expected");
    // The comparison is byte for byte, so key order and the absence of blanks count too: the
    // signature covers a hash of exactly these bytes. The challenge fb ff bf 00 becomes "-_-_"
    // plus "AA" for the single zero byte, without padding.
    QTest::newRow("registration")
        << true << QByteArray::fromHex("fbffbf00") << "https://corvanta.app"
        << QByteArray(
               "{\"type\":\"webauthn.create\",\"challenge\":\"-_-_AA\",\"origin\":\"https://corvanta.app\","
               "\"crossOrigin\":false}");
    QTest::newRow("sign-in") << false << QByteArray("abc") << "https://login.corvanta.app"
                             << QByteArray(
                                    "{\"type\":\"webauthn.get\",\"challenge\":\"YWJj\","
                                    "\"origin\":\"https://login.corvanta.app\",\"crossOrigin\":false}");
    QTest::newRow("quotes and control characters escaped")
        << false << QByteArray() << QStringLiteral("https://a\"b\\c\n")
        << QByteArray(
               "{\"type\":\"webauthn.get\",\"challenge\":\"\",\"origin\":\"https://a\\\"b\\\\c\\u000a\","
               "\"crossOrigin\":false}");
}

void TestPasskeyService::clientData()
{
    QFETCH(bool, create);
    QFETCH(QByteArray, challenge);
    QFETCH(QString, origin);
    QFETCH(QByteArray, expected);
    const QByteArray data = webauthn::clientDataJSON(
        create ? webauthn::CeremonyType::Create : webauthn::CeremonyType::Get, challenge, origin);
    QCOMPARE(data, expected);
    // The expected strings are written by hand, so parsing the output confirms that they are valid
    // JSON as well as equal.
    QVERIFY(!QJsonDocument::fromJson(data).isNull());
    QCOMPARE(webauthn::originFor(QStringLiteral("corvanta.app")), QStringLiteral("https://corvanta.app"));
}

void TestPasskeyService::attestationObjectAssembly_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QByteArray>("authData");
    QTest::addColumn<QByteArray>("attStmt");
    QTest::addColumn<std::optional<QByteArray>>("expected");

    // authData as a key returns it: rpIdHash (32), flags, counter (4).
    const QByteArray authData37 =
        QByteArray::fromHex("49960de5880e8c687434170f6476605b8fe4aeb9a28632c7995cf3ba831d97634500000007");
    // {"alg": -7, "sig": h'0102'}
    const QByteArray packedStatement = QByteArray::fromHex("a263616c672663736967420102");
    // The map has three entries in the fixed order fmt, attStmt, authData, which is shortest key
    // first. The 37 bytes of authenticator data don't fit the short length form, which ends at 23,
    // so the header is 58 followed by one length byte, 0x25.
    QTest::newRow("packed") << QByteArray("packed") << authData37 << packedStatement
                            << std::optional<QByteArray>(
                                   QByteArray::fromHex("a3"
                                                       "63666d74"
                                                       "667061636b6564"  // "fmt": "packed"
                                                       "6761747453746d74"
                                                       "a263616c672663736967420102"  // "attStmt"
                                                       "6861757468446174615825")     // "authData": bytes(37)
                                   + authData37);
    // An empty statement is written as a0, the empty map, so the attStmt key always has a value.
    // Two bytes of authData fit the short form, hence the single header byte 42.
    QTest::newRow("none, empty statement")
        << QByteArray("none") << QByteArray::fromHex("0102") << QByteArray()
        << std::optional<QByteArray>(QByteArray::fromHex("a363666d74646e6f6e65"
                                                         "6761747453746d74a0"
                                                         "686175746844617461420102"));
    // 300 is more than one length byte can hold, so the header is 59 with two bytes, high byte
    // first: 0x012c = 1 * 256 + 44.
    const QByteArray authData300(300, '\x11');
    QTest::newRow("long authenticator data: two length bytes")
        << QByteArray("none") << authData300 << QByteArray::fromHex("a0")
        << std::optional<QByteArray>(QByteArray::fromHex("a363666d74646e6f6e65"
                                                         "6761747453746d74a0"
                                                         "68617574684461746159012c") +
                                     authData300);
    // 80 is an empty CBOR array. The statement goes into the object as encoded bytes, so its type
    // is checked first, and anything but a map yields no object.
    QTest::newRow("a statement that is not a map")
        << QByteArray("packed") << authData37 << QByteArray::fromHex("80") << std::optional<QByteArray>();
    // The other two inputs are valid, so the empty format alone makes the result empty.
    QTest::newRow("no format") << QByteArray() << authData37 << packedStatement << std::optional<QByteArray>();
}

void TestPasskeyService::attestationObjectAssembly()
{
    QFETCH(QByteArray, format);
    QFETCH(QByteArray, authData);
    QFETCH(QByteArray, attStmt);
    QFETCH(std::optional<QByteArray>, expected);
    QCOMPARE(webauthn::attestationObject(format, authData, attStmt), expected);
}

void TestPasskeyService::cborByteString_data()
{
    QTest::addColumn<QByteArray>("encoded");
    QTest::addColumn<std::optional<QByteArray>>("bytes");
    const QByteArray authData37(37, '\x5a');
    // The header byte 43 holds both the type, byte string, and the length, 3. The content is
    // returned without its header.
    QTest::newRow("short") << QByteArray::fromHex("43010203")
                           << std::optional<QByteArray>(QByteArray::fromHex("010203"));
    QTest::newRow("one length byte") << QByteArray::fromHex("5825") + authData37
                                     << std::optional<QByteArray>(authData37);
    QTest::newRow("two length bytes") << QByteArray::fromHex("59012c") + QByteArray(300, 'x')
                                      << std::optional<QByteArray>(QByteArray(300, 'x'));
    // A valid byte string of length 0 gives an optional holding empty bytes. The last row, with no
    // input at all, gives no value.
    QTest::newRow("empty byte string") << QByteArray::fromHex("40") << std::optional<QByteArray>(QByteArray());
    // The header announces 37 bytes and 36 follow. The result is empty, not the shorter content.
    QTest::newRow("truncated") << QByteArray::fromHex("5825") + authData37.left(36) << std::optional<QByteArray>();
    // 43 covers three bytes, which leaves 04 unread. The input must be one item and nothing more,
    // so leftovers make it invalid.
    QTest::newRow("trailing bytes") << QByteArray::fromHex("4301020304") << std::optional<QByteArray>();
    // 63 announces three bytes just like 43 does, but of text. The length would fit, so the type
    // has to be checked as well.
    QTest::newRow("a text string") << QByteArray::fromHex("63616263") << std::optional<QByteArray>();
    // One chunk, 41 01, between the start byte 5f and the end byte ff. This is well-formed CBOR,
    // but the function takes definite lengths only.
    QTest::newRow("indefinite length") << QByteArray::fromHex("5f4101ff") << std::optional<QByteArray>();
    QTest::newRow("a missing length byte") << QByteArray::fromHex("58") << std::optional<QByteArray>();
    QTest::newRow("nothing") << QByteArray() << std::optional<QByteArray>();
}

void TestPasskeyService::cborByteString()
{
    QFETCH(QByteArray, encoded);
    QFETCH(std::optional<QByteArray>, bytes);
    QCOMPARE(webauthn::cborByteString(encoded), bytes);
}

// Runs the tests under a QCoreApplication, which gives awaited tasks an event loop without needing
// a display. The include below is required because a Q_OBJECT class defined in a .cpp file needs
// its moc output in the same translation unit.
QTEST_GUILESS_MAIN(TestPasskeyService)
#include "tst_passkeyservice.moc"
