// The JSON request pipeline against the stand-in service on 127.0.0.1.
#include "apiclient.h"
#include "awaittask.h"
#include "endpoints.h"
#include "sessionwiring.h"
#include "standinfixture.h"

#include <QCoroTimer>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTest>
#include <QThread>

using standin::Reply;
using standin::Request;
using testing::await;
using testing::awaitError;

namespace {

struct Ack {
    std::optional<QString> sessionId;
    std::optional<QString> turnId;
    static constexpr auto fields = std::tuple{
        json::field("sessionId", &Ack::sessionId),
        json::field("turnId", &Ack::turnId),
    };
};

// Both fields are required, so a reply of {} fails to decode, and so does a text in count. The
// type's name is part of the log lines expected in decodeFailureLogLine, so renaming it changes
// those texts.
struct Counted {
    QString id;
    int count = 0;
    static constexpr auto fields = std::tuple{json::field("id", &Counted::id), json::field("count", &Counted::count)};
};

// A typical request body. On the wire the names become snake case (agentType is sent as
// agent_type), an unset sessionId is left out, and a false verifierEnabled is still sent;
// headersAndURL compares the whole object.
struct Ask {
    QString message;
    std::optional<QString> sessionId = std::nullopt;
    QString agentType = QStringLiteral("varo");
    bool verifierEnabled = false;
    static constexpr auto fields = std::tuple{
        json::field("message", &Ask::message),
        json::field("sessionId", &Ask::sessionId),
        json::field("agentType", &Ask::agentType),
        json::field("verifierEnabled", &Ask::verifierEnabled),
    };
};

// Holds a double so that encodingErrorSendsNothing can put a NaN in a body, a value JSON has no
// way to write.
struct Score {
    double value = 0;
    static constexpr auto fields = std::tuple{json::field("value", &Score::value)};
};

using Headers = QList<QPair<QByteArray, QByteArray>>;

// The default code is an ordinary expiry, which sends the client down the refresh path; the code
// session_replaced would end the session instead.
Reply unauthorized(const QByteArray &code = "token_expired")
{
    return Reply::json(R"({"error":")" + code + R"(","message":"Access token expired"})", 401);
}

// Decode-failure lines of the client's log category, captured.
struct LogCapture {
    // Static because a Qt message handler is a plain function pointer and carries no object with
    // it.
    static inline QStringList lines;
    static inline QtMessageHandler previous = nullptr;
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        // Takes critical messages of this one category and passes the rest to the handler that was
        // installed before, so the warnings for refused requests still reach QtTest.
        if (QByteArrayView(context.category) == "app.corvanta.desktop.APIClient" && type == QtCriticalMsg)
            lines.append(message);
        else
            previous(type, context, message);
    }
    // Keep one capture alive at a time. A second one would store handler itself as previous and
    // then forward to itself without end.
    LogCapture()
    {
        lines.clear();
        previous = qInstallMessageHandler(handler);
    }
    // Puts the earlier handler back when the scope ends, also when a failed QCOMPARE returns early
    // from the test.
    ~LogCapture() { qInstallMessageHandler(previous); }
};

// A small stand-in for the auth store that the wiring helper is written for.
class FakeAuthStore : public QObject {
    Q_OBJECT
public:
    // Read through currentTokens and replaced by refresh, so a request repeated after a refresh
    // picks up the new access token.
    std::optional<AuthTokens> tokens;
    int refreshCalls = 0;
    QStringList signOuts;
    bool signOutOnMainThread = false;

    std::optional<AuthTokens> currentTokens() const { return tokens; }
    // Suspends for a millisecond before it changes the tokens, so the caller has to cope with a
    // refresh that finishes later from the event loop. The call is counted before the suspension.
    QCoro::Task<bool> refresh()
    {
        ++refreshCalls;
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        tokens = AuthTokens{QStringLiteral("fresh"), QStringLiteral("r2"), std::nullopt};
        co_return true;
    }
    // Compares the running thread with the one this object belongs to, which is the test's main
    // thread because the test creates the store there. A missing message is recorded as a null
    // string, so the list grows by one entry per call either way.
    QCoro::Task<void> signOut(std::optional<QString> message)
    {
        signOutOnMainThread = QThread::currentThread() == thread();
        signOuts.append(message.value_or(QString()));
        tokens.reset();
        co_return;
    }
};

}  // namespace

// Lets a Reply travel through a QtTest data column into QFETCH. The macro has to stand at global
// scope, outside the unnamed namespace above.
Q_DECLARE_METATYPE(standin::Reply)

class TestAPIClient : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs init and cleanup around each test function and, for a function with data, around
    // each row.
    void init();
    void cleanup();

    void headersAndURL_data();
    void headersAndURL();
    void emptyCsrfTokenIsSent();
    void userAgentAndNoCookies();
    void replies_data();
    void replies();
    void noContent();
    void encodingErrorSendsNothing();
    void transportFailure();
    void idleTimeoutIsATimeout();
    void destroyedReplyEndsTheRequest_data();
    void destroyedReplyEndsTheRequest();
    void orphanedRequestEndsWithoutTheLoop();
    void sendOnceIsNeverResent_data();
    void sendOnceIsNeverResent();
    void invalidBaseURL();
    void pathSegments_data();
    void pathSegments();
    void crossOriginRedirectIsNotFollowed();

    void concurrentUnauthorizedShareOneRefresh();
    void refreshThenUnauthorizedAgain();
    void refusedRefresh();
    void noRefresherNoRetry();
    void exemptPaths_data();
    void exemptPaths();
    void sessionReplaced_data();
    void sessionReplaced();
    void sessionWiring();

    void parseErrorBody_data();
    void parseErrorBody();
    void decodeFailureLogLine();
    void httpFailureLogLine();
    void bodyPreview_data();
    void bodyPreview();

private:
    std::unique_ptr<StandinFixture> m_server;
    // Raised by the refreshers that the tests install; init sets it back to zero.
    int m_refreshCalls = 0;
};

void TestAPIClient::init()
{
    // The values access-1 and csrf-1 are the ones the header and retry tests expect to see on the
    // wire.
    m_server = std::make_unique<StandinFixture>(
        AuthTokens{QStringLiteral("access-1"), QStringLiteral("refresh-1"), QStringLiteral("csrf-1")});
    m_refreshCalls = 0;
}

void TestAPIClient::cleanup()
{
    // Destroys the client together with the service, and with them any request still open after a
    // failed check.
    m_server.reset();
}

