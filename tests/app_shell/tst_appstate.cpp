#include "appstate.h"
#include "fakenotificationserver.h"
#include "jsonsettings.h"
#include "landed.h"
#include "localfiles.h"
#include "logcapture.h"
#include "mainwindowrun.h"
#include "notificationservice.h"
#include "sessionwiring.h"
#include "standinfixture.h"
#include "testenv.h"
#include "timerclock.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>

using standin::Reply;
using standin::Request;

namespace {

// Set together with tokens(), this makes the auth store count as signed in without a login
// request.
UserProfile someone()
{
    return UserProfile{.id = QStringLiteral("u1"),
                       .email = QStringLiteral("asha@example.in"),
                       .fullName = QStringLiteral("Asha Menon")};
}

// Only the access token varies. Two calls without an argument compare equal, which
// authProviderFollowsTheStore() relies on, and the third value is what it expects in the
// x-csrf-token header.
AuthTokens tokens(const QString &access = QStringLiteral("access-1"))
{
    return AuthTokens{access, QStringLiteral("refresh-1"), QStringLiteral("csrf-1")};
}

// Builds the body of a successful login: three tokens and the user. The CSRF token carries the
// SECRET marker too, so wholeSessionLogsNoSecret() covers it although callers pass only the other
// two.
QByteArray signInReply(const char *access, const char *refresh)
{
    const QJsonObject user{
        {"id", "u-1"}, {"email", "asha@rao.law"}, {"first_name", "Asha"}, {"created_at", "2024-05-01T10:20:30.250Z"}};
    return QJsonDocument(QJsonObject{{"access_token", access},
                                     {"refresh_token", refresh},
                                     {"csrf_token", "csrf-SECRET-1"},
                                     {"user", user}})
        .toJson(QJsonDocument::Compact);
}

// A file that cannot be opened gives "<missing>" and not an empty array, so a failed comparison
// tells a deleted file from one that was emptied.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

}  // namespace

// The private bases supply what the tests use unqualified, such as m_server, startService() and
// m_notifications. Qt Test runs each private slot as a test, apart from the reserved names
// initTestCase, init and cleanup and the _data functions, so a helper must not be declared in that
// section.
class AppStateTest : public QObject, private mainwindowrun::Service, private mainwindowrun::Notifications {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this once, first. If the isolation check fails no test runs, so nothing here
    // touches the user's real configuration.
    void initTestCase()
    {
        QVERIFY(testenv::isolated());
        registerNotifications();
    }

    void init()
    {
        testenv::resetConfig();
        // With this variable set, usage and billing fill in sample figures without a request.
        // Clearing it covers a value inherited from the shell as well as the one
        // signOutResetsEveryUserStore() sets.
        qunsetenv("CORVANTA_DEV_BYPASS_AUTH");
        startService();
    }

    void cleanup() { stopService(); }

    // The graph is built in its fixed order, every store shares the one client,
    // the stream-reacting stores are registered, and nothing is sent.
    void construction()
    {
        AppState app(nullptr);
        // The whole list is compared in order, so adding, removing or moving a construction step
        // means changing it here as well.
        QCOMPARE(app.constructionLog(),
                 (QStringList{"api", "auth", "callbacks", "eventBus", "onSignOut", "eventTransformer", "activeChat",
                              "sessionList", "vault", "matters", "referrals", "ovia", "announcement", "usage",
                              "devices", "billing", "invoices"}));
        QCOMPARE(app.api()->baseURL(), m_server->baseUrl());

        // These compare addresses: the stores must use the very same client object, since a second
        // client with the same base URL would not share its callbacks.
        QCOMPARE(&app.auth()->api(), app.api());
        QCOMPARE(&app.devices()->api(), app.api());
        QVERIFY(app.eventTransformer()->busSubscription().has_value());
        QVERIFY(!app.activeChat()->subscription().isNull());
        QVERIFY(!app.announcement()->subscription().isNull());
        QVERIFY(app.auth()->onSignOut());
        QVERIFY(!app.auth()->isAuthenticated());
        QVERIFY(!app.eventBus()->isRunning());
        QVERIFY(app.activeMattersByRecency().isEmpty());

        // A request just started might not have reached the server yet, so an empty list would
        // prove little on its own. The round trip goes through the same client first and does not
        // itself appear in requestPaths().
        QVERIFY(m_server->roundTrip(app.api()));
        QCOMPARE(m_server->requestPaths(), QStringList());
    }

