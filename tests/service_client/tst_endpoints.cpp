// The whole endpoint catalogue against the stand-in's demo account, in-process:
// what reaches the service for each call, and that the demo's replies decode
// into the app's own records.
#include "awaittask.h"
#include "demoservice.h"
#include "endpoints.h"
#include "records.h"
#include "standinfixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using standin::Request;
using testing::await;
using testing::awaitError;

namespace {

// The session the calls run in, shared by the rows of the table.
struct Session {
    // Borrowed, not owned: initTestCase() points it at the fixture held in m_server, and it must
    // not be used after cleanupTestCase() resets that fixture.
    StandinFixture *server = nullptr;  // its tokens are the session's
    QTemporaryDir files;
    // Puts real bytes on disk so that an upload row can hand over a path. The name matters as much
    // as the content, because the expected multipart parts repeat it. Using the same name twice
    // replaces the earlier content. The path is returned whether or not the open succeeded.
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = files.filePath(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        // The QFile is closed when the function returns, so the bytes are flushed before the
        // caller starts reading the path.
        return path;
    }
    // Replaces the whole token set rather than merging into it, so later rows run entirely on the
    // newest sign-in. Rows 1 and 11 use it; row 2 changes just the access token.
    void adopt(const LoginResponse &reply)
    {
        server->tokens = AuthTokens{reply.accessToken, reply.refreshToken, reply.csrfToken};
    }
};
// The row lambdas capture nothing and run long after catalogue_data() has returned, so they reach
// the shared state through this pointer. It is valid from initTestCase() to cleanupTestCase().
Session *session = nullptr;

using Call = std::function<QCoro::Task<void>(APIClient &)>;

// A part as expected: {"name", "filename"?, "type"?, "data"}.
QJsonObject part(const char *name, const char *data, const char *fileName = nullptr, const char *type = nullptr)
{
    // Optional keys are left out rather than stored empty, because the result is compared for
    // equality with what partsOf() builds. part("session_id", "demo-session-a1") therefore has
    // exactly two keys, and a filename or type on the received part would make the row fail.
    QJsonObject p{{"name", name}, {"data", data}};
    if (fileName)
        p.insert("filename", fileName);
    if (type)
        p.insert("type", type);
    return p;
}

// "*" in the expected JSON matches any string.
bool matches(const QJsonValue &expected, const QJsonValue &actual)
{
    // The wildcard still demands a string: a number, null or missing value fails. Row 2 needs it
    // because the refresh token is made at run time. It also means that a literal "*" cannot be
    // demanded in a body.
    if (expected.isString() && expected.toString() == u"*")
        return actual.isString();
    if (expected.isObject()) {
        // toObject() gives an empty object for anything that is not one, so the isObject() test
        // below is needed: without it an expected {} would match a string or null.
        const QJsonObject e = expected.toObject();
        const QJsonObject a = actual.toObject();
        // Keys come back sorted, so the order in the body does not matter but the set must be
        // identical. An extra key fails too, which is how the rows prove that unset optional
        // fields stay out of the body.
        if (!actual.isObject() || e.keys() != a.keys())
            return false;
        for (auto it = e.begin(); it != e.end(); ++it)
            if (!matches(it.value(), a.value(it.key())))
                return false;
        return true;
    }
    if (expected.isArray()) {
        // Arrays are compared by position and length. As with objects, toArray() turns a non-array
        // into an empty array, hence the explicit type test.
        const QJsonArray e = expected.toArray();
        const QJsonArray a = actual.toArray();
        if (!actual.isArray() || e.size() != a.size())
            return false;
        for (qsizetype i = 0; i < e.size(); ++i)
            if (!matches(e.at(i), a.at(i)))
                return false;
        return true;
    }
    // Numbers, booleans, null and plain strings need plain equality, so an expected null is not
    // satisfied by an empty string, nor false by 0.
    return expected == actual;
}

// Renders the received parts in the shape part() produces, in the order they arrived. An empty
// file name or content type counts as absent, so the two sides have the same keys. Data is read as
// UTF-8, which is why the sample files contain plain text.
QJsonArray partsOf(const Request &request)
{
    QJsonArray out;
    for (const standin::FormPart &p : request.parts) {
        QJsonObject o{{"name", QString::fromUtf8(p.name)}, {"data", QString::fromUtf8(p.data)}};
        if (!p.fileName.isEmpty())
            o.insert("filename", p.fileName);
        if (!p.contentType.isEmpty())
            o.insert("type", QString::fromUtf8(p.contentType));
        out.append(o);
    }
    return out;
}

}  // namespace

// Lets a Call be stored in a test data column and fetched again. The macro has to stand at global
// scope, so it follows the unnamed namespace.
Q_DECLARE_METATYPE(Call)

class TestEndpoints : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once before the first test function and cleanupTestCase() once after the
    // last, so the server, the demo and the session live across the rows.
    void initTestCase();
    void cleanupTestCase();
    void catalogue_data();
    // Test functions run in the order declared here. identifiersAreOneSegment() comes second and
    // finds the session already ended by the logout row, so swapping the two changes what it
    // meets.
    void catalogue();
    void identifiersAreOneSegment_data();
    void identifiersAreOneSegment();

private:
    // Declared before m_demo, which holds a raw pointer to it, so that even plain member
    // destruction takes the demo down first.
    std::unique_ptr<StandinFixture> m_server;
    std::unique_ptr<DemoService> m_demo;
    Session m_session;
};