void TestAPIClient::headersAndURL_data()
{
    QTest::addColumn<QString>("basePath");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<APIClient::QueryItems>("query");
    QTest::addColumn<bool>("withBody");
    QTest::addColumn<int>("tokens");  // 0 none, 1 without CSRF, 2 with CSRF
    QTest::addColumn<QByteArray>("target");
    // Compared as a list, so a missing header, an additional one or a different order fails the
    // row.
    QTest::addColumn<Headers>("headers");

    const QByteArray ua = "Corvanta-Linux/0.1";
    // What a request carries with a body and all tokens. The other rows drop content-type when
    // there is no body, authorization when there are no tokens, and x-csrf-token when there is no
    // CSRF token.
    const Headers full = {{"accept", "application/json"},
                          {"authorization", "Bearer access-1"},
                          {"x-csrf-token", "csrf-1"},
                          {"content-type", "application/json"},
                          {"user-agent", ua}};
    QTest::newRow("POST with body and tokens") << "" << QByteArray("POST") << "/api/research" << APIClient::QueryItems{}
                                               << true << 2 << QByteArray("/api/research") << full;
    // The query items keep the order in which they were given.
    QTest::newRow("GET with query, no CSRF")
        << "" << QByteArray("GET") << "/api/matters/board"
        << APIClient::QueryItems{{"agent_type", "varo"}, {"unassigned_limit", "200"}} << false << 1
        << QByteArray("/api/matters/board?agent_type=varo&unassigned_limit=200")
        << Headers{{"accept", "application/json"}, {"authorization", "Bearer access-1"}, {"user-agent", ua}};
    QTest::newRow("no tokens") << "" << QByteArray("DELETE") << "/api/matters/m1" << APIClient::QueryItems{} << false
                               << 0 << QByteArray("/api/matters/m1")
                               << Headers{{"accept", "application/json"}, {"user-agent", ua}};
    // The content type depends on the body alone and is sent without any tokens too.
    QTest::newRow("no tokens, body") << "" << QByteArray("PATCH") << "/api/account/billing-details"
                                     << APIClient::QueryItems{} << true << 0
                                     << QByteArray("/api/account/billing-details")
                                     << Headers{{"accept", "application/json"},
                                                {"content-type", "application/json"},
                                                {"user-agent", ua}};
    // The request path is appended to the base URL's path: /service and /api/... give
    // /service/api/..., where ordinary URL resolution of an absolute path would drop /service.
    QTest::newRow("base path kept") << "/service" << QByteArray("GET") << "/api/conversations/session/s1"
                                    << APIClient::QueryItems{{"agent_type", "varo"}} << false << 1
                                    << QByteArray("/service/api/conversations/session/s1?agent_type=varo")
                                    << Headers{{"accept", "application/json"},
                                               {"authorization", "Bearer access-1"},
                                               {"user-agent", ua}};
    // The path argument is a path and nothing more: "?" is sent as %3F and "#" as %23, so neither
    // can start a query or a fragment. Query items have to go through the options.
    QTest::newRow("question mark stays in the path")
        << "" << QByteArray("GET") << "/api/vault/files/a?b#c" << APIClient::QueryItems{} << false << 0
        << QByteArray("/api/vault/files/a%3Fb%23c") << Headers{{"accept", "application/json"}, {"user-agent", ua}};
    // An escape already in the path is left alone (%2F does not turn into %252F) while the bare
    // space is encoded. Callers can therefore insert the result of pathSegment into a path.
    QTest::newRow("encoded segment kept")
        << "" << QByteArray("GET") << "/api/vault/files/a%2Fb c" << APIClient::QueryItems{} << false << 0
        << QByteArray("/api/vault/files/a%2Fb%20c") << Headers{{"accept", "application/json"}, {"user-agent", ua}};
}

void TestAPIClient::headersAndURL()
{
    QFETCH(QString, basePath);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(APIClient::QueryItems, query);
    QFETCH(bool, withBody);
    QFETCH(int, tokens);
    QFETCH(QByteArray, target);
    QFETCH(Headers, headers);

    QUrl base = m_server->baseUrl();
    base.setPath(basePath);
    // Uses a client of its own because the base URL differs from row to row; the fixture serves as
    // the service and the source of tokens.
    APIClient api(base);
    if (tokens == 1)
        m_server->tokens->csrfToken.reset();
    // With no provider set the client sends neither authorization nor a CSRF header, which is the
    // case of the rows with tokens 0.
    if (tokens > 0)
        api.authProvider = m_server->tokenProvider();
    // The route takes any path, so a wrongly built URL still arrives and shows up in the
    // comparison of rawTarget instead of as a 404.
    m_server->route(method, QStringLiteral("*"), [](const Request &) { return Reply::empty(204); });

    if (withBody)
        await(api.requestNoContent(path, method, Ask{QStringLiteral("Is anticipatory bail available?")},
                                   {.query = query}));
    else
        await(api.requestNoContent(path, method, {.query = query}));

    QCOMPARE(m_server->requests().size(), 1);
    const Request &sent = m_server->requests().first();
    QCOMPARE(sent.method, method);
    QCOMPARE(sent.rawTarget, target);
    QCOMPARE(sent.clientHeaders(), headers);
    if (withBody) {
        // Comparing the whole object also proves what is absent: there is no session_id key for
        // the unset optional.
        QCOMPARE(sent.json().object(), (QJsonObject{{"message", "Is anticipatory bail available?"},
                                                    {"agent_type", "varo"},
                                                    {"verifier_enabled", false}}));
    } else {
        QVERIFY(sent.body.isEmpty());
    }
}

void TestAPIClient::emptyCsrfTokenIsSent()
{
    // QString("") is empty but not null, and the optional holds it, so the header must be sent
    // with an empty value. Presence is decided by the optional, not by the length of the text.
    m_server->tokens = AuthTokens{QString(), std::nullopt, QString("")};
    m_server->route("POST", QStringLiteral("/api/feedback"), [](const Request &) { return Reply::empty(204); });
    await(m_server->api.requestNoContent(QStringLiteral("/api/feedback"), "POST", json::Empty{}));
    const Request &sent = m_server->requests().first();
    QVERIFY(sent.hasHeader("x-csrf-token"));
    QCOMPARE(sent.header("x-csrf-token"), QByteArray());
    // Just the start is compared, so the check holds with or without a space after the word when
    // the token is empty.
    QVERIFY(sent.header("authorization").startsWith("Bearer"));
    // An Empty body is still a body: it is sent as an empty JSON object, not as zero bytes.
    QCOMPARE(sent.body, QByteArray("{}"));
}

void TestAPIClient::userAgentAndNoCookies()
{
    // The reply offers a cookie and an hour of caching, and the second round of the loop shows
    // that the client takes up neither.
    m_server->route("GET", QStringLiteral("/api/account/usage"), [](const Request &) {
        return Reply::json(QByteArray(R"({"id":"u","count":1})"))
            .withHeader("Set-Cookie", "sid=abc; Path=/")
            .withHeader("Cache-Control", "max-age=3600");
    });
    for (int i = 0; i < 2; ++i)
        QCOMPARE(await(m_server->api.request<Counted>(QStringLiteral("/api/account/usage"), "GET")).count, 1);
    QCOMPARE(m_server->requests().size(), 2);  // nothing served from a cache
    for (const Request &r : m_server->requests()) {
        QVERIFY(!r.hasHeader("cookie"));
        QCOMPARE(r.header("user-agent"), QByteArray("Corvanta-Linux/0.1"));
    }
}

