// The passkey bodies and replies: what the service reads and what we accept.

#include "json.h"
#include "wiretypes.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimeZone>

namespace {

// JSON text written with single quotes, for readability.
QByteArray j(const char *text)
{
    return QByteArray(text).replace('\'', '"');
}

QJsonObject object(const char *text)
{
    return QJsonDocument::fromJson(j(text)).object();
}

template <class T>
QJsonObject verbatim(const T &value)
{
    return json::encode(value, json::KeyStrategy::Verbatim).toObject();
}

template <class T>
QJsonObject snake(const T &value)
{
    return json::encode(value, json::KeyStrategy::SnakeCase).toObject();
}

template <class T>
T decode(const char *text)
{
    return json::decodeBytes<T>(j(text));
}

PasskeyRegistrationCredential registration()
{
    PasskeyRegistrationCredential c;
    c.id = c.rawId = QStringLiteral("q83vEjRW-_8");
    c.response.clientDataJSON = QStringLiteral("eyJ0eXBlIjoid2ViYXV0aG4uY3JlYXRlIn0");
    c.response.attestationObject = QStringLiteral("o2NmbXRkbm9uZQ");
    return c;
}

PasskeyAssertionCredential assertion()
{
    PasskeyAssertionCredential c;
    c.id = c.rawId = QStringLiteral("q83vEjRW-_8");
    c.response.clientDataJSON = QStringLiteral("eyJ0eXBlIjoid2ViYXV0aG4uZ2V0In0");
    c.response.authenticatorData = QStringLiteral("SZYN5YgO");
    c.response.signature = QStringLiteral("MEUCIQ");
    return c;
}

}  // namespace

class TestPasskeyWire : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Bodies.
    void verifyBodies_data();
    void verifyBodies();
    void verifyBodiesCarryNoNullsOrSnakeCase();
    void optionsBodies_data();
    void optionsBodies();

    // Replies.
    void credentialListKeyForms();
    void credentialListFailures_data();
    void credentialListFailures();
    void creationOptions_data();
    void creationOptions();
    void requestOptions_data();
    void requestOptions();
};

void TestPasskeyWire::verifyBodies_data()
{
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<QJsonObject>("expected");

    PasskeyRegisterVerifyBody plain{.handle = QStringLiteral("h-1"), .credential = registration()};
    QTest::newRow("registration without nickname")
        << verbatim(plain)
        << object(
               "{'handle': 'h-1', 'credential': {'id': 'q83vEjRW-_8', 'rawId': 'q83vEjRW-_8', "
               "'type': 'public-key', 'clientExtensionResults': {}, "
               "'response': {'clientDataJSON': 'eyJ0eXBlIjoid2ViYXV0aG4uY3JlYXRlIn0', "
               "'attestationObject': 'o2NmbXRkbm9uZQ'}}}");

    PasskeyRegisterVerifyBody named = plain;
    named.nickname = QStringLiteral("Work key");
    named.transports = QStringList{QStringLiteral("usb")};
    QJsonObject namedExpected = verbatim(plain);
    namedExpected.insert(QStringLiteral("nickname"), QStringLiteral("Work key"));
    namedExpected.insert(QStringLiteral("transports"), QJsonArray{QStringLiteral("usb")});
    QTest::newRow("registration with nickname and transports") << verbatim(named) << namedExpected;

    PasskeyAuthVerifyBody signIn{.handle = QStringLiteral("h-2"), .credential = assertion()};
    QTest::newRow("assertion without user handle")
        << verbatim(signIn)
        << object(
               "{'handle': 'h-2', 'credential': {'id': 'q83vEjRW-_8', 'rawId': 'q83vEjRW-_8', "
               "'type': 'public-key', 'clientExtensionResults': {}, "
               "'response': {'clientDataJSON': 'eyJ0eXBlIjoid2ViYXV0aG4uZ2V0In0', "
               "'authenticatorData': 'SZYN5YgO', 'signature': 'MEUCIQ'}}}");

    PasskeyAuthVerifyBody withUser = signIn;
    withUser.credential.response.userHandle = QStringLiteral("dXNlci00Mg");
    QTest::newRow("assertion with user handle")
        << verbatim(withUser)
        << object(
               "{'handle': 'h-2', 'credential': {'id': 'q83vEjRW-_8', 'rawId': 'q83vEjRW-_8', "
               "'type': 'public-key', 'clientExtensionResults': {}, "
               "'response': {'clientDataJSON': 'eyJ0eXBlIjoid2ViYXV0aG4uZ2V0In0', "
               "'authenticatorData': 'SZYN5YgO', 'signature': 'MEUCIQ', 'userHandle': 'dXNlci00Mg'}}}");
}

// Compared as JSON: the WebAuthn key names, "public-key", {} for the extensions,
// optional keys only when set.
void TestPasskeyWire::verifyBodies()
{
    QFETCH(QJsonObject, body);
    QFETCH(QJsonObject, expected);
    QCOMPARE(body, expected);
}