    // authProvider reads the auth store's tokens at the moment of each request.
    void authProviderFollowsTheStore()
    {
        AppState app(nullptr);
        QVERIFY(!app.api()->authProvider());
        // The tokens are set after the graph was built, so a provider that had copied them at
        // construction would still return nothing on the next line.
        app.auth()->setCurrentTokens(tokens());
        QCOMPARE(app.api()->authProvider(), std::optional<AuthTokens>(tokens()));

        m_server->route("GET", QStringLiteral("/api/announcements/active"),
                        [](const Request &) { return Reply::json("{}"); });
        QCoro::waitFor(app.announcement()->refresh());
        QCOMPARE(m_server->requests().size(), 1);
        QCOMPARE(m_server->requests()[0].header("authorization"), QByteArray("Bearer access-1"));
        QCOMPARE(m_server->requests()[0].header("x-csrf-token"), QByteArray("csrf-1"));
    }

    // authProvider keeps the auth store alive; the refresher and the session
    // hook hold it weakly and do nothing once it is gone.
    void callbackOwnership()
    {
        // AuthStore is built on a reference to this client, so the client is declared first and is
        // destroyed last.
        APIClient api(m_server->baseUrl());
        auto auth = std::make_shared<AuthStore>(api);
        connectSession(api, auth);
        // A QPointer turns null when its object is destroyed and does not own it, so it can watch
        // the store without keeping it alive.
        const QPointer<AuthStore> watch(auth.get());

        auth.reset();
        QVERIFY2(watch, "authProvider holds the auth store");
        // The provider still runs after the local pointer is gone. It returns an empty optional
        // because no tokens were ever set.
        QVERIFY(!api.authProvider());

        // Assigning an empty function destroys the old one together with the shared pointer it
        // captured, which was the last owner of the store.
        api.authProvider = {};
        QVERIFY2(!watch, "nothing else holds it");
        // With the store gone the refresher reports failure, so a caller waiting on it gets an
        // answer and not a hang.
        QCOMPARE(QCoro::waitFor(api.tokenRefresher()), false);
        api.onSessionReplaced(QStringLiteral("Signed in elsewhere"));
        QVERIFY(m_server->roundTrip(&api));
        QCOMPARE(m_server->requestPaths(), QStringList());
    }