void TestAPIClient::replies_data()
{
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<int>("kind");  // APIError::Kind, -1 = success
    // Stays 0 unless the kind is HttpStatus, also for the 204 row, where a reply did arrive with a
    // status.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");  // the error's user-facing text
    using K = APIError::Kind;
    QTest::newRow("200") << Reply::json(QByteArray(R"({"id":"a","count":2})")) << -1 << 0 << "";
    // Any status in the 2xx range with a body is decoded, and keys the type does not know are
    // skipped.
    QTest::newRow("201 with extra keys") << Reply::json(QByteArray(R"({"id":"a","count":2,"x":[1]})"), 201) << -1 << 0
                                         << "";
    // A successful reply without a body is an error here because the caller asked for a value; the
    // same 204 is a success for requestNoContent.
    QTest::newRow("204") << Reply::empty(204) << int(K::NoData) << 0 << "No data returned";
    QTest::newRow("200 empty") << Reply::raw({}, "application/json") << int(K::NoData) << 0 << "No data returned";
    QTest::newRow("200 missing field") << Reply::json(QByteArray("{}")) << int(K::Decoding) << 0
                                       << "Decoding failed: The data couldn't be read because it is missing.";
    QTest::newRow("404 JSON") << Reply::json(QByteArray(R"({"detail":"Not found"})"), 404) << int(K::HttpStatus) << 404
                              << "Not found";
    // These bytes are not valid UTF-8, so the text falls back to a fixed phrase after the status
    // instead of showing broken characters.
    QTest::newRow("500 not UTF-8") << Reply::raw(QByteArray("\xff\xfe\xfd"), "text/plain", 500) << int(K::HttpStatus)
                                   << 500 << "HTTP 500: request failed";
    // With an empty body nothing follows the colon, and the trailing space belongs to the expected
    // text.
    QTest::newRow("409 empty") << Reply::empty(409) << int(K::HttpStatus) << 409 << "HTTP 409: ";
    // The client sends nothing conditional, and a 304 brings no value to decode, so it counts as a
    // failed status.
    QTest::newRow("304") << Reply::empty(304) << int(K::HttpStatus) << 304 << "HTTP 304: ";
}

void TestAPIClient::replies()
{
    QFETCH(Reply, reply);
    QFETCH(int, kind);
    QFETCH(int, status);
    QFETCH(QString, text);
    m_server->route("GET", QStringLiteral("/api/skills"), [reply](const Request &) { return reply; });
    // Installed before the request so that the line logged while decoding is caught, and removed
    // when the test returns.
    LogCapture log;
    if (kind < 0) {
        const Counted value = await(m_server->api.request<Counted>(QStringLiteral("/api/skills"), "GET"));
        QCOMPARE(value.id, QStringLiteral("a"));
        QCOMPARE(value.count, 2);
        return;
    }
    const auto error = awaitError<APIError>(m_server->api.request<Counted>(QStringLiteral("/api/skills"), "GET"));
    QVERIFY(error);
    QCOMPARE(int(error->kind()), kind);
    QCOMPARE(error->status(), status);
    QCOMPARE(error->errorDescription(), text);
    // A decoding failure writes one critical line; the other kinds write none in this category at
    // that level.
    QCOMPARE(LogCapture::lines.size(), kind == int(APIError::Kind::Decoding) ? 1 : 0);
}

void TestAPIClient::noContent()
{
    m_server->route("DELETE", QStringLiteral("/api/matters/:id"), [](const Request &) { return Reply::empty(204); });
    // requestNoContent does not read a successful body, so a text that is not JSON does no harm.
    m_server->route("POST", QStringLiteral("/api/matters/:id/merge"),
                    [](const Request &) { return Reply::raw("not json", "text/plain", 200); });
    await(m_server->api.requestNoContent(QStringLiteral("/api/matters/m1"), "DELETE"));
    await(m_server->api.requestNoContent(QStringLiteral("/api/matters/m1/merge"), "POST", json::Empty{}));
    const auto error =
        awaitError<APIError>(m_server->api.requestNoContent(QStringLiteral("/api/matters/x/y/z"), "DELETE"));
    QVERIFY(error && error->isHttpStatus(404));
}

void TestAPIClient::encodingErrorSendsNothing()
{
    // The failure arrives as the encoder's own exception and not as an APIError, so a caller that
    // catches just APIError will not see it. The request count of zero shows that encoding comes
    // before sending.
    const auto error = awaitError<json::EncodingError>(
        m_server->api.requestNoContent(QStringLiteral("/api/feedback"), "POST", Score{std::nan("")}));
    QVERIFY(error);
    QCOMPARE(m_server->requests().size(), 0);
}

void TestAPIClient::transportFailure()
{
    // Listening for a moment makes the system pick a free port. Once the socket is closed nobody
    // answers there, so connecting is refused at once and the test needs no time-out.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    QUrl url = m_server->baseUrl();
    url.setPort(closed.serverPort());
    closed.close();
    APIClient api(url);
    const auto error = awaitError<APIError>(api.request<Counted>(QStringLiteral("/api/matters"), "GET"));
    QVERIFY(error);
    QCOMPARE(error->kind(), APIError::Kind::Transport);
    QCOMPARE(error->errorDescription(), QStringLiteral("Could not connect to the server."));
    try {
        // The APIError wraps the original exception, which keeps Qt's error code for callers that
        // need more than the text. An exception of another type would leave this try block and
        // fail the test.
        std::rethrow_exception(error->underlying());
    } catch (const TransportError &e) {
        QCOMPARE(e.code(), QNetworkReply::ConnectionRefusedError);
    }

    // A connection dropped without an answer is a transport failure too.
    m_server->route("GET", QStringLiteral("/api/matters"), [](const Request &) { return Reply::drop(); });
    const auto dropped = awaitError<APIError>(m_server->api.request<Counted>(QStringLiteral("/api/matters"), "GET"));
    QVERIFY(dropped);
    QCOMPARE(dropped->kind(), APIError::Kind::Transport);
}

// Qt reports its idle time-out as a cancellation; the client says it timed out.
void TestAPIClient::idleTimeoutIsATimeout()
{
    m_server->api.setRequestTimeout(200);
    m_server->route("GET", QStringLiteral("/api/matters"), [](const Request &) { return Reply::silence(); });
    const auto error = awaitError<APIError>(m_server->api.request<Counted>(QStringLiteral("/api/matters"), "GET"));
    QVERIFY(error);
    QCOMPARE(error->kind(), APIError::Kind::Transport);
    QCOMPARE(error->errorDescription(), QStringLiteral("The request timed out."));
}

// A reply destroyed before it finished (its manager went, or it was deleted):
// the request ends with a transport error instead of waiting forever.
void TestAPIClient::destroyedReplyEndsTheRequest_data()
{
    QTest::addColumn<bool>("sendOnce");
    QTest::newRow("GET") << false;
    QTest::newRow("POST sent once") << true;
}

void TestAPIClient::destroyedReplyEndsTheRequest()
{
    QFETCH(bool, sendOnce);
    m_server->route("GET", QStringLiteral("/api/matters"), [](const Request &) { return Reply::silence(); });
    m_server->route("POST", QStringLiteral("/api/matters"), [](const Request &) { return Reply::silence(); });
    // The task starts running when it is created and is awaited further down, which leaves room to
    // destroy the reply while the request is open.
    auto request = sendOnce ? m_server->api.request<Counted>(QStringLiteral("/api/matters"), "POST", json::Empty{},
                                                             {.sendOnce = true})
                            : m_server->api.request<Counted>(QStringLiteral("/api/matters"), "GET");
    // Waits until the request has reached the service, so a reply object exists and is still
    // unfinished.
    QTRY_COMPARE(m_server->requestsTo(QStringLiteral("/api/matters")).size(), 1);
    // The search goes through all levels below the client, so it also finds replies owned by the
    // client's network manager.
    const QList<QNetworkReply *> replies = m_server->api.findChildren<QNetworkReply *>();
    QCOMPARE(replies.size(), 1);
    // Deleted without a finished signal, so a client that waited for that signal alone would hang
    // here.
    delete replies.first();

    // A task can be moved but not copied, so awaitError takes over the one started above.
    const auto error = awaitError<APIError>(std::move(request));
    QVERIFY(error);
    QCOMPARE(error->kind(), APIError::Kind::Transport);
    QCOMPARE(error->errorDescription(), QStringLiteral("The request was cancelled."));
}