void TestEndpoints::initTestCase()
{
    session = &m_session;
    // If the temporary directory could not be made, this fails the set-up and Qt Test runs none of
    // the test functions. The two smart pointers are then still null, which the resets in
    // cleanupTestCase() accept.
    QVERIFY(m_session.files.isValid());
    // Starts with no tokens given; those the later rows use come from the login row through
    // adopt().
    m_server = std::make_unique<StandinFixture>(std::nullopt);
    m_session.server = m_server.get();
    // The macro is wrapped in QStringLiteral, so the build must define it as a quoted string
    // literal. The demo is given the fixture as a raw pointer and does not share in owning it.
    m_demo = std::make_unique<DemoService>(m_server.get(), QDir(QStringLiteral(CORVANTA_STANDIN_SCRIPTS)));
}

void TestEndpoints::cleanupTestCase()
{
    // The demo goes first because it was built on a pointer to the fixture.
    m_demo.reset();
    m_server.reset();
    session = nullptr;
}

// Rows run in the order written, which is not the order of their numbers, and they share one
// server, so many depend on earlier ones. Login supplies the tokens, 9 registers the passkey that
// 7 deletes, both 17 rows add files that 28 counts, and 3 signs out at the end. A row moved or run
// alone may lack its set-up, and a new row that adds or removes data can upset later counts.
void TestEndpoints::catalogue_data()
{
    // Holds a function instead of a started task, so nothing is sent while the table is being
    // built; catalogue() starts the call.
    QTest::addColumn<Call>("call");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");       // path and query as sent
    QTest::addColumn<QByteArray>("contentType");  // "" = none; "multipart" = a multipart body
    QTest::addColumn<QJsonValue>("body");         // JSON body, or the expected parts; undefined = none

    // Undefined means that no body is expected and is distinct from JSON null, which row 4 expects
    // for one field. It is paired with an empty content type, and in that case catalogue() checks
    // that the body is empty without looking at this value.
    const QJsonValue none(QJsonValue::Undefined);
    const QByteArray json = "application/json";

    // Has to be first: the rows after it send the bearer token it stores, and row 2 dereferences
    // the refresh token.
    QTest::newRow("1 login") << Call([](APIClient &api) -> QCoro::Task<void> {
        // Bodies are built before the co_await: GCC 12 destroys an aggregate temporary
        // inside a co_await expression twice.
        const LoginRequest body{.email = DemoService::kEmail, .password = DemoService::kPassword};
        const LoginResponse reply = co_await Endpoints::login(api, body);
        CO_VERIFY(!reply.accessToken.isEmpty());
        CO_COMPARE(reply.user.email, QString::fromLatin1(DemoService::kEmail));
        CO_COMPARE(reply.user.practiceAreas.value().size(), 4);
        // Done after the checks, so a reply that failed them does not become the session.
        session->adopt(reply);
    }) << QByteArray("POST") << QByteArray("/api/auth/login")
                             << json
                             << QJsonValue(
                                    QJsonObject{{"email", DemoService::kEmail}, {"password", DemoService::kPassword}});

    QTest::newRow("2 refresh") << Call([](APIClient &api) -> QCoro::Task<void> {
        // Both dereferences rely on an earlier adopt(); without the login row there is no token to
        // read.
        const RefreshRequest body{.refreshToken = *session->server->tokens->refreshToken};
        const RefreshResponse reply = co_await Endpoints::refresh(api, body);
        // The access token alone is replaced, so the refresh and CSRF tokens from login stay in
        // use until row 11 adopts a new set.
        session->server->tokens->accessToken = reply.accessToken;
    }) << QByteArray("POST") << QByteArray("/api/auth/refresh")
                               << json << QJsonValue(QJsonObject{{"refresh_token", "*"}});

    QTest::newRow("4 update profile") << Call([](APIClient &api) -> QCoro::Task<void> {
        // Shows the three states of a patch field. A value is sent as it is, an explicitly
        // assigned empty optional is sent as null, and a field never assigned stays out of the
        // body.
        ProfileUpdatePatch patch;
        patch.city = std::optional<QString>(QStringLiteral("Mysuru"));
        // Assigning an empty optional is not the same as leaving the field alone: this line is
        // what puts "phone": null into the body, and the reply must then come back without a
        // phone.
        patch.phone = std::optional<QString>();
        patch.yearsOfPractice = std::optional<qint64>(11);
        const ProfileUpdateResponse reply = co_await Endpoints::updateProfile(api, patch);
        CO_COMPARE(reply.user.city, std::optional<QString>(QStringLiteral("Mysuru")));
        CO_VERIFY(!reply.user.phone);
    }) << QByteArray("PATCH") << QByteArray("/api/auth/profile")
                                      << json
                                      << QJsonValue(QJsonObject{{"city", "Mysuru"},
                                                                {"phone", QJsonValue::Null},
                                                                {"years_of_practice", 11}});

    // The row passes just a path, so the file name and the image/png type in the expected part
    // have to be supplied by the client code.
    QTest::newRow("5 profile picture") << Call([](APIClient &api) -> QCoro::Task<void> {
        const ProfilePictureResponse reply =
            co_await Endpoints::uploadProfilePicture(api, session->file("avatar.png", "PNGDATA"));
        CO_VERIFY(reply.profilePictureUrl.value().contains(QStringLiteral("/media/")));
    }) << QByteArray("POST") << QByteArray("/api/auth/profile/picture")
                                       << QByteArray("multipart")
                                       << QJsonValue(QJsonArray{part("file", "PNGDATA", "avatar.png", "image/png")});

    QTest::newRow("6 list passkeys") << Call([](APIClient &api) -> QCoro::Task<void> {
        // The count of one holds because this runs before row 9 registers another passkey.
        const PasskeyCredentialList list = co_await Endpoints::listPasskeys(api);
        CO_COMPARE(list.credentials.size(), 1);
        CO_COMPARE(list.credentials.first().nickname, std::optional<QString>(QStringLiteral("MacBook Pro Touch ID")));
        CO_VERIFY(list.credentials.first().lastUsed.has_value());
    }) << QByteArray("GET") << QByteArray("/api/auth/webauthn/credentials")
                                     << QByteArray() << none;

    QTest::newRow("8 passkey register options") << Call([](APIClient &api) -> QCoro::Task<void> {
        // No argument is passed, yet the expected body is an empty JSON object with a JSON content
        // type, not an empty request.
        const PasskeyRegisterChallenge challenge = co_await Endpoints::passkeyRegisterOptions(api);
        CO_VERIFY(!challenge.handle.isEmpty());
        CO_COMPARE(challenge.options.user.name, QString::fromLatin1(DemoService::kEmail));
        CO_COMPARE(challenge.options.excludeCredentials.value().size(), 1);
    }) << QByteArray("POST") << QByteArray("/api/auth/webauthn/register/options")
                                                << json << QJsonValue(QJsonObject());

    QTest::newRow("9 passkey register verify")
        << Call([](APIClient &api) -> QCoro::Task<void> {
               // The row sets neither the credential type nor the extension results, so the
               // "public-key" and empty object expected below must come from the record's own
               // defaults.
               PasskeyRegisterVerifyBody body;
               body.handle = QStringLiteral("reg-1");
               body.credential.id = body.credential.rawId = QStringLiteral("bmV3LWNyZWQ");
               // Filled by position: client data first, attestation second. Both are strings, so a
               // swap would compile and would show up only in the comparison of the body.
               body.credential.response = {QStringLiteral("Y2xpZW50"), QStringLiteral("YXR0ZXN0")};
               body.nickname = QStringLiteral("Office YubiKey");
               const PasskeyRegisterVerifyResponse reply = co_await Endpoints::passkeyRegisterVerify(api, body);
               CO_COMPARE(reply.message, std::optional<QString>(QStringLiteral("Passkey registered")));
           })
        << QByteArray("POST") << QByteArray("/api/auth/webauthn/register/verify") << json
        << QJsonValue(
               QJsonObject{{"handle", "reg-1"},
                           {"nickname", "Office YubiKey"},
                           {"credential", QJsonObject{{"id", "bmV3LWNyZWQ"},
                                                      {"rawId", "bmV3LWNyZWQ"},
                                                      {"type", "public-key"},
                                                      {"response", QJsonObject{{"clientDataJSON", "Y2xpZW50"},
                                                                               {"attestationObject", "YXR0ZXN0"}}},
                                                      {"clientExtensionResults", QJsonObject()}}}});

    // Placed after row 9 because it deletes the credential id sent there. It also runs before row
    // 10, which expects a single allowed credential.
    QTest::newRow("7 delete passkey") << Call([](APIClient &api) -> QCoro::Task<void> {
        co_await Endpoints::deletePasskey(api, QStringLiteral("bmV3LWNyZWQ"));
    }) << QByteArray("DELETE") << QByteArray("/api/auth/webauthn/credentials/bmV3LWNyZWQ")
                                      << QByteArray() << none;

    // This and the next row are sign-in calls, so catalogue() does not ask for an authorization
    // header on them even though a session exists by now.
    QTest::newRow("10 passkey sign-in options") << Call([](APIClient &api) -> QCoro::Task<void> {
        const PasskeyAuthOptionsBody body{.email = QString::fromLatin1(DemoService::kEmail)};
        const PasskeyAuthChallenge challenge = co_await Endpoints::passkeyAuthenticateOptions(api, body);
        CO_COMPARE(challenge.options.rpId, std::optional<QString>(QStringLiteral("corvanta.app")));
        CO_COMPARE(challenge.options.allowCredentials.value().size(), 1);
    }) << QByteArray("POST") << QByteArray("/api/auth/webauthn/authenticate/options")
                                                << json << QJsonValue(QJsonObject{{"email", DemoService::kEmail}});

    QTest::newRow("11 passkey sign-in verify")
        << Call([](APIClient &api) -> QCoro::Task<void> {
               PasskeyAuthVerifyBody body;
               body.handle = QStringLiteral("auth-1");
               body.credential.id = body.credential.rawId = QStringLiteral("ZGVgmr0okfFzIK29eYDkRCC");
               // The fourth value is deliberately empty. The expected response object has three
               // keys, so the field must be dropped from the JSON, not sent as null.
               body.credential.response = {QStringLiteral("Y2xpZW50"), QStringLiteral("YXV0aA"), QStringLiteral("c2ln"),
                                           std::nullopt};
               // Replaces the login row's tokens; the rows from here on run as the passkey
               // session.
               session->adopt(co_await Endpoints::passkeyAuthenticateVerify(api, body));
           })
        << QByteArray("POST") << QByteArray("/api/auth/webauthn/authenticate/verify") << json
        << QJsonValue(QJsonObject{{"handle", "auth-1"},
                                  {"credential", QJsonObject{{"id", "ZGVgmr0okfFzIK29eYDkRCC"},
                                                             {"rawId", "ZGVgmr0okfFzIK29eYDkRCC"},
                                                             {"type", "public-key"},
                                                             {"response", QJsonObject{{"clientDataJSON", "Y2xpZW50"},
                                                                                      {"authenticatorData", "YXV0aA"},
                                                                                      {"signature", "c2ln"}}},
                                                             {"clientExtensionResults", QJsonObject()}}}});

    QTest::newRow("12 research") << Call([](APIClient &api) -> QCoro::Task<void> {
        // Sets nothing but the message. The expected agent type and verifier flag therefore test
        // the request's defaults, and the absence of session_id shows that a new conversation
        // sends no such key.
        const ResearchRequest body{.message =
                                       QStringLiteral("Is a Section 65B certificate mandatory for WhatsApp chats?")};
        const ResearchAck ack = co_await Endpoints::research(api, body);
        CO_VERIFY(ack.sessionId.has_value());
        CO_VERIFY(ack.turnId.has_value());
    }) << QByteArray("POST") << QByteArray("/api/research")
                                 << json
                                 << QJsonValue(QJsonObject{
                                        {"message", "Is a Section 65B certificate mandatory for WhatsApp chats?"},
                                        {"agent_type", "varo"},
                                        {"verifier_enabled", false}});

    QTest::newRow("13 clarifying answers")
        << Call([](APIClient &api) -> QCoro::Task<void> {
               // The counterpart of the previous row: with a session id and the flag set, both
               // must reach the body, and the reply must name the same conversation instead of a
               // new one.
               const ResearchRequest body{
                   .message = QStringLiteral("User answers to clarifying questions:\nCourt: Bombay High Court"),
                   .sessionId = QStringLiteral("demo-session-a1"),
                   .verifierEnabled = true};
               const ResearchAck ack = co_await Endpoints::research(api, body);
               CO_COMPARE(ack.sessionId, std::optional<QString>(QStringLiteral("demo-session-a1")));
           })
        << QByteArray("POST") << QByteArray("/api/research") << json
        << QJsonValue(QJsonObject{{"message", "User answers to clarifying questions:\nCourt: Bombay High Court"},
                                  {"session_id", "demo-session-a1"},
                                  {"agent_type", "varo"},
                                  {"verifier_enabled", true}});

    QTest::newRow("14 history") << Call([](APIClient &api) -> QCoro::Task<void> {
        // Messages are kept as raw JSON objects, so the role is read by key below. The agent_type
        // in the expected query is not passed by the row; the endpoint adds it.
        const auto history = co_await Endpoints::conversationHistory<HistoryResponseOf<QJsonObject>>(
            api, QStringLiteral("demo-session-a1"));
        // Comes before first(), which needs a list that is not empty.
        CO_VERIFY(history.messages.size() >= 2);
        CO_COMPARE(history.messages.first().value("role").toString(), QStringLiteral("user"));
    }) << QByteArray("GET") << QByteArray("/api/conversations/session/demo-session-a1?agent_type=varo")
                                << QByteArray() << none;

    QTest::newRow("15 delete conversation") << Call([](APIClient &api) -> QCoro::Task<void> {
        // Deletes a conversation that no other row mentions. Later rows still use demo-session-a1
        // and demo-session-u1, so neither should be picked here.
        co_await Endpoints::deleteConversation(api, QStringLiteral("demo-session-u3"));
    }) << QByteArray("DELETE") << QByteArray("/api/conversations/session/demo-session-u3")
                                            << QByteArray() << none;

    QTest::newRow("16 feedback") << Call([](APIClient &api) -> QCoro::Task<void> {
        const FeedbackRequest body{.sessionId = QStringLiteral("demo-session-a1"),
                                   .turnId = QStringLiteral("demo-session-a1-t1"),
                                   .rating = QStringLiteral("up")};
        co_await Endpoints::sendFeedback(api, body);
    }) << QByteArray("POST") << QByteArray("/api/feedback")
                                 << json
                                 << QJsonValue(QJsonObject{{"session_id", "demo-session-a1"},
                                                           {"turn_id", "demo-session-a1-t1"},
                                                           {"rating", "up"}});

    QTest::newRow("17 stage into a conversation")
        << Call([](APIClient &api) -> QCoro::Task<void> {
               // The upper-case extension is intended: the type must still come out as
               // application/pdf while the name keeps its spelling.
               const auto staged = co_await Endpoints::stageDocument<StageResponse>(
                   api, session->file("Vakalatnama.PDF", "%PDF-1.4 sample"), QStringLiteral("demo-session-a1"));
               CO_COMPARE(staged.sessionID, QStringLiteral("demo-session-a1"));
               CO_COMPARE(staged.originalFilename, QStringLiteral("Vakalatnama.PDF"));
               // "%PDF-1.4" is 8 bytes, the space 1 and "sample" 6, which makes 15; change the
               // sample text and this number changes with it.
               CO_COMPARE(staged.fileSizeBytes, std::optional<qint64>(15));
           })
        << QByteArray("POST") << QByteArray("/api/documents/stage") << QByteArray("multipart")
        << QJsonValue(QJsonArray{part("session_id", "demo-session-a1"),
                                 part("file", "%PDF-1.4 sample", "Vakalatnama.PDF", "application/pdf")});

    QTest::newRow("17 stage for a new chat")
        << Call([](APIClient &api) -> QCoro::Task<void> {
               // Without a conversation the session_id part is left out altogether, not sent
               // empty, and the reply has to supply the id of the session that was made.
               const auto staged = co_await Endpoints::stageDocument<StageResponse>(
                   api, session->file("notes.txt", "Hearing on 14 March"), std::nullopt);
               CO_VERIFY(!staged.sessionID.isEmpty());
               CO_COMPARE(staged.contentType, std::optional<QString>(QStringLiteral("text/plain")));
           })
        << QByteArray("POST") << QByteArray("/api/documents/stage") << QByteArray("multipart")
        << QJsonValue(QJsonArray{part("file", "Hearing on 14 March", "notes.txt", "text/plain")});

    QTest::newRow("18 board") << Call([](APIClient &api) -> QCoro::Task<void> {
        const BoardResponse board = co_await Endpoints::mattersBoard(api);
        // Four is the demo's starting number. Row 21 expects it as well, so both must stay ahead
        // of row 22, which creates a matter.
        CO_COMPARE(board.matters.size(), 4);
        CO_VERIFY(!board.unassigned.sessions.isEmpty());
        CO_VERIFY(board.matters.first().sessions.first().lastMessageAt.has_value());
    }) << QByteArray("GET") << QByteArray("/api/matters/board?agent_type=varo&unassigned_limit=200")
                              << QByteArray() << none;

    QTest::newRow("19 announcements") << Call([](APIClient &api) -> QCoro::Task<void> {
        const auto reply = co_await Endpoints::activeAnnouncements<AnnouncementsResponseOf<Announcement>>(api);
        CO_COMPARE(reply.active.value().size(), 1);
        CO_COMPARE(reply.active->first().severity, QStringLiteral("info"));
    }) << QByteArray("GET") << QByteArray("/api/announcements/active")
                                      << QByteArray() << none;

    QTest::newRow("20 dismiss announcement") << Call([](APIClient &api) -> QCoro::Task<void> {
        // Follows row 19, which expects one active announcement. There is nothing to send, but the
        // POST still carries an empty JSON object.
        co_await Endpoints::dismissAnnouncement(api, QStringLiteral("ann-bnss-citations"));
    }) << QByteArray("POST") << QByteArray("/api/announcements/ann-bnss-citations/dismiss")
                                             << json << QJsonValue(QJsonObject());

    QTest::newRow("21 matters") << Call([](APIClient &api) -> QCoro::Task<void> {
        const auto reply = co_await Endpoints::listMatters<MattersListResponseOf<Matter>>(api);
        CO_COMPARE(reply.matters.size(), 4);
        CO_COMPARE(reply.matters.first().caseNumber, std::optional<QString>(QStringLiteral("ABA 1423/2024")));
    }) << QByteArray("GET") << QByteArray("/api/matters")
                                << QByteArray() << none;

    QTest::newRow("22 create matter") << Call([](APIClient &api) -> QCoro::Task<void> {
        // Two fields are set and two keys are expected, so other optional fields must be omitted.
        // The "active" status checked below is not in the request; it comes from the reply.
        const MatterCreateRequest body{.title = QStringLiteral("Iyer v. Iyer: maintenance"),
                                       .practiceArea = QStringLiteral("Family")};
        const auto reply = co_await Endpoints::createMatter<MatterCreateResponseOf<Matter>>(api, body);
        CO_COMPARE(reply.matter.title, QStringLiteral("Iyer v. Iyer: maintenance"));
        CO_COMPARE(reply.matter.status, QStringLiteral("active"));
    }) << QByteArray("POST") << QByteArray("/api/matters")
                                      << json
                                      << QJsonValue(QJsonObject{{"title", "Iyer v. Iyer: maintenance"},
                                                                {"practice_area", "Family"}});

    QTest::newRow("23 rename matter") << Call([](APIClient &api) -> QCoro::Task<void> {
        // m-103 is renamed here, takes in m-104 in row 25 and is deleted in row 24, so these three
        // keep this order.
        const MatterRenamePatch body{.title = QStringLiteral("Kapoor partition")};
        co_await Endpoints::renameMatter(api, QStringLiteral("m-103"), body);
    }) << QByteArray("PUT") << QByteArray("/api/matters/m-103")
                                      << json << QJsonValue(QJsonObject{{"title", "Kapoor partition"}});

    QTest::newRow("26 assign to matter") << Call([](APIClient &api) -> QCoro::Task<void> {
        // Assigns the session that row 27 takes out again, so the two belong together in this
        // order.
        MatterAssignRequest body;
        body.sessionIds = QStringList{QStringLiteral("demo-session-u1")};
        co_await Endpoints::assignToMatter(api, QStringLiteral("m-101"), body);
    }) << QByteArray("POST") << QByteArray("/api/matters/m-101/sessions")
                                         << json
                                         << QJsonValue(QJsonObject{
                                                {"session_ids", QJsonArray{QStringLiteral("demo-session-u1")}}});

    QTest::newRow("27 unassign from matter") << Call([](APIClient &api) -> QCoro::Task<void> {
        co_await Endpoints::unassignFromMatter(api, QStringLiteral("m-101"), QStringLiteral("demo-session-u1"));
    }) << QByteArray("DELETE") << QByteArray("/api/matters/m-101/sessions/demo-session-u1")
                                             << QByteArray() << none;

    QTest::newRow("25 merge matters") << Call([](APIClient &api) -> QCoro::Task<void> {
        // The path names the matter that receives the merge and the body the one merged into it.
        // Swapping the two ids would be a valid request with the opposite effect.
        const MatterMergeRequest body{.sourceMatterId = QStringLiteral("m-104")};
        co_await Endpoints::mergeMatter(api, QStringLiteral("m-103"), body);
    }) << QByteArray("POST") << QByteArray("/api/matters/m-103/merge")
                                      << json << QJsonValue(QJsonObject{{"source_matter_id", "m-104"}});

    QTest::newRow("24 delete matter") << Call([](APIClient &api) -> QCoro::Task<void> {
        co_await Endpoints::deleteMatter(api, QStringLiteral("m-103"));
    }) << QByteArray("DELETE") << QByteArray("/api/matters/m-103")
                                      << QByteArray() << none;

    QTest::newRow("28 vault") << Call([](APIClient &api) -> QCoro::Task<void> {
        const auto reply = co_await Endpoints::vaultFiles<VaultListResponseOf<QJsonObject>>(api);
        // The demo's nine, after the two documents staged in the chat above.
        CO_COMPARE(reply.rows.size(), 11);
        // Rows 0 and 1 are the staged documents, so index 2 is the first of the demo's own files.
        // Another upload placed earlier in the table shifts both this index and the count.
        CO_COMPARE(reply.rows.first().value("source").toString(), QStringLiteral("upload"));
        CO_COMPARE(reply.rows.at(2).value("original_filename").toString(),
                   QStringLiteral("Bail Application - Sharma.pdf"));
    }) << QByteArray("GET") << QByteArray("/api/vault/files")
                              << QByteArray() << none;

    QTest::newRow("29 delete vault file") << Call([](APIClient &api) -> QCoro::Task<void> {
        // Has to follow the count in row 28, and removes a different file from the one row 30
        // downloads.
        co_await Endpoints::deleteVaultFile(api, QStringLiteral("v-206"));
    }) << QByteArray("DELETE") << QByteArray("/api/vault/files/v-206")
                                          << QByteArray() << none;

    QTest::newRow("30 vault file content") << Call([](APIClient &api) -> QCoro::Task<void> {
        // The reply is handed over as bytes and headers, not decoded from JSON; catalogue()
        // accordingly expects no accept header for this target.
        const APIClient::RawReply reply = co_await Endpoints::vaultFileContent(api, QStringLiteral("v-201"));
        CO_VERIFY(reply.body.startsWith("%PDF-"));
        CO_COMPARE(reply.header("content-type"), QByteArray("application/pdf"));
    }) << QByteArray("GET") << QByteArray("/api/vault/files/v-201/content")
                                           << QByteArray() << none;

    QTest::newRow("31 usage") << Call([](APIClient &api) -> QCoro::Task<void> {
        const UsageResponse usage = co_await Endpoints::usage(api);
        CO_COMPARE(usage.subscription.value().planName, std::optional<QString>(QStringLiteral("Professional")));
        // The record keeps the date as text, so this checks that the app's own parser can read the
        // form the service sends.
        CO_VERIFY(parseCalendarDate(usage.periodStart.value()).has_value());
    }) << QByteArray("GET") << QByteArray("/api/account/usage")
                              << QByteArray() << none;

    QTest::newRow("32 invoices") << Call([](APIClient &api) -> QCoro::Task<void> {
        const QList<InvoiceRow> rows = co_await Endpoints::invoices(api);
        CO_COMPARE(rows.size(), 5);
        CO_COMPARE(rows.first().amountInr, 2360);
        // Makes sure that a negative amount survives decoding with its sign.
        CO_VERIFY(std::any_of(rows.begin(), rows.end(), [](const InvoiceRow &r) { return r.amountInr < 0; }));
    }) << QByteArray("GET") << QByteArray("/api/account/invoices?limit=50")
                                 << QByteArray() << none;

    QTest::newRow("33 billing details") << Call([](APIClient &api) -> QCoro::Task<void> {
        const BillingDetailsResponse details = co_await Endpoints::billingDetails(api);
        CO_COMPARE(details.billingState, std::optional<QString>(QStringLiteral("Karnataka")));
    }) << QByteArray("GET") << QByteArray("/api/account/billing-details")
                                        << QByteArray() << none;

    QTest::newRow("34 save billing details") << Call([](APIClient &api) -> QCoro::Task<void> {
        // One field is set, so the body must hold exactly one key; any other key would show that
        // untouched details are being sent along.
        const BillingDetailsPatch patch{.firmOrChambers = QStringLiteral("Rao Law Chambers")};
        const BillingDetailsResponse details = co_await Endpoints::saveBillingDetails(api, patch);
        CO_COMPARE(details.firmOrChambers, std::optional<QString>(QStringLiteral("Rao Law Chambers")));
    }) << QByteArray("PATCH") << QByteArray("/api/account/billing-details")
                                             << json
                                             << QJsonValue(QJsonObject{{"firm_or_chambers", "Rao Law Chambers"}});

    QTest::newRow("35 referrals") << Call([](APIClient &api) -> QCoro::Task<void> {
        const auto summary = co_await Endpoints::referralSummary<ReferrerSummary>(api);
        CO_COMPARE(summary.required, 10);
        CO_VERIFY(!summary.unlockedAt);
    }) << QByteArray("GET") << QByteArray("/api/referrals/me")
                                  << QByteArray() << none;

    QTest::newRow("36 redeem code") << Call([](APIClient &api) -> QCoro::Task<void> {
        const RedeemBody body{.code = QStringLiteral("VARO-3HT9PL")};
        const RedeemResp reply = co_await Endpoints::redeemReferralCode(api, body);
        CO_COMPARE(reply.status, std::optional<QString>(QStringLiteral("redeemed")));
    }) << QByteArray("POST") << QByteArray("/api/referrals/redeem-code")
                                    << json << QJsonValue(QJsonObject{{"code", "VARO-3HT9PL"}});

    QTest::newRow("37 transcribe") << Call([](APIClient &api) -> QCoro::Task<void> {
        // The part is called "audio" here, unlike the "file" used by the picture and document
        // uploads.
        const TranscribeResponse reply =
            co_await Endpoints::transcribe(api, session->file("dictation.wav", "RIFFWAVE"));
        CO_VERIFY(reply.formattedPrompt.value().contains(QStringLiteral("Section 482")));
    }) << QByteArray("POST") << QByteArray("/api/voice/transcribe")
                                   << QByteArray("multipart")
                                   << QJsonValue(QJsonArray{part("audio", "RIFFWAVE", "dictation.wav", "audio/wav")});

    QTest::newRow("read aloud") << Call([](APIClient &api) -> QCoro::Task<void> {
        const SpeakRequest body{.text = QStringLiteral("Anticipatory bail."), .turnId = QStringLiteral("t1")};
        // Another raw reply: the sound is the body, and the text that was spoken comes back in a
        // header.
        const APIClient::RawReply reply = co_await Endpoints::speak(api, body);
        CO_VERIFY(reply.body.startsWith("RIFF"));
        CO_COMPARE(reply.header("X-Spoken-Text"), QByteArray("Anticipatory bail."));
    }) << QByteArray("POST") << QByteArray("/api/voice/speak")
                                << json << QJsonValue(QJsonObject{{"text", "Anticipatory bail."}, {"turn_id", "t1"}});

    QTest::newRow("38 skills") << Call([](APIClient &api) -> QCoro::Task<void> {
        const auto catalogue = co_await Endpoints::skillsCatalog<QList<SkillCategory>>(api);
        CO_COMPARE(catalogue.size(), 5);
        CO_COMPARE(catalogue.first().skills.first().title, QStringLiteral("Report an Issue"));
        // The first category's skill has no template and the second category's has one, so the
        // optional field is decoded both when absent and when present.
        CO_VERIFY(!catalogue.first().skills.first().promptTemplate.has_value());
        CO_VERIFY(catalogue.at(1).skills.first().promptTemplate.has_value());
    }) << QByteArray("GET") << QByteArray("/api/skills-catalog")
                               << QByteArray() << none;

    QTest::newRow("39 issue report")
        << Call([](APIClient &api) -> QCoro::Task<void> {
               UserIssueBody body;
               // The blanks at both ends are there on purpose: the expected body repeats them, so
               // the text must go out untrimmed.
               body.description = QStringLiteral(" The citation for Sibbia is wrong ");
               body.sessionId = QStringLiteral("demo-session-a1");
               // Zero is a real value here and below in lastDocId. Both must appear in the body as
               // 0, so an encoder that treats zero as unset would fail this row.
               body.documentId = 0;
               body.agentType = QStringLiteral("varo");
               body.pagePath = QStringLiteral("chat");
               body.context.app.release = QStringLiteral("0.1.0");
               // Filled by position as version, locale and time zone, all strings, so the order
               // matters. The severity and the environment in the expected body are not set here
               // and come from defaults.
               body.context.os = {QStringLiteral("Debian GNU/Linux 12"), QStringLiteral("en_IN"),
                                  QStringLiteral("Asia/Kolkata")};
               body.context.viewport = {1440, 900, 2};
               body.context.active.sessionId = body.sessionId;
               body.context.active.lastDocId = 0;
               const UserIssueResult result = co_await Endpoints::submitUserIssue(api, body);
               CO_COMPARE(result.status, QStringLiteral("received"));
           })
        << QByteArray("POST") << QByteArray("/api/user-issues") << json
        << QJsonValue(QJsonObject{
               {"description", " The citation for Sibbia is wrong "},
               {"severity", "normal"},
               {"session_id", "demo-session-a1"},
               {"document_id", 0},
               {"agent_type", "varo"},
               {"page_path", "chat"},
               {"context",
                QJsonObject{{"app", QJsonObject{{"release", "0.1.0"}, {"env", "production"}}},
                            {"os", QJsonObject{{"version", "Debian GNU/Linux 12"},
                                               {"locale", "en_IN"},
                                               {"timezone", "Asia/Kolkata"}}},
                            {"viewport", QJsonObject{{"w", 1440}, {"h", 900}, {"dpr", 2}}},
                            {"active", QJsonObject{{"session_id", "demo-session-a1"}, {"last_doc_id", 0}}}}}});

    // Last because it ends the session the other rows use. The request itself must still carry the
    // bearer token, since catalogue() does not exempt this target.
    QTest::newRow("3 logout") << Call([](APIClient &api) -> QCoro::Task<void> { co_await Endpoints::logout(api); })
                              << QByteArray("POST") << QByteArray("/api/auth/logout") << json
                              << QJsonValue(QJsonObject());
}