    // A whole session, with every log line of every category captured (debug
    // included): sign-in after a wrong password, a 401 on the stream and on a
    // request at once (one refresh for both), events with garbage among them, a
    // dropped connection, a 500, the sign-out. No token and no password is logged.
    void wholeSessionLogsNoSecret()
    {
        // Set before the capture starts, so that debug lines, which are often off by default, are
        // emitted and can be checked. The rules are cleared again after the session.
        QLoggingCategory::setFilterRules(QStringLiteral("app.corvanta.desktop.*=true"));
        LogCapture capture({});
        {
            // The event stream's waits run on a clock the test moves on.
            TimerClock clock{TimerClock::Manual};
            // The clock is declared first because the bus keeps a pointer to it. Both live in an
            // inner block, so the app is torn down before the log is read and lines logged during
            // teardown are checked too.
            AppState app(nullptr, EventBusTiming{.clock = &clock});
            int refreshes = 0;
            // Each sensitive value in this test contains SECRET, so one search covers them all.
            // The refusal quotes pw-SECRET-9, which was never typed, so logging the server's error
            // text would be caught as well.
            m_server->route("POST", "/api/auth/login", [](const Request &r) {
                if (r.json().object().value("password") != QStringLiteral("pw-SECRET-0"))
                    return Reply::json(
                        QByteArray(R"({"error":"invalid_credentials","message":"Bad password pw-SECRET-9"})"), 401);
                return Reply::json(signInReply("acc-SECRET-1", "ref-SECRET-1"));
            });
            // Only the first refresh token is accepted. The reply is marked as delayed, which lets
            // holdDelayedReplies() keep it back until releaseHeld().
            m_server->route("POST", "/api/auth/refresh", [&refreshes](const Request &r) {
                ++refreshes;
                if (!r.body.contains("ref-SECRET-1"))
                    return Reply::json(QByteArray(R"({"error":"bad refresh"})"), 401);
                return Reply::json(QByteArray(R"({"access_token":"acc-SECRET-2","refresh_token":"ref-SECRET-2"})"))
                    .after(1);
            });
            // Accepts only the second access token, so the one handed out at login counts as
            // expired from the start and the first board request must go through a refresh.
            m_server->route("GET", "/api/matters/board", [](const Request &r) {
                if (r.header("authorization") != "Bearer acc-SECRET-2")
                    return Reply::json(QByteArray(R"({"error":"token_expired","token":"acc-SECRET-1"})"), 401);
                return Reply::json(QByteArray(R"({"matters":[],"unassigned":{"sessions":[]}})"));
            });
            int streams = 0;
            // The stream passes its token in the query, not in a header. Refused attempts return
            // before the counter moves, so streams counts accepted connections: the first opens a
            // stream, the second gets the 500.
            m_server->route("GET", "/api/events", [&streams](const Request &r) {
                if (r.queryValue("access_token") != u"acc-SECRET-2")
                    return Reply::json(QByteArray(R"({"error":"expired","access_token":"acc-SECRET-1"})"), 401);
                return ++streams == 2 ? Reply::json(QByteArray(R"({"error":"boom"})"), 500) : Reply::eventStream();
            });
            m_server->route("POST", "/api/auth/logout", [](const Request &) { return Reply::empty(204); });

            QCoro::waitFor(app.auth()->login(QStringLiteral("asha@rao.law"), QStringLiteral("pw-SECRET-wrong")));
            // The text shown is the app's own wording, not the message in the server's reply.
            QCOMPARE(app.auth()->lastError(), QStringLiteral("Incorrect email or password."));
            QCoro::waitFor(app.auth()->login(QStringLiteral("asha@rao.law"), QStringLiteral("pw-SECRET-0")));
            QVERIFY(app.auth()->isAuthenticated());

            // The stream and a request meet the expired token together: the
            // refresh is held until both have been refused.
            m_server->holdDelayedReplies(true);
            app.eventBus()->connect();
            // The coroutine starts at the call and is awaited further down. Waiting for it here
            // would block, as it depends on the refresh reply being held.
            auto listed = app.sessionList()->refresh();
            QTRY_COMPARE(m_server->heldDelays().size(), 1);
            QTRY_VERIFY(!m_server->requestsTo("/api/events").isEmpty() &&
                        !m_server->requestsTo("/api/matters/board").isEmpty());
            // The server having both requests does not mean the client has handled both refusals,
            // so pending events are processed before the refresh is let go.
            QVERIFY(testing::drainPostedEvents());
            m_server->releaseHeld();
            m_server->holdDelayedReplies(false);
            QCoro::waitFor(std::move(listed));
            QVERIFY(QTest::qWaitFor([&] { return app.eventBus()->isConnected(); }, 5000));
            // Both callers were refused while one refresh was in flight and had to share it. A
            // refresh each would make this 2.
            QCOMPARE(refreshes, 1);
            QCOMPARE(app.auth()->currentTokens()->accessToken, QStringLiteral("acc-SECRET-2"));
            QCOMPARE(app.sessionList()->lastError(), std::nullopt);

            m_server->sendEvent("1-1", R"({"type":"progress","data":{"token":"acc-SECRET-2"},"session_id":"s"})");
            // The raw lines end in a single newline, and the event-stream format closes an event
            // only at a blank line. The parser therefore meets JSON cut off in mid-object, an
            // unknown type and a line that is no known field, each carrying a marked value.
            m_server->sendRaw("data: {\"type\":\"message\",\"data\":{\"content\":\"acc-SECRET-2 pw-SECRET-0\"\n");
            m_server->sendRaw("data: {\"type\":\"mystery\",\"data\":{\"password\":\"pw-SECRET-0\"}}\n");
            m_server->sendRaw("garbage acc-SECRET-2\n");
            // An event after them: once it is in, the client has read them too.
            m_server->sendEvent("1-2", R"({"type":"progress","data":{}})");
            QTRY_COMPARE(app.eventBus()->lastEventID(), std::optional<QString>(QStringLiteral("1-2")));
            m_server->dropStreams();
            // The stream backs off for 6 s, then meets the 500.
            QVERIFY(QTest::qWaitFor([&] { return !clock.pendingDelays().isEmpty(); }));
            QCOMPARE(clock.pendingDelays(), QList<std::chrono::milliseconds>{std::chrono::seconds(6)});
            // Still 1: nothing reconnects until the manual clock moves. Advancing it by the full 6
            // s brings the second connection.
            QCOMPARE(streams, 1);
            clock.advance(std::chrono::seconds(6));
            QVERIFY(QTest::qWaitFor([&] { return streams == 2; }));

            QCoro::waitFor(app.auth()->signOut());
            QVERIFY(!app.auth()->isAuthenticated());
            QCOMPARE(m_server->requestsTo("/api/auth/logout").size(), 1);
        }
        QLoggingCategory::setFilterRules(QString());
        const QString log = capture.lines().join(u'\n');
        // Guards the next check, which an empty capture would pass without proving anything.
        QVERIFY2(capture.lines().size() >= 5, qPrintable(log));
        QVERIFY2(!log.contains(QStringLiteral("SECRET")), qPrintable(log));
    }