// A reply destroyed when no event loop runs again (the application ends): the
// request still ends, with its transport error, when the waiting resumptions
// run, as they do by themselves at the application's end.
void TestAPIClient::orphanedRequestEndsWithoutTheLoop()
{
    m_server->route("GET", QStringLiteral("/api/matters"), [](const Request &) { return Reply::silence(); });
    bool ended = false;
    QString failure;
    // The lambda is a coroutine and its captures live in the lambda object, not in the coroutine's
    // frame. It needs a name and has to outlive the task; as a temporary it would be gone at the
    // first resumption. The request is passed by value, so the frame owns it.
    const auto run = [&](QCoro::Task<Counted> request) -> QCoro::Task<> {
        try {
            co_await std::move(request);
        } catch (const APIError &error) {
            failure = error.errorDescription();
        }
        // Set on success and on APIError alike, so it tells that the coroutine reached its end,
        // while failure tells how.
        ended = true;
    };
    // The returned task is kept in a variable until the end of the test, as it is the handle to a
    // coroutine that is still suspended.
    auto running = run(m_server->api.request<Counted>(QStringLiteral("/api/matters"), "GET"));
    QTRY_COMPARE(m_server->requestsTo(QStringLiteral("/api/matters")).size(), 1);
    const QList<QNetworkReply *> replies = m_server->api.findChildren<QNetworkReply *>();
    QCOMPARE(replies.size(), 1);
    delete replies.first();
    QVERIFY(!ended);  // resumed from the loop, not from inside the destruction

    // Whatever else waits in the queue stays there for the loop: a call posted
    // to the application object and one posted to any other object.
    bool appCall = false, objectCall = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&appCall] { appCall = true; }, Qt::QueuedConnection);
    QObject neighbour;
    QMetaObject::invokeMethod(
        &neighbour, [&objectCall] { objectCall = true; }, Qt::QueuedConnection);

    // Called straight from the test with no event loop in between, so whatever has ended by the
    // next line was resumed by this call alone.
    APIClient::resumeOrphanedRequests();
    QVERIFY(ended);
    QCOMPARE(failure, QStringLiteral("The request was cancelled."));
    // Both flags still being false shows that the call picks out its own resumptions and does not
    // flush the application's event queue.
    QVERIFY(!appCall);
    QVERIFY(!objectCall);
    // The macro runs the event loop, and both calls are now delivered: they were left waiting, not
    // lost.
    QTRY_VERIFY(appCall && objectCall);
}

// A connection that closes before any reply makes Qt send the request again by
// itself. A refresh (its token is spent by the first use) and a research request
// (it has nothing a copy could be told by) reach the service once; a request
// without that need may still be resent.
void TestAPIClient::sendOnceIsNeverResent_data()
{
    QTest::addColumn<bool>("sendOnce");
    QTest::newRow("send once") << true;
    QTest::newRow("ordinary POST") << false;
}

void TestAPIClient::sendOnceIsNeverResent()
{
    QFETCH(bool, sendOnce);
    // The service reads the request and closes the connection without a byte of reply, which is
    // the case in which Qt repeats a request on its own.
    m_server->route("POST", QStringLiteral("/api/auth/refresh"), [](const Request &) { return Reply::drop(); });
    m_server->route("POST", QStringLiteral("/api/research"), [](const Request &) { return Reply::drop(); });
    if (sendOnce) {
        const RefreshRequest refresh{QStringLiteral("refresh-1")};
        // The test passes no option here, so sending once is a property of the endpoint function
        // itself and its callers need not ask for it.
        const auto refreshError = awaitError<APIError>(Endpoints::refresh(m_server->api, refresh));
        QVERIFY(refreshError);
        QCOMPARE(refreshError->kind(), APIError::Kind::Transport);
        // The text differs from the one for a refused connection, because here the connection was
        // made and then broke.
        QCOMPARE(refreshError->errorDescription(), QStringLiteral("The network connection was lost."));
        const ResearchRequest research{.message = QStringLiteral("Bail under Section 438")};
        QVERIFY(awaitError<APIError>(Endpoints::research(m_server->api, research)));
        // The service counts what arrives, so a copy sent silently by Qt would show as 2.
        QCOMPARE(m_server->requestsTo(QStringLiteral("/api/auth/refresh")).size(), 1);
        QCOMPARE(m_server->requestsTo(QStringLiteral("/api/research")).size(), 1);
        // Compared as bytes: the body consists of the refresh token under its snake-case name and
        // nothing else.
        QCOMPARE(m_server->requests().first().body, QByteArray(R"({"refresh_token":"refresh-1"})"));
    } else {
        // What Qt does with any other POST: the same body again on a new connection.
        const ResearchRequest research{.message = QStringLiteral("Bail under Section 438")};
        // The same body and path as in the other branch, but through the plain request call with
        // default options, so the missing sendOnce is what makes the difference.
        QVERIFY(awaitError<APIError>(
            m_server->api.request<ResearchAck>(QStringLiteral("/api/research"), "POST", research)));
        // Checks for more than one and not for an exact number, since how often Qt repeats is its
        // own affair.
        QVERIFY(m_server->requestsTo(QStringLiteral("/api/research")).size() > 1);
    }

    // A send-once request that gets its answer is like any other.
    m_server->route("POST", QStringLiteral("/api/auth/refresh"), [](const Request &r) {
        return Reply::json(r.body.contains("refresh-1") ? QByteArray(R"({"access_token":"a2"})") : QByteArray("{}"));
    });
    // The route registered again just above takes the place of the dropping one. It answers with a
    // token only if the body holds refresh-1; a lost body would get {} and fail to decode.
    const RefreshRequest again{QStringLiteral("refresh-1")};
    QCOMPARE(await(Endpoints::refresh(m_server->api, again)).accessToken, QStringLiteral("a2"));
}

void TestAPIClient::invalidBaseURL()
{
    // An empty base URL is reported as an error of the request, not by the constructor.
    APIClient api{QUrl()};
    const auto error = awaitError<APIError>(api.request<Counted>(QStringLiteral("/api/matters"), "GET"));
    QVERIFY(error);
    QCOMPARE(error->kind(), APIError::Kind::InvalidURL);
}

void TestAPIClient::pathSegments_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("segment");  // empty: refused
    // Ids go in raw and come out as one encoded path segment, so an id cannot change which path is
    // addressed.
    QTest::newRow("plain") << "3f2a-11"
                           << "3f2a-11";
    QTest::newRow("slash") << "a/b"
                           << "a%2Fb";
    // The dots may stay because the slash after them is encoded; without a real slash they are
    // just part of a longer segment.
    QTest::newRow("dot dot inside") << "../x"
                                    << "..%2Fx";
    QTest::newRow("query and fragment") << "a?b#c"
                                        << "a%3Fb%23c";
    // A percent sign is taken literally and becomes %25. Passing an id that is already encoded
    // would therefore encode it twice.
    QTest::newRow("percent") << "100%"
                             << "100%25";
    QTest::newRow("unicode") << "दस्तावेज़" << QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("दस्तावेज़")));
    // Refused because an empty segment would turn /api/matters/ plus id into the path of the
    // collection. "." and ".." are refused because URLs treat them as steps in the path, and
    // encoding does not touch dots.
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("dot") << "."
                         << "";
    QTest::newRow("dot dot") << ".."
                             << "";
}