void TestPasskeyWire::verifyBodiesCarryNoNullsOrSnakeCase()
{
    const QByteArray registrationText = json::toBytes(
        json::encode(PasskeyRegisterVerifyBody{.handle = QStringLiteral("h"), .credential = registration()},
                     json::KeyStrategy::Verbatim));
    const QByteArray assertionText = json::toBytes(json::encode(
        PasskeyAuthVerifyBody{.handle = QStringLiteral("h"), .credential = assertion()}, json::KeyStrategy::Verbatim));
    for (const QByteArray &text : {registrationText, assertionText}) {
        QVERIFY2(!text.contains("null"), text.constData());
        for (const char *snakeKey : {"raw_id", "client_data_json", "attestation_object", "authenticator_data",
                                     "user_handle", "client_extension_results"})
            QVERIFY2(!text.contains(snakeKey), text.constData());
        QVERIFY2(text.contains("\"clientExtensionResults\":{}"), text.constData());
    }
}

void TestPasskeyWire::optionsBodies_data()
{
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<QJsonObject>("expected");
    QTest::newRow("register options") << snake(PasskeyEmptyBody{}) << QJsonObject();
    QTest::newRow("sign-in options without e-mail") << snake(PasskeyAuthOptionsBody{}) << QJsonObject();
    QTest::newRow("sign-in options with e-mail")
        << snake(PasskeyAuthOptionsBody{.email = QStringLiteral("meera@iyer.law")})
        << QJsonObject{{QStringLiteral("email"), QStringLiteral("meera@iyer.law")}};
    QTest::newRow("an empty e-mail is sent as typed")
        << snake(PasskeyAuthOptionsBody{.email = QString()}) << QJsonObject{{QStringLiteral("email"), QString()}};
}

void TestPasskeyWire::optionsBodies()
{
    QFETCH(QJsonObject, body);
    QFETCH(QJsonObject, expected);
    QCOMPARE(body, expected);
}

void TestPasskeyWire::credentialListKeyForms()
{
    const auto camel = decode<PasskeyCredentialList>(
        "{'credentials': [{'credentialId': 'abc', 'nickname': 'Work key', 'transports': ['usb'], "
        "'aaguid': 'ee882879-721c-4913-9775-3dfcce97072a', "
        "'createdAt': '2026-01-05T10:00:00.123456', 'lastUsed': '2026-02-01T09:30:00Z'}, "
        "{'credentialId': 'def', 'nickname': null}]}");
    const auto snakeForm = decode<PasskeyCredentialList>(
        "{'credentials': [{'credential_id': 'abc', 'nickname': 'Work key', 'transports': ['usb'], "
        "'aaguid': 'ee882879-721c-4913-9775-3dfcce97072a', "
        "'created_at': '2026-01-05T10:00:00.123456', 'last_used': '2026-02-01T09:30:00Z'}, "
        "{'credential_id': 'def'}]}");

    for (const PasskeyCredentialList &list : {camel, snakeForm}) {
        QCOMPARE(list.credentials.size(), 2);
        const PasskeyCredentialInfo &first = list.credentials.at(0);
        QCOMPARE(first.id(), QStringLiteral("abc"));
        QCOMPARE(first.nickname, QStringLiteral("Work key"));
        QCOMPARE(first.transports, QStringList{QStringLiteral("usb")});
        QCOMPARE(first.aaguid, QStringLiteral("ee882879-721c-4913-9775-3dfcce97072a"));
        QCOMPARE(first.createdAt->toUTC(), QDateTime(QDate(2026, 1, 5), QTime(10, 0, 0, 123), QTimeZone::utc()));
        QCOMPARE(first.lastUsed->toUTC(), QDateTime(QDate(2026, 2, 1), QTime(9, 30), QTimeZone::utc()));
        const PasskeyCredentialInfo &second = list.credentials.at(1);
        QCOMPARE(second.credentialId, QStringLiteral("def"));
        QVERIFY(!second.nickname && !second.transports && !second.aaguid && !second.createdAt && !second.lastUsed);
    }
}

void TestPasskeyWire::credentialListFailures_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("an entry without its id") << j("{'credentials': [{'credentialId': 'a'}, {'nickname': 'x'}]}");
    QTest::newRow("a null id") << j("{'credentials': [{'credential_id': null}]}");
    QTest::newRow("a date no rule reads") << j("{'credentials': [{'credentialId': 'a', 'createdAt': '05/01/2026'}]}");
    QTest::newRow("no list") << j("{}");
    QTest::newRow("a number for the id") << j("{'credentials': [{'credentialId': 7}]}");
}

// One bad entry fails the whole reply.
void TestPasskeyWire::credentialListFailures()
{
    QFETCH(QByteArray, reply);
    QVERIFY_THROWS_EXCEPTION(json::DecodingError, json::decodeBytes<PasskeyCredentialList>(reply));
}