    // A settings file that cannot be read is left byte for byte as it was, while
    // the app signs in and a setting changes; the app says which file it was.
    void unreadableSettingsFileIsLeftAlone_data()
    {
        // Each row runs the test once, with init() and cleanup() around it. The rows fail in
        // different ways: JSON cut off inside a number, text that is no JSON at all, and valid
        // JSON whose root is an array and not an object.
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("truncated") << QByteArray(
            "{\n  \"APIBaseURL\": \"https://law.example\",\n  \"voice.speed\": 0.");
        QTest::newRow("not JSON") << QByteArray("APIBaseURL = https://law.example\n");
        QTest::newRow("array") << QByteArray("[\"https://law.example\"]");
    }

    void unreadableSettingsFileIsLeftAlone()
    {
        QFETCH(QByteArray, content);
        const QString path = JsonSettings::standardPath();
        {
            // The inner scope closes the file, which flushes it, so the bad content is on disk
            // before the app is built.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(content);
        }
        // The server for this run comes from the second file.
        auto suite = JsonSettings::suite();
        suite->setValue(QStringLiteral("APIBaseURL"), m_server->baseUrl().toString());
        suite->sync();

        AppState app(nullptr);
        // The truncated row names another address in its readable part, so this also shows that
        // nothing was salvaged from the broken file.
        QCOMPARE(app.api()->baseURL(), m_server->baseUrl());
        QVERIFY2(app.settingsNotice().contains(path), qPrintable(app.settingsNotice()));
        QVERIFY(app.settingsNotice().contains(QStringLiteral("left it as it was")) ||
                app.settingsNotice().contains(QStringLiteral("was left as it was")));

        m_server->route("POST", "/api/auth/login",
                        [](const Request &) { return Reply::json(signInReply("acc-1", "ref-1")); });
        QCoro::waitFor(app.auth()->login(QStringLiteral("asha@rao.law"), QStringLiteral("pw")));
        QVERIFY(app.auth()->isAuthenticated());
        // The change takes effect for the running app and can be read back, while the byte
        // comparison below shows that it did not reach the unreadable file.
        JsonSettings::standard()->setValue(QStringLiteral("chat.verifierEnabled"), true);
        QCOMPARE(JsonSettings::standard()->value(QStringLiteral("chat.verifierEnabled")), QVariant(true));
        QCoro::waitFor(app.auth()->signOut());

        // Compared only after the sign-in, the setting change and the sign-out, since each of them
        // is a moment at which settings might be written.
        QCOMPARE(fileBytes(path), content);
        app.dismissSettingsNotice();
        QCOMPARE(app.settingsNotice(), QString());
    }

    // The sign-out hook holds the bus weakly.
    void signOutHookOwnership()
    {
        APIClient api(m_server->baseUrl());
        AuthStore auth(api);
        int after = 0;
        {
            // The provider returns fixed tokens and does not use the auth store, so the sign-out
            // hook is the only link between the store and the bus.
            EventBus bus(api.baseURL(), [] { return std::optional<AuthTokens>(tokens()); });
            AppState::wireSignOut(auth, bus, [&after] { ++after; });
            bus.connect();
            // True as soon as connect() returns. Running means the bus is trying to hold a stream,
            // not that one is open, so no events route is needed.
            QVERIFY(bus.isRunning());
            // The first pair of parentheses fetches the hook and the second calls it. This runs
            // the hook alone, without the rest of a sign-out.
            auth.onSignOut()();
            QVERIFY(!bus.isRunning());
            QCOMPARE(after, 1);
        }
        auth.onSignOut()();  // the bus is gone: only the rest runs
        QCOMPARE(after, 2);
    }