void TestAPIClient::pathSegments()
{
    QFETCH(QString, id);
    QFETCH(QString, segment);
    if (segment.isEmpty()) {
        // The refusal is an exception thrown while the path is being built, so no request can go
        // out with a bad id.
        QVERIFY_THROWS_EXCEPTION(APIError, APIClient::pathSegment(id));
        return;
    }
    QCOMPARE(APIClient::pathSegment(id), segment);
    m_server->route("DELETE", QStringLiteral("*"), [](const Request &) { return Reply::empty(204); });
    await(m_server->api.requestNoContent(QStringLiteral("/api/matters/") + APIClient::pathSegment(id), "DELETE"));
    // Checks the whole way to the wire: the request code must not encode the segment again, so
    // 100% arrives as 100%25 and not as 100%2525.
    QCOMPARE(m_server->requests().first().rawTarget, "/api/matters/" + segment.toLatin1());
}

void TestAPIClient::crossOriginRedirectIsNotFollowed()
{
    standin::Server other;
    // The second server listens on its own port, and a different port is enough to make it another
    // origin.
    QVERIFY(other.listen());
    other.route("GET", QStringLiteral("*"),
                [](const Request &) { return Reply::json(QByteArray(R"({"id":"x","count":1})")); });
    const QByteArray elsewhere = other.baseUrl().toString().toUtf8() + "/api/account/usage";
    m_server->route("GET", QStringLiteral("/api/account/usage"),
                    [elsewhere](const Request &) { return Reply::empty(302).withHeader("Location", elsewhere); });
    const auto error =
        awaitError<APIError>(m_server->api.request<Counted>(QStringLiteral("/api/account/usage"), "GET"));
    QVERIFY(error);
    // The redirect itself becomes the result and is reported with its status, like any other reply
    // outside the 2xx range.
    QVERIFY(error->isHttpStatus(302));
    // Nothing at all reached the other server, so the bearer token was not carried there either.
    QCOMPARE(other.requests().size(), 0);

    // A redirect to the same origin is followed.
    m_server->route("GET", QStringLiteral("/api/referrals/me"),
                    [](const Request &) { return Reply::empty(302).withHeader("Location", "/api/referrals/moved"); });
    m_server->route("GET", QStringLiteral("/api/referrals/moved"),
                    [](const Request &) { return Reply::json(QByteArray(R"({"id":"r","count":3})")); });
    // The count of 3 comes from the moved route, so the client followed a relative Location within
    // its origin.
    QCOMPARE(await(m_server->api.request<Counted>(QStringLiteral("/api/referrals/me"), "GET")).count, 3);
}

void TestAPIClient::concurrentUnauthorizedShareOneRefresh()
{
    // Answers by the token that was sent: 401 until access-2 arrives. A request therefore succeeds
    // only if its repeat read the tokens again after the refresh.
    m_server->route("GET", QStringLiteral("/api/matters/:id"), [](const Request &r) {
        if (r.header("authorization") != "Bearer access-2")
            return unauthorized();
        return Reply::json(QJsonDocument(QJsonObject{{"id", r.params.value("id")}, {"count", 1}}));
    });
    // The refresher answers only once all five requests have met their 401 and joined.
    int unauthorizedSeen = 0;
    // The manager is a child of the client, which lets the test watch replies finish without a
    // hook in the client.
    auto *network = m_server->api.findChild<QNetworkAccessManager *>();
    QVERIFY(network);
    // Counts on the client's side, when a 401 has come back, and not when the service has sent it.
    connect(network, &QNetworkAccessManager::finished, this, [&](QNetworkReply *reply) {
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 401)
            ++unauthorizedSeen;
    });
    m_server->api.tokenRefresher = [this, &unauthorizedSeen]() -> QCoro::Task<bool> {
        // Counted in the outer function, which runs as soon as the client calls it; a second
        // refresher call would show even if its task never got further.
        ++m_refreshCalls;
        // The inner lambda takes what it needs as parameters, since those are copied into the
        // coroutine's frame. Captures would stay in the temporary lambda object, which is gone
        // when the coroutine resumes from its sleep.
        return [](TestAPIClient *self, int *seen) -> QCoro::Task<bool> {
            // Holds the refresh open until all five 401 replies are in. If it ended sooner, a late
            // request could start a second refresh and the count below would depend on timing.
            while (*seen < 5)
                co_await QCoro::sleepFor(std::chrono::milliseconds(2));
            // The new token has to be in place before the task returns true, because the waiting
            // requests repeat at that point and read it.
            self->m_server->tokens->accessToken = QStringLiteral("access-2");
            co_return true;
        }(this, &unauthorizedSeen);
    };

    std::vector<std::shared_ptr<testing::Outcome<Counted>>> outcomes;
    // All five are started before the event loop runs again, so they are open at the same time.
    for (int i = 0; i < 5; ++i)
        outcomes.push_back(
            testing::start(m_server->api.request<Counted>(QStringLiteral("/api/matters/m%1").arg(i), "GET")));
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(outcomes.begin(), outcomes.end(), [](auto &o) { return o->done; }), 20000);

    QCOMPARE(m_refreshCalls, 1);
    // Five requests, each sent once with the old token and once with the new one.
    QCOMPARE(m_server->requests().size(), 10);
    for (int i = 0; i < 5; ++i) {
        QVERIFY(!outcomes[i]->error);
        QCOMPARE(outcomes[i]->value->id, QStringLiteral("m%1").arg(i));
        // Checked per path, since the order in which the five requests reach the service is not
        // fixed.
        const auto sent = m_server->requestsTo(QStringLiteral("/api/matters/m%1").arg(i));
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[0].header("authorization"), QByteArray("Bearer access-1"));
        QCOMPARE(sent[1].header("authorization"), QByteArray("Bearer access-2"));
    }

    // A later 401 starts a new refresh.
    m_server->tokens->accessToken = QStringLiteral("stale");
    // The refresher above still waits for a count of five. The single 401 of the next request
    // raises 4 to 5; starting from 0 the wait would never end.
    unauthorizedSeen = 4;
    QCOMPARE(await(m_server->api.request<Counted>(QStringLiteral("/api/matters/late"), "GET")).id,
             QStringLiteral("late"));
    // The shared refresh is dropped once it has finished; a stored result would have left this at
    // 1 and the stale token in use.
    QCOMPARE(m_refreshCalls, 2);
}

void TestAPIClient::refreshThenUnauthorizedAgain()
{
    m_server->route("POST", QStringLiteral("/api/research"), [](const Request &) { return unauthorized(); });
    // The refresh claims success although the service keeps answering 401, which would loop
    // forever if the client refreshed after the repeat as well.
    m_server->api.tokenRefresher = [this]() -> QCoro::Task<bool> {
        ++m_refreshCalls;
        return []() -> QCoro::Task<bool> { co_return true; }();
    };
    const auto error = awaitError<APIError>(
        m_server->api.request<Ack>(QStringLiteral("/api/research"), "POST", Ask{QStringLiteral("q")}));
    QVERIFY(error);
    QCOMPARE(error->kind(), APIError::Kind::Unauthorized);
    QCOMPARE(error->errorDescription(), QStringLiteral("Session expired"));
    // The first request and one repeat; the second 401 is final.
    QCOMPARE(m_server->requests().size(), 2);
    QCOMPARE(m_refreshCalls, 1);
    // The repeat carries the same body.
    QCOMPARE(m_server->requests()[1].body, m_server->requests()[0].body);
}