void TestPasskeyWire::creationOptions_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("decodes");
    QTest::addColumn<int>("excluded");  // -1: absent

    QTest::newRow("full") << j("{'handle': 'h', 'options': {'rp': {'id': 'corvanta.app', 'name': 'Corvanta'}, "
                               "'user': {'id': 'dXNlcg', 'name': 'meera@iyer.law', 'displayName': 'Meera'}, "
                               "'challenge': 'Y2hhbGxlbmdl', 'excludeCredentials': "
                               "[{'id': 'YQ', 'type': 'public-key', 'transports': ['usb', 'nfc']}, {'id': 'Yg'}]}}")
                          << true << 2;
    QTest::newRow("snake_case keys") << j("{'handle': 'h', 'options': {'rp': {'id': 'corvanta.app'}, "
                                          "'user': {'id': 'dXNlcg', 'name': 'm', 'display_name': 'M'}, "
                                          "'challenge': 'Y2g', 'exclude_credentials': [{'id': 'YQ'}]}}")
                                     << true << 1;
    QTest::newRow("no excluded list, no display name")
        << j("{'handle': 'h', 'options': {'rp': {'id': 'corvanta.app'}, 'user': {'id': 'dXNlcg', 'name': 'm'}, "
             "'challenge': 'Y2g'}}")
        << true << -1;
    QTest::newRow("user without a name") << j("{'handle': 'h', 'options': {'rp': {'id': 'corvanta.app'}, "
                                              "'user': {'id': 'dXNlcg'}, 'challenge': 'Y2g'}}")
                                         << false << -1;
    QTest::newRow("no handle") << j("{'options': {'rp': {'id': 'corvanta.app'}, 'user': {'id': 'dXNlcg', 'name': 'm'}, "
                                    "'challenge': 'Y2g'}}")
                               << false << -1;
    QTest::newRow("a challenge that is not text")
        << j("{'handle': 'h', 'options': {'rp': {'id': 'corvanta.app'}, 'user': {'id': 'dXNlcg', 'name': 'm'}, "
             "'challenge': [1, 2]}}")
        << false << -1;
}

void TestPasskeyWire::creationOptions()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, decodes);
    QFETCH(int, excluded);
    if (!decodes) {
        QVERIFY_THROWS_EXCEPTION(json::DecodingError, json::decodeBytes<PasskeyRegisterChallenge>(reply));
        return;
    }
    const auto challenge = json::decodeBytes<PasskeyRegisterChallenge>(reply);
    QCOMPARE(challenge.handle, QStringLiteral("h"));
    QCOMPARE(challenge.options.rp.id, QStringLiteral("corvanta.app"));
    QCOMPARE(challenge.options.user.id, QStringLiteral("dXNlcg"));
    QCOMPARE(challenge.options.excludeCredentials.has_value(), excluded >= 0);
    if (excluded >= 0)
        QCOMPARE(challenge.options.excludeCredentials->size(), excluded);
}

void TestPasskeyWire::requestOptions_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<PasskeyRequestOptions>("expected");

    QTest::newRow("only the challenge") << j("{'handle': 'h', 'options': {'challenge': 'Y2g'}}")
                                        << PasskeyRequestOptions{.challenge = QStringLiteral("Y2g")};
    PasskeyRequestOptions full{
        .challenge = QStringLiteral("Y2g"),
        .rpId = QStringLiteral("corvanta.app"),
        .allowCredentials =
            QList<PasskeyRequestOptions::Descriptor>{
                {.id = QStringLiteral("YQ"), .type = QStringLiteral("public-key"), .transports = QStringList{"usb"}}},
        .userVerification = QStringLiteral("preferred"),
    };
    QTest::newRow("every option")
        << j("{'handle': 'h', 'options': {'challenge': 'Y2g', 'rpId': 'corvanta.app', "
             "'allowCredentials': [{'id': 'YQ', 'type': 'public-key', 'transports': ['usb']}], "
             "'userVerification': 'preferred', 'timeout': 60000}}")
        << full;
    QTest::newRow("snake_case keys")
        << j("{'handle': 'h', 'options': {'challenge': 'Y2g', 'rp_id': 'corvanta.app', "
             "'allow_credentials': [{'id': 'YQ', 'type': 'public-key', 'transports': ['usb']}], "
             "'user_verification': 'preferred'}}")
        << full;
    QTest::newRow("nulls leave options absent")
        << j("{'handle': 'h', 'options': {'challenge': 'Y2g', 'rpId': null, 'allowCredentials': null}}")
        << PasskeyRequestOptions{.challenge = QStringLiteral("Y2g")};
}

void TestPasskeyWire::requestOptions()
{
    QFETCH(QByteArray, reply);
    QFETCH(PasskeyRequestOptions, expected);
    const auto challenge = json::decodeBytes<PasskeyAuthChallenge>(reply);
    QCOMPARE(challenge.handle, QStringLiteral("h"));
    QCOMPARE(challenge.options, expected);
}

QTEST_GUILESS_MAIN(TestPasskeyWire)
#include "tst_passkeywire.moc"