    // A 401 "session_replaced" signs out with the server's message, after the
    // request has returned.
    void sessionReplacedSignsOut()
    {
        AppState app(nullptr);
        app.auth()->setCurrentUser(someone());
        app.auth()->setCurrentTokens(tokens());
        QVERIFY(app.auth()->isAuthenticated());
        // The error code decides what a 401 does: "session_replaced" ends the session, while the
        // "token_expired" reply in wholeSessionLogsNoSecret() leads to a refresh and a retry.
        m_server->route("GET", QStringLiteral("/api/announcements/active"), [](const Request &) {
            return Reply::json(R"({"error":"session_replaced","message":"You signed in on another computer."})", 401);
        });
        m_server->route("POST", QStringLiteral("/api/auth/logout"), [](const Request &) { return Reply::empty(); });
        QCoro::waitFor(app.announcement()->refresh());
        QVERIFY(app.auth()->isAuthenticated());  // not yet: the sign-out runs in its own task
        QTRY_VERIFY(!app.auth()->isAuthenticated());
        QTRY_COMPARE(app.auth()->lastError(),
                     std::optional<QString>(QStringLiteral("You signed in on another computer.")));
    }

    // The refresher goes through the auth store's refresh.
    void tokenRefresherRefreshes()
    {
        AppState app(nullptr);
        app.auth()->setCurrentUser(someone());
        app.auth()->setCurrentTokens(tokens(QStringLiteral("stale")));
        // Unlike a sign-in reply, this one has no user and no CSRF token, and the new access token
        // must be stored all the same.
        m_server->route("POST", QStringLiteral("/api/auth/refresh"), [](const Request &) {
            return Reply::json(R"({"access_token":"fresh","refresh_token":"refresh-2"})");
        });
        QCOMPARE(QCoro::waitFor(app.api()->tokenRefresher()), true);
        QCOMPARE(app.auth()->currentTokens()->accessToken, QStringLiteral("fresh"));
        QCOMPARE(m_server->requestsTo(QStringLiteral("/api/auth/refresh")).size(), 1);
    }

    // Each navigation call is one request, carried as made.
    void navigationRequests()
    {
        AppState app(nullptr);
        // The spy records each emission with its arguments. Going to Vault twice must give two
        // entries, so dropping a repeated destination as "no change" would fail here.
        QSignalSpy requests(&app, &AppState::navigationRequested);
        app.navigate(AppDestination::Vault);
        app.navigate(AppDestination::Vault);
        app.navigate(AppDestination::Chat, AppDestination::Conversation, QStringLiteral("s-1"));
        QCOMPARE(requests.size(), 3);
        // The second call passed only a destination, so this also fixes the defaults of the other
        // two arguments: AsLeft and an empty string.
        QCOMPARE(requests[1], (QVariantList{QVariant::fromValue(AppDestination::Vault),
                                            QVariant::fromValue(AppDestination::AsLeft), QString()}));
        QCOMPARE(requests[2], (QVariantList{QVariant::fromValue(AppDestination::Chat),
                                            QVariant::fromValue(AppDestination::Conversation), QStringLiteral("s-1")}));
    }