void TestAPIClient::refusedRefresh()
{
    m_server->route("GET", QStringLiteral("/api/account/usage"), [](const Request &) { return unauthorized(); });
    // Answers false without an exception: the refresh ran but brought no new tokens.
    m_server->api.tokenRefresher = [this]() -> QCoro::Task<bool> {
        ++m_refreshCalls;
        return []() -> QCoro::Task<bool> { co_return false; }();
    };
    const auto error =
        awaitError<APIError>(m_server->api.request<Counted>(QStringLiteral("/api/account/usage"), "GET"));
    QVERIFY(error);
    QCOMPARE(error->kind(), APIError::Kind::Unauthorized);
    // A repeat would carry the same expired token, so after a refusal none is sent and the first
    // 401 becomes the error.
    QCOMPARE(m_server->requests().size(), 1);
    QCOMPARE(m_refreshCalls, 1);

    // A refresher that throws counts as a refusal.
    m_server->api.tokenRefresher = []() -> QCoro::Task<bool> {
        return []() -> QCoro::Task<bool> {
            // The co_return below is never reached, but it makes the lambda a coroutine. The
            // exception is thereby stored in the task and comes out when the client awaits it, not
            // when it calls the refresher.
            throw std::runtime_error("keychain gone");
            co_return true;
        }();
    };
    QVERIFY(awaitError<APIError>(m_server->api.request<Counted>(QStringLiteral("/api/account/usage"), "GET")));

    // retryOnUnauthorized false never refreshes.
    m_refreshCalls = 0;
    // This refresher would succeed, so the count of 0 is due to the option and not to a failure.
    m_server->api.tokenRefresher = [this]() -> QCoro::Task<bool> {
        ++m_refreshCalls;
        return []() -> QCoro::Task<bool> { co_return true; }();
    };
    QVERIFY(awaitError<APIError>(
        m_server->api.request<Counted>(QStringLiteral("/api/account/usage"), "GET", {.retryOnUnauthorized = false})));
    QCOMPARE(m_refreshCalls, 0);
}

// With no refresher installed a 401 ends the request at once: no repeat and no crash on the unset
// callback.
void TestAPIClient::noRefresherNoRetry()
{
    m_server->route("GET", QStringLiteral("/api/account/usage"), [](const Request &) { return unauthorized(); });
    const auto error =
        awaitError<APIError>(m_server->api.request<Counted>(QStringLiteral("/api/account/usage"), "GET"));
    QVERIFY(error);
    QCOMPARE(error->kind(), APIError::Kind::Unauthorized);
    QCOMPARE(m_server->requests().size(), 1);
}

// A 401 from sign-in, refresh or sign-out is the answer itself. If the refresh path could start a
// refresh, a rejected refresh token would lead to the next refresh request.
void TestAPIClient::exemptPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("refreshed");
    QTest::newRow("login") << "/api/auth/login" << false;
    QTest::newRow("refresh") << "/api/auth/refresh" << false;
    QTest::newRow("logout") << "/api/auth/logout" << false;
    QTest::newRow("passkey sign-in options") << "/api/auth/webauthn/authenticate/options" << false;
    QTest::newRow("passkey sign-in verify") << "/api/auth/webauthn/authenticate/verify" << false;
    // The exemption covers the webauthn paths for signing in, not everything below webauthn or
    // auth; registration and profile refresh like other paths.
    QTest::newRow("passkey registration") << "/api/auth/webauthn/register/options" << true;
    QTest::newRow("profile") << "/api/auth/profile" << true;
}

void TestAPIClient::exemptPaths()
{
    QFETCH(QString, path);
    QFETCH(bool, refreshed);
    m_server->route("POST", path, [](const Request &) { return unauthorized(); });
    m_server->api.tokenRefresher = [this]() -> QCoro::Task<bool> {
        ++m_refreshCalls;
        return []() -> QCoro::Task<bool> { co_return true; }();
    };
    // The predicate and the behaviour are checked against the same column, so they cannot drift
    // apart unnoticed.
    QCOMPARE(APIClient::isRefreshExempt(path), !refreshed);
    const auto error = awaitError<APIError>(m_server->api.requestNoContent(path, "POST", json::Empty{}));
    QVERIFY(error);
    QCOMPARE(error->kind(), APIError::Kind::Unauthorized);
    QCOMPARE(m_refreshCalls, refreshed ? 1 : 0);
    // A path that may refresh is sent twice, since the service answers 401 again; an exempt one is
    // sent once.
    QCOMPARE(m_server->requests().size(), refreshed ? 2 : 1);
}

void TestAPIClient::sessionReplaced_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    // Code and message are found inside detail as well as at the top level.
    QTest::newRow("detail object") << QByteArray(
                                          R"({"detail":{"error":"session_replaced","message":"Signed in elsewhere"}})")
                                   << "Signed in elsewhere";
    // The default text stands in when the message is absent.
    QTest::newRow("top level, no message")
        << QByteArray(R"({"error":"session_replaced"})") << "You've been signed in on another device.";
    // The two values are looked up separately: the code comes from the top level here and the
    // message from detail.
    QTest::newRow("code on top, message in detail")
        << QByteArray(R"({"error":"session_replaced","detail":{"message":"On a Mac in Delhi"}})")
        << "On a Mac in Delhi";
    // An empty message is still a message, so it is passed on as it is and the default does not
    // replace it.
    QTest::newRow("empty message passes") << QByteArray(R"({"error":"session_replaced","message":""})") << "";
}

void TestAPIClient::sessionReplaced()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    m_server->route("GET", QStringLiteral("/api/matters"), [body](const Request &) { return Reply::json(body, 401); });
    QStringList told;
    bool onMainThread = false;
    // The lists are compared right after the request ends, so the callback has to run before the
    // error reaches the caller.
    m_server->api.onSessionReplaced = [&](const QString &text) {
        told.append(text);
        onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    };
    m_server->api.tokenRefresher = [this]() -> QCoro::Task<bool> {
        ++m_refreshCalls;
        return []() -> QCoro::Task<bool> { co_return true; }();
    };
    const auto error = awaitError<APIError>(m_server->api.request<Counted>(QStringLiteral("/api/matters"), "GET"));
    QVERIFY(error);
    QCOMPARE(error->kind(), APIError::Kind::Unauthorized);
    // Comparing the whole list also proves that the callback ran exactly once.
    QCOMPARE(told, QStringList{message});
    QVERIFY(onMainThread);
    // The refresher installed above would have succeeded. It must not be called, because a
    // replaced session is over and not just expired.
    QCOMPARE(m_refreshCalls, 0);
    QCOMPARE(m_server->requests().size(), 1);
}