// Runs one row in two stages: the call checks its own decoded reply, then the request recorded by
// the server is compared with the row's columns. The second stage is skipped if the first fails.
void TestEndpoints::catalogue()
{
    QFETCH(Call, call);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, contentType);
    QFETCH(QJsonValue, body);

    // The server is shared, so earlier requests have to be dropped for the count of one below to
    // refer to this row.
    m_server->clearRequests();
    try {
        await(call(m_server->api));
    } catch (const testing::Failed &) {
        // Returns without adding a failure of its own, whereas any other standard exception is
        // turned into one that shows its text.
        return;
    } catch (const std::exception &e) {
        QFAIL(e.what());
    }

    // Exactly one request, so a silent retry or an extra refresh behind the call would fail the
    // row even if the reply was right.
    QCOMPARE(m_server->requests().size(), 1);
    const Request &sent = m_server->requests().first();
    QCOMPARE(sent.method, method);
    // Compares the target as it was sent, before any decoding, so escaping and the order of query
    // items count as well.
    QCOMPARE(sent.rawTarget, target);
    // True for rows 30 and "read aloud", whose replies are raw bytes. They must send no accept
    // header, and the remaining rows must send one.
    const bool raw = target.endsWith("/content") || target == "/api/voice/speak";
    QCOMPARE(sent.hasHeader("accept"), !raw);
    // Exempts login and both passkey sign-in calls. The prefix does not cover /api/auth/logout,
    // and refresh is not exempt either, so both must carry the token.
    if (!target.startsWith("/api/auth/login") && !target.startsWith("/api/auth/webauthn/authenticate"))
        QVERIFY(sent.header("authorization").startsWith("Bearer demo-access-"));

    if (contentType == "multipart") {
        // The boundary differs from request to request, so the check stops at its fixed beginning.
        QVERIFY(sent.header("content-type").startsWith("multipart/form-data; boundary=Boundary-"));
        // Plain equality, not matches(): the "*" wildcard has no effect in multipart rows. The
        // array is wrapped so that both sides have the type of the column.
        QCOMPARE(QJsonValue(partsOf(sent)), body);
    } else if (contentType.isEmpty()) {
        // For GET and DELETE rows even a content type with an empty body would be wrong.
        QVERIFY(!sent.hasHeader("content-type"));
        QVERIFY(sent.body.isEmpty());
    } else {
        // An exact match, so an added charset parameter would fail.
        QCOMPARE(sent.header("content-type"), contentType);
        // Here json is a namespace; in catalogue_data() a local byte array of the same name hides
        // it.
        const QJsonValue received = json::parse(sent.body);
        // On a mismatch the received body is printed, since matches() itself does not say which
        // key differed.
        QVERIFY2(matches(body, received), sent.body.constData());
    }
}