    // Sign-out stops the stream and leaves nothing of the user in any store.
    void signOutResetsEveryUserStore()
    {
        AppState app(nullptr);
        app.auth()->setCurrentUser(someone());
        app.auth()->setCurrentTokens(tokens());
        m_server->route("POST", QStringLiteral("/api/auth/logout"), [](const Request &) { return Reply::empty(); });
        m_server->route("GET", QStringLiteral("/api/events"), [](const Request &) { return Reply::eventStream(); });

        app.eventBus()->connect();
        app.activeChat()->openSession(QStringLiteral("s-1"));
        // The stores are filled through their setters, which leaves the sign-out as the only thing
        // under test and needs no route for each store.
        app.sessionList()->setSessions({ChatSession{.id = QStringLiteral("s-1"), .title = QStringLiteral("Bail")}});
        app.announcement()->setAnnouncements({Announcement{
            .id = QStringLiteral("a"), .title = QStringLiteral("t"), .body = {}, .severity = QStringLiteral("info")}});
        SignedInDevice device;
        device.id = QStringLiteral("d1");
        app.devices()->setDevices({device});
        app.invoices()->setRows({InvoiceStore::sampleInvoice()});
        app.referrals()->setSummary(ReferrerSummary{.code = QStringLiteral("VARO-A1B2C3"), .required = 10});
        qputenv("CORVANTA_DEV_BYPASS_AUTH", "1");  // sample figures without a request
        QCoro::waitFor(app.usage()->refresh());
        QCoro::waitFor(app.billing()->load());
        qunsetenv("CORVANTA_DEV_BYPASS_AUTH");
        // Shows that the two stores really hold figures. Without this the comparisons after
        // sign-out would also pass for stores that were never filled.
        QVERIFY(app.usage()->values().hasSubscription);
        QVERIFY(app.billing()->values().firmOrChambers);

        QCoro::waitFor(app.auth()->signOut());
        QVERIFY(!app.auth()->isAuthenticated());
        QVERIFY(!app.eventBus()->isRunning());
        QVERIFY(!app.activeChat()->sessionID());
        QVERIFY(app.activeChat()->messages().isEmpty());
        QVERIFY(app.sessionList()->sessions().isEmpty());
        QVERIFY(app.announcement()->announcements().isEmpty());
        QVERIFY(app.devices()->devices().isEmpty());
        // Comparing with a default-constructed value checks the whole set of figures at once, not
        // just the flag tested above.
        QCOMPARE(app.usage()->values(), UsageValues{});
        QCOMPARE(app.billing()->values(), dashboard::BillingValues{});
        QCOMPARE(app.invoices()->count(), 0);
        QVERIFY(!app.referrals()->hasSummary());
        QVERIFY(app.notifications()->issued().isEmpty());
        QCOMPARE(m_server->requestsTo(QStringLiteral("/api/auth/logout")).size(), 1);
    }