void TestAPIClient::sessionWiring()
{
    auto store = std::make_shared<FakeAuthStore>();
    // The stale access token makes the first request fail with 401, which forces the wiring to go
    // through the store's refresh.
    store->tokens = AuthTokens{QStringLiteral("stale"), QStringLiteral("r1"), std::nullopt};
    connectSession(m_server->api, store);
    m_server->route("GET", QStringLiteral("/api/referrals/me"), [](const Request &r) {
        if (r.header("authorization") != "Bearer fresh")
            return unauthorized();
        return Reply::json(QByteArray(R"({"id":"ref","count":2})"));
    });
    // authProvider reads the store's tokens; tokenRefresher calls its refresh.
    QCOMPARE(await(m_server->api.request<Counted>(QStringLiteral("/api/referrals/me"), "GET")).count, 2);
    QCOMPARE(store->refreshCalls, 1);

    // A replaced session queues a sign-out with the service's message on the main thread.
    m_server->route("GET", QStringLiteral("/api/matters"), [](const Request &) {
        return Reply::json(QByteArray(R"({"error":"session_replaced","message":"Signed in on another Mac"})"), 401);
    });
    QVERIFY(awaitError<APIError>(m_server->api.request<Counted>(QStringLiteral("/api/matters"), "GET")));
    // The sign-out is queued and may not have run when the request ends, so the test lets the
    // event loop turn until it has.
    QTRY_COMPARE(store->signOuts, QStringList{QStringLiteral("Signed in on another Mac")});
    QVERIFY(store->signOutOnMainThread);

    // Once the store is gone the refresher answers false and nothing crashes.
    store.reset();
    // The provider is replaced too, so the client no longer depends on the store for tokens.
    m_server->api.authProvider = [] { return std::optional<AuthTokens>(); };
    // Calls the refresher directly. The store was dropped by the test just above, so the answer
    // false also shows that the wiring does not keep the store alive: an owned store would have
    // refreshed and answered true.
    QCOMPARE(await(m_server->api.tokenRefresher()), false);
    // There is no result to compare; the check is that the call returns with no store to sign out.
    m_server->api.onSessionReplaced(QStringLiteral("ignored"));
}

void TestAPIClient::parseErrorBody_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("parsed");
    // A null QString in the table means the value must be absent, which is not the same as present
    // but empty.
    QTest::addColumn<QString>("code");     // null = absent
    QTest::addColumn<QString>("message");  // null = absent
    QTest::newRow("top level") << QByteArray(R"({"error":"rate_limited","message":"Slow down"})") << true
                               << "rate_limited"
                               << "Slow down";
    // When both levels have a code the one in detail wins: the result is "e" and not "x".
    QTest::newRow("detail object") << QByteArray(R"({"detail":{"error":"e","message":"m"},"error":"x"})") << true << "e"
                                   << "m";
    // A plain text in detail counts as a parsed body but gives neither a code nor a message here.
    QTest::newRow("detail text") << QByteArray(R"({"detail":"Plain explanation"})") << true << QString() << QString();
    QTest::newRow("detail text, code on top")
        << QByteArray(R"({"detail":"x","error":"session_replaced"})") << true << "session_replaced" << QString();
    // A value of the wrong type is treated as absent and does not make the body unparsable.
    QTest::newRow("wrong types") << QByteArray(R"({"error":5,"message":null})") << true << QString() << QString();
    // The top level has to be an object; an array is valid JSON but gives no result.
    QTest::newRow("array") << QByteArray("[1]") << false << QString() << QString();
    QTest::newRow("not JSON") << QByteArray("<html>") << false << QString() << QString();
    QTest::newRow("empty") << QByteArray() << false << QString() << QString();
}

void TestAPIClient::parseErrorBody()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, parsed);
    QFETCH(QString, code);
    QFETCH(QString, message);
    const auto result = APIClient::parseErrorBody(body);
    QCOMPARE(result.has_value(), parsed);
    if (!parsed)
        return;
    // value_or alone cannot tell an absent value from an empty one, so has_value is checked next
    // to it.
    QCOMPARE(result->code.value_or(QString()), code);
    QCOMPARE(result->code.has_value(), !code.isNull());
    QCOMPARE(result->message.value_or(QString()), message);
    QCOMPARE(result->message.has_value(), !message.isNull());

    // Only the exact code ends the session.
    int called = 0;
    m_server->api.onSessionReplaced = [&](const QString &) { ++called; };
    // The call both answers the question and runs the callback when the answer is yes, so calling
    // it twice for one reply would report the end of the session twice.
    QCOMPARE(m_server->api.isSessionReplaced(body), code == u"session_replaced");
    QCOMPARE(called, code == u"session_replaced" ? 1 : 0);
    // The comparison minds upper and lower case.
    QVERIFY(!m_server->api.isSessionReplaced(R"({"error":"SESSION_REPLACED"})"));
}

void TestAPIClient::decodeFailureLogLine()
{
    LogCapture log;
    m_server->route("GET", QStringLiteral("/api/conversations/session/:id"),
                    [](const Request &) { return Reply::json(QByteArray(R"({"id":"a","count":"many"})")); });
    // The query is passed separately, and the expected line holds the path without it.
    QVERIFY(awaitError<APIError>(m_server->api.request<Counted>(QStringLiteral("/api/conversations/session/s1"), "GET",
                                                                {.query = {{"agent_type", "varo"}}})));
    QCOMPARE(LogCapture::lines.size(), 1);
    // The preview is built from the parsed body, not from the bytes received: the reply had id
    // first, while the log shows the keys sorted.
    QCOMPARE(LogCapture::lines.first(),
             QStringLiteral(R"(decode failure path=/api/conversations/session/s1 type=Counted )"
                            R"(error=typeMismatch(path: "count", "Expected to decode Int but found string instead.") )"
                            R"(body_preview={"count":"many","id":"a"})"));

    // Under /api/auth/ the body never reaches the log.
    LogCapture::lines.clear();
    m_server->route("POST", QStringLiteral("/api/auth/login"), [](const Request &) {
        return Reply::json(QByteArray(R"({"access_token":"eyJhbGciOi.secret","user":{}})"));
    });
    // Decoding fails because id and count are missing, while the reply holds a token that must not
    // be written out.
    QVERIFY(
        awaitError<APIError>(m_server->api.request<Counted>(QStringLiteral("/api/auth/login"), "POST", json::Empty{})));
    QCOMPARE(LogCapture::lines.size(), 1);
    // The line is still logged with path and error; just the preview gives way to a marker.
    QVERIFY(LogCapture::lines.first().endsWith(QStringLiteral("body_preview=<omitted>")));
    QVERIFY(!LogCapture::lines.first().contains(QStringLiteral("eyJ")));

    // A list reply is named as a list.
    LogCapture::lines.clear();
    m_server->route("GET", QStringLiteral("/api/account/invoices"),
                    [](const Request &) { return Reply::json(QByteArray(R"({"rows":[]})")); });
    // The reply is an object where a list was asked for, so decoding fails and the log has to name
    // the list type.
    QVERIFY(
        awaitError<APIError>(m_server->api.request<QList<Counted>>(QStringLiteral("/api/account/invoices"), "GET")));
    // value(0) gives an empty string when nothing was logged, so the check fails cleanly instead
    // of reading past the end.
    QVERIFY(LogCapture::lines.value(0).contains(QStringLiteral(" type=QList<Counted> ")));
}