// Uses ids with characters that mean something in a URL. Each must either stay within one path
// segment through escaping or be refused with nothing sent.
void TestEndpoints::identifiersAreOneSegment_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QByteArray>("target");  // empty: refused before sending
    QTest::newRow("slash") << "m-101/sessions" << QByteArray("/api/matters/m-101%2Fsessions");
    // The dots remain but the slashes become %2F, so the whole id is still one segment and does
    // not climb to another path.
    QTest::newRow("traversal") << "../auth/logout" << QByteArray("/api/matters/..%2Fauth%2Flogout");
    QTest::newRow("query") << "m-101?force=1" << QByteArray("/api/matters/m-101%3Fforce%3D1");
    // A segment of only dots has nothing to escape and would be resolved as a path step, so it has
    // to be refused. The same goes for "." below, and an empty id would leave no segment at all.
    QTest::newRow("dot dot") << ".." << QByteArray();
    QTest::newRow("dot") << "." << QByteArray();
    QTest::newRow("empty") << "" << QByteArray();
}

void TestEndpoints::identifiersAreOneSegment()
{
    QFETCH(QString, id);
    QFETCH(QByteArray, target);
    m_server->clearRequests();
    // An error is expected in both cases: a refusal by the client, or an error status from the
    // server for an id it does not serve.
    const auto error = awaitError<APIError>(Endpoints::deleteMatter(m_server->api, id));
    QVERIFY(error);
    if (target.isEmpty()) {
        // The kind tells a refusal before sending from an error the server returned; the empty
        // request list confirms it.
        QCOMPARE(error->kind(), APIError::Kind::InvalidURL);
        QCOMPARE(m_server->requests().size(), 0);
        // Every call with an id refuses it the same way.
        QVERIFY(awaitError<APIError>(Endpoints::vaultFileContent(m_server->api, id)));
        // The first id is a good one, so the refusal can come only from the second.
        QVERIFY(awaitError<APIError>(Endpoints::unassignFromMatter(m_server->api, QStringLiteral("m-101"), id)));
        QVERIFY(awaitError<APIError>(Endpoints::dismissAnnouncement(m_server->api, id)));
        QVERIFY(awaitError<APIError>(Endpoints::deletePasskey(m_server->api, id)));
        // The reply type cannot be deduced and has to be named; an empty record will do, as no
        // reply is decoded.
        QVERIFY(awaitError<APIError>(Endpoints::conversationHistory<json::Empty>(m_server->api, id)));
        // Checked again because the five calls above must not have sent anything either.
        QCOMPARE(m_server->requests().size(), 0);
        return;
    }
    // The stand-in answers 404 or 401 (signed out by now); what matters is where it went.
    QCOMPARE(m_server->requests().size(), 1);
    // The escaped form must reach the server unchanged: "m-101?force=1" arrives as
    // m-101%3Fforce%3D1 in the path, with no query.
    QCOMPARE(m_server->requests().first().rawTarget, target);
}

// The tests need an event loop but no windows, so this main creates a QCoreApplication. The moc
// output is included after it because the Q_OBJECT class is defined in a source file, not a
// header.
QTEST_GUILESS_MAIN(TestEndpoints)
#include "tst_endpoints.moc"