    // Vault previews never outlive the run or the user: the folder (private,
    // as the app makes it) is emptied when the app starts and at sign-out.
    void previewsGoAtStartAndSignOut()
    {
        // A temporary store is used only to learn the folder's path, so the file can be planted
        // before any AppState exists.
        const QString folder = VaultStore(nullptr).previewFolder();
        // A true result means failure, hence the negation.
        QVERIFY(!localfiles::makePrivateFolder(folder));
        // Writes a small file and reports whether all 7 bytes of "private" were accepted. The
        // QFile closes on return, so the file is complete before the app looks at the folder.
        const auto leave = [&folder](const QString &name) {
            QFile file(QDir(folder).filePath(name));
            return file.open(QIODevice::WriteOnly) && file.write("private") == 7;
        };
        QVERIFY(leave(QStringLiteral("Left by a crash (d1).docx")));
        AppState app(nullptr);
        // Hidden files are listed too, since a plain listing would miss a leftover whose name
        // starts with a dot.
        QVERIFY(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());

        app.auth()->setCurrentUser(someone());
        app.auth()->setCurrentTokens(tokens());
        m_server->route("POST", QStringLiteral("/api/auth/logout"), [](const Request &) { return Reply::empty(); });
        // Planted while the app is running, so this time the sign-out has to remove it, not the
        // start.
        QVERIFY(leave(QStringLiteral("Bail memo (d2).docx")));
        QCoro::waitFor(app.auth()->signOut());
        QVERIFY(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    // A long turn's completion posts "Research complete" through the
    // notification service.
    void longTurnPostsNotification()
    {
        if (!m_haveNotifications)
            QSKIP("no session bus for the fake notification server");
        AppState app(nullptr);
        // An empty player keeps the test silent.
        app.activeChat()->setCompletionSoundPlayer([] {});
        app.activeChat()->setSessionID(QStringLiteral("s-9"));
        ChatMessage answer{};
        answer.id = QStringLiteral("m1");
        answer.role = MessageRole::assistant;
        answer.content = QStringLiteral("Section 138 complaints must be filed within one month.");
        app.activeChat()->setMessages({answer});

        // The fake notification server is registered once for all tests, so its list may already
        // hold entries. The test looks for one more, not for a total of one.
        const qsizetype before = m_notifications->notifications().size();
        app.activeChat()->finishLongTurn(150.0);
        QTRY_COMPARE(m_notifications->notifications().size(), before + 1);
        QCOMPARE(m_notifications->notifications().last().summary, QStringLiteral("Research complete"));
        QCOMPARE(m_notifications->notifications().last().body, answer.content);
        // The server can have the notification before the app has recorded it as issued, so this
        // needs a wait of its own.
        QTRY_VERIFY(!app.notifications()->issued().isEmpty());

        // And sign-out forgets it, so a click cannot open it for the next user.
        QCoro::waitFor(app.auth()->signOut());
        QVERIFY(app.notifications()->issued().isEmpty());
    }

    // The conversation list shows a new chat's conversation once the service has
    // acknowledged it, without the matters screen: the reply's session id
    // reloads the list, and so does each "session_update" on the stream (here
    // for a conversation begun elsewhere).
    void acknowledgedConversationsAreListed()
    {
        QJsonArray unassigned;  // the board's unassigned column, as the service holds it
        const auto conversation = [](const char *id, const char *title) {
            return QJsonObject{{"session_id", id},
                               {"title", title},
                               {"last_message_at", "2026-12-14T09:30:00Z"},
                               {"message_count", 1}};
        };
        unassigned.append(conversation("s-old", "Cheque bounce notice"));
        // The column is captured by reference, so each request gets the board as it stands then,
        // including conversations added later in the test.
        m_server->route("GET", "/api/matters/board", [&unassigned](const Request &) {
            return Reply::json(QJsonDocument(
                QJsonObject{{"matters", QJsonArray()}, {"unassigned", QJsonObject{{"sessions", unassigned}}}}));
        });
        m_server->route("POST", "/api/research", [&](const Request &) {
            // New conversations go to the front, which the check on sessions().first() below
            // depends on.
            unassigned.prepend(conversation("s-new", "Bail conditions under the BNSS"));
            return Reply::json(QJsonDocument(QJsonObject{{"session_id", "s-new"}, {"turn_id", "t-1"}}));
        });
        m_server->route("GET", "/api/events", [](const Request &) { return Reply::eventStream(); });

        AppState app(nullptr);
        app.auth()->setCurrentTokens(tokens());
        QCoro::waitFor(app.sessionList()->refresh());
        QVERIFY(app.sessionList()->holds(QStringLiteral("s-old")));

        QCoro::waitFor(app.activeChat()->send(QStringLiteral("Bail conditions under the BNSS")));
        QCOMPARE(app.activeChat()->sessionID(), std::optional<QString>(QStringLiteral("s-new")));
        // The stream is not connected yet, so the reload can only come from the session id in the
        // reply. It may still be running when send() returns, hence the wait.
        QTRY_VERIFY(app.sessionList()->holds(QStringLiteral("s-new")));
        QCOMPARE(app.sessionList()->sessions().first().title, QStringLiteral("Bail conditions under the BNSS"));

        // Opening a conversation the list holds reloads nothing.
        const qsizetype loads = m_server->requestsTo(QStringLiteral("/api/matters/board")).size();
        app.activeChat()->setSessionID(QStringLiteral("s-old"));
        // Gives a reload, if one was wrongly started, time to reach the server before the count is
        // compared.
        QVERIFY(m_server->roundTrip(app.api()));
        QCOMPARE(m_server->requestsTo(QStringLiteral("/api/matters/board")).size(), loads);

        app.eventBus()->connect();
        // The event is sent once and only to open streams, so the connection must be up first.
        QTRY_VERIFY(app.eventBus()->isConnected());
        unassigned.prepend(conversation("s-phone", "Drafted on the phone"));
        // The event names no conversation, so the list can learn of "s-phone" only by loading the
        // board again.
        m_server->sendEvent("1-1", R"({"type":"session_update","data":{}})");
        QTRY_VERIFY(app.sessionList()->holds(QStringLiteral("s-phone")));
        app.eventBus()->disconnect();
    }
};

// The Q_OBJECT class is defined in a source file and not in a header, so its moc output has to be
// included after the class.
QTEST_MAIN(AppStateTest)
#include "tst_appstate.moc"