// A refused request keeps its status and (redacted) body in the log; the user
// gets only the body's message.
void TestAPIClient::httpFailureLogLine()
{
    m_server->route("PATCH", QStringLiteral("/api/account/billing-details"), [](const Request &) {
        return Reply::json(
            QByteArray(R"({"error":"invalid_gstin","message":"A GSTIN has 15 characters","token":"t1"})"), 422);
    });
    // Has to be registered before the request. QtTest fails the test if the message does not come,
    // so this is the check of the log line and not a way to hide it.
    QTest::ignoreMessage(QtWarningMsg,
                         "request failed path=/api/account/billing-details status=422 body_preview="
                         R"({"error":"invalid_gstin","message":"A GSTIN has 15 characters",)"
                         R"("token":"<redacted>"})");
    const auto error = awaitError<APIError>(
        m_server->api.request<Counted>(QStringLiteral("/api/account/billing-details"), "PATCH", json::Empty{}));
    QVERIFY(error && error->isHttpStatus(422));
    // The user sees just the message field; code, token and status stay in the log.
    QCOMPARE(error->errorDescription(), QStringLiteral("A GSTIN has 15 characters"));

    // A key written with an escape is the same key: its value never reaches the log.
    m_server->route("POST", QStringLiteral("/api/user-issues"), [](const Request &) {
        return Reply::json(QByteArray(R"({"message":"Rejected","detail":{"t\u006fken":"t1-secret"}})"), 400);
    });
    QTest::ignoreMessage(QtWarningMsg,
                         "request failed path=/api/user-issues status=400 body_preview="
                         R"({"detail":{"token":"<redacted>"},"message":"Rejected"})");
    QVERIFY(awaitError<APIError>(
        m_server->api.request<Counted>(QStringLiteral("/api/user-issues"), "POST", json::Empty{})));

    // Under /api/auth/ the body never reaches the log.
    m_server->route("PATCH", QStringLiteral("/api/auth/profile"), [](const Request &) {
        return Reply::json(QByteArray(R"({"message":"PIN 400001 is not in Goa"})"), 422);
    });
    // This rule goes by path and not by key: the body has no key that would be redacted, yet its
    // text is personal.
    QTest::ignoreMessage(QtWarningMsg, "request failed path=/api/auth/profile status=422 body_preview=<omitted>");
    QVERIFY(awaitError<APIError>(
        m_server->api.request<Counted>(QStringLiteral("/api/auth/profile"), "PATCH", json::Empty{})));
}

void TestAPIClient::bodyPreview_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("preview");
    QTest::newRow("plain") << "/api/matters" << QByteArray(R"({"a":1})") << QByteArray(R"({"a":1})");
    // The same body as in the row before, so the path alone decides.
    QTest::newRow("auth path") << "/api/auth/profile" << QByteArray(R"({"a":1})") << QByteArray("<omitted>");
    // Speech turned into text can hold anything a client said, so no part of it is shown under
    // this path.
    QTest::newRow("voice path") << "/api/voice/transcribe" << QByteArray(R"({"heard":"the client name"})")
                                << QByteArray("<omitted>");
    // The escaped quote inside the value and the space before the colon would trip up a plain text
    // search. Working on parsed JSON handles both, and the output is written again without spaces.
    QTest::newRow("token redacted") << "/api/matters"
                                    << QByteArray(R"({"csrf_token":"c\"1","refresh_token" : "r1","title":"t"})")
                                    << QByteArray(
                                           R"({"csrf_token":"<redacted>","refresh_token":"<redacted>","title":"t"})");
    // The key just has to contain the word, in any case: userPassword matches password.
    QTest::newRow("password redacted") << "/api/user-issues" << QByteArray(R"({"userPassword":"hunter2"})")
                                       << QByteArray(R"({"userPassword":"<redacted>"})");
    // The whole body is redacted before the preview is cut.
    const QByteArray longToken = R"({"x":")" + QByteArray(600, 'a') + R"(","access_token":"secretsecret"})";
    // In the raw body the token starts after more than 600 bytes, but sorting the keys moves it to
    // the front. The text before the first "a" is 34 bytes long, and 34 + 466 = 500. Cutting first
    // would have left broken JSON that could not be redacted by key.
    QTest::newRow("token after the first 500 bytes")
        << "/api/matters" << longToken << QByteArray(R"({"access_token":"<redacted>","x":")") + QByteArray(466, 'a');
    // The opening bracket and quote take 2 bytes, which leaves 498 for the text. The cut result is
    // no longer valid JSON, which is fine for a log.
    QTest::newRow("cut to 500 bytes") << "/api/matters"
                                      << R"([")" + QByteArray(800, 'x') + R"("])"
                                      << R"([")" + QByteArray(498, 'x');
    // "é" is two bytes: 497 ASCII bytes after `["x`, and then it would be cut in the middle.
    QTest::newRow("multi-byte cut") << "/api/matters"
                                    << R"([")" + QByteArray(497, 'x') + "\xc3\xa9\"]"
                                    << R"([")" + QByteArray(497, 'x');
    // A body that cannot be parsed cannot be redacted by key either, so just its length is shown.
    // The next row shows the same for readable text that holds a token.
    QTest::newRow("binary") << "/api/matters" << QByteArray("\x89PNG\xff") << QByteArray("5 bytes, not JSON");
    QTest::newRow("text, not JSON") << "/api/matters" << QByteArray("token=abc") << QByteArray("9 bytes, not JSON");
    // Keys as parsed: an escape in a key hides nothing.
    QTest::newRow("escaped key") << "/api/matters" << QByteArray(R"({"t\u006fken":"t1","P\u0041SSWORD":"p"})")
                                 << QByteArray(R"({"PASSWORD":"<redacted>","token":"<redacted>"})");
    // Under a redacted key the whole value is replaced, be it an object or an array, so nothing
    // nested in it remains.
    QTest::newRow("any depth")
        << "/api/matters" << QByteArray(R"({"a":[{"b":{"secret":{"k":1}}}],"detail":{"session_token":["x"]}})")
        << QByteArray(R"({"a":[{"b":{"secret":"<redacted>"}}],"detail":{"session_token":"<redacted>"}})");
    // A text that is itself JSON is parsed and redacted in turn, then written back as a text with
    // its quotes escaped.
    QTest::newRow("JSON inside a text") << "/api/matters" << QByteArray(R"({"error":"{\"token\":\"t1\"}"})")
                                        << QByteArray(R"({"error":"{\"token\":\"<redacted>\"}"})");
    // An empty body gives an empty preview and not "0 bytes, not JSON".
    QTest::newRow("empty") << "/api/matters" << QByteArray() << QByteArray();
    // Capital letters sort before small ones, which is why Set-Cookie comes ahead of cookie in the
    // output.
    QTest::newRow("authorization redacted")
        << "/api/matters" << QByteArray(R"({"Authorization":"Bearer abc","cookie":"sid=1","Set-Cookie":"sid=2"})")
        << QByteArray(R"({"Authorization":"<redacted>","Set-Cookie":"<redacted>","cookie":"<redacted>"})");
    // Both spellings match, with and without the underscore, and the unrelated key keeps its
    // value.
    QTest::newRow("api keys redacted") << "/api/matters" << QByteArray(R"({"api_key":"k1","apiKey":"k2","n":"x"})")
                                       << QByteArray(R"({"apiKey":"<redacted>","api_key":"<redacted>","n":"x"})");
    // Here the value gives the secret away and not the key: a text that starts with "bearer " in
    // any case is replaced, also inside a list. The bare word with nothing after it stays.
    QTest::newRow("bearer value under any key")
        << "/api/matters" << QByteArray(R"({"echo":"Bearer eyJ.abc","list":["bearer x"],"t":"Bearer"})")
        << QByteArray(R"({"echo":"<redacted>","list":["<redacted>"],"t":"Bearer"})");
}

void TestAPIClient::bodyPreview()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, preview);
    // The function needs no client and no request, so the rows test the redaction by itself.
    QCOMPARE(APIClient::bodyPreview(path, body), preview);
}

// Sets up an application object without a graphical interface, enough for the event loop and the
// network, so the test runs without a display.
QTEST_GUILESS_MAIN(TestAPIClient)
#include "tst_apiclient.moc"
