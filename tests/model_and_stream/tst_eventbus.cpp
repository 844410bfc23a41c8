#include "describeevent.h"
#include "eventbus.h"
#include "eventtransformer.h"
#include "landed.h"
#include "logcapture.h"
#include "standinfixture.h"

#include <QCoroTimer>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

constexpr int kWaitMs = 5000;

// Short durations with the same shape as the real ones.
EventBus::Timing fastTiming()
{
    return EventBus::Timing{
        .authWait = 40ms, .inactivityTimeout = 60s, .longConnection = 400ms, .backoffUnit = 40ms, .backoffCap = 400ms};
}

QByteArray envelope(const char *type, const QByteArray &data = "{}", const char *session = "s1",
                    const char *turn = "t1")
{
    return R"({"type":")" + QByteArray(type) + R"(","data":)" + data + R"(,"session_id":")" + session +
           R"(","turn_id":")" + turn + R"("})";
}

// Three events of a resumable stream; the second holds Devanagari text.
QByteArray cutEvent(int n)
{
    const QByteArray id = "5-" + QByteArray::number(n);
    const QByteArray turn = "t" + QByteArray::number(n);
    const QByteArray body =
        n == 2 ? envelope("thinking", "{\"text\":\"\xE0\xA4\xA8\xE0\xA4\xAE\"}", "s1", turn.constData())
               : envelope("progress", "{}", "s1", turn.constData());
    return "id: " + id + "\ndata: " + body + "\n\n";
}

QByteArray cutStream()
{
    return cutEvent(1) + cutEvent(2) + cutEvent(3);
}

enum class Clock { System, Manual };

// A bus against the stand-in, recording what its subscriber receives. On the
// manual clock its waits (checks, back-off) run only when the test moves
// `clock` on, and an attempt lasts as long as the test says.
struct Fixture {
    explicit Fixture(Clock which) : Fixture(fastTiming(), {}, which) {}
    explicit Fixture(EventBus::Timing timing = fastTiming(), const QString &basePath = {}, Clock which = Clock::System)
    {
        if (which == Clock::Manual)
            timing.clock = &clock;
        QUrl base = server.baseUrl();
        base.setPath(basePath);
        bus = std::make_unique<EventBus>(base, server.tokenProvider(), timing);
        bus->subscribe([this](const SSEEvent &e) {
            received << e.id.value_or("nil") + u' ' + e.type + u' ' + e.sessionID.value_or("nil") + u' ' +
                            e.turnID.value_or("nil");
        });
    }
    bool waitForStreams(int n)
    {
        return QTest::qWaitFor([&] { return server.openStreamCount() == n; }, kWaitMs);
    }
    bool waitForConnected(bool up = true)
    {
        return QTest::qWaitFor([&] { return bus->isConnected() == up; }, kWaitMs);
    }
    bool waitForReceived(int n)
    {
        return QTest::qWaitFor([&] { return received.size() >= n; }, kWaitMs);
    }

    TimerClock clock{TimerClock::Manual};  // declared first: it outlives the bus
    StandinFixture server{AuthTokens{"tok-1", "refresh-1", "csrf-1"}};
    std::unique_ptr<EventBus> bus;
    QStringList received;
};

}  // namespace

class EventBusTest : public QObject {
    Q_OBJECT
private slots:
    void requestCarriesOnlyTheTokenQuery();
    void baseURLWithPathAndEncodedToken();
    void deliversEventsInStreamOrder();
    void resumesFromTheLastValidId();
    void cutBodyResumesWhole_data();
    void cutBodyResumesWhole();
    void backsOffAfterShortAttempts();
    void longConnectionResetsTheBackoff();
    void inactivityTimeout();
    void unauthorizedReplyRefreshes();
    void refusedAgainBacksOff();
    void unauthorizedRefreshSignsOut();
    void authErrorReconnectsAtOnce();
    void authErrorWhileRefreshIsDown();
    void authErrorRefreshes();
    void authErrorSignsOut_data();
    void authErrorSignsOut();
    void waitsForTokens();
    void connectTwiceStartsOneLoop();
    void disconnectStartsOver();
    void eventsPostedBeforeDisconnectAreDelivered();
    void devModeOpensNothing();
    void transformerDeliversTypedEvents();
};

void EventBusTest::requestCarriesOnlyTheTokenQuery()
{
    Fixture f;
    LogCapture capture({CORVANTA_APP_ID ".sse"});
    QSignalSpy changed(f.bus.get(), &EventBus::isConnectedChanged);
    f.bus->connect();
    QVERIFY(f.waitForConnected());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(capture.lines(), QStringList{"info: SSE connected status=200"});

    QCOMPARE(f.server.streamConnections().size(), 1);
    const standin::Request &r = f.server.streamConnections().first();
    QCOMPARE(r.method, QByteArray("GET"));
    QCOMPARE(r.path, QString("/api/events"));
    QCOMPARE(r.rawTarget, QByteArray("/api/events?access_token=tok-1"));
    QCOMPARE(r.header("accept"), QByteArray("text/event-stream"));
    QVERIFY(!r.hasHeader("authorization"));
    QVERIFY(!r.hasHeader("x-csrf-token"));
    QVERIFY(!r.hasHeader("last-event-id"));
    QVERIFY(!r.hasHeader("cookie"));
    QVERIFY(!r.header("user-agent").startsWith("Corvanta"));
}

void EventBusTest::baseURLWithPathAndEncodedToken()
{
    Fixture f(fastTiming(), "/service/");
    f.server.route("GET", "/service/api/events",
                   [](const standin::Request &) { return standin::Reply::eventStream(); });
    f.server.tokens = AuthTokens{"a+b/c=d&e f", {}, {}};
    f.bus->connect();
    QVERIFY(f.waitForConnected());
    const standin::Request &r = f.server.streamConnections().first();
    QCOMPARE(r.path, QString("/service/api/events"));
    QCOMPARE(r.rawTarget, QByteArray("/service/api/events?access_token=a%2Bb%2Fc%3Dd%26e%20f"));
    QCOMPARE(r.queryValue("access_token"), QString("a+b/c=d&e f"));
}

void EventBusTest::deliversEventsInStreamOrder()
{
    Fixture f;
    f.bus->connect();
    QVERIFY(f.waitForStreams(1));
    // One event split over three chunks, a character split between two, several events in one chunk.
    f.server.sendRaw("id: 1-1\ndata: " + envelope("progress").left(20));
    f.server.sendRaw(envelope("progress").mid(20) + "\n\ndata: {\"type\":\"thinking\",\"data\":{\"text\":\"\xE0\xA4");
    f.server.sendRaw("\xA8\"}}\r\n\r\n: keep-alive\n");
    f.server.sendRaw("id: 1-2\ndata: " + envelope("message", "{}", "s2", "t2") +
                     "\ndata: not json\ndata: " + envelope("workflow_complete") + "\n");
    QVERIFY(f.waitForReceived(4));
    QCOMPARE(f.received, (QStringList{"1-1 progress s1 t1", "nil thinking nil nil", "1-2 message s2 t2",
                                      "nil workflow_complete s1 t1"}));
    QCOMPARE(f.bus->lastEventID(), std::optional<QString>("1-2"));
}

void EventBusTest::resumesFromTheLastValidId()
{
    Fixture f;
    f.bus->connect();
    QVERIFY(f.waitForStreams(1));
    f.server.sendEvent("7-3", envelope("progress"));
    f.server.sendEvent("abc", envelope("progress"));  // delivered, but not an id to resume from
    f.server.sendEvent("", envelope("progress"));
    f.server.sendEvent("7-4", "not json");  // the id still advances
    f.server.sendEvent({}, envelope("progress"));
    QVERIFY(f.waitForReceived(4));
    QCOMPARE(f.received,
             (QStringList{"7-3 progress s1 t1", "abc progress s1 t1", " progress s1 t1", "nil progress s1 t1"}));
    QCOMPARE(f.bus->lastEventID(), std::optional<QString>("7-4"));

    f.server.closeStreams();
    QVERIFY(f.waitForConnected(false));
    QVERIFY(QTest::qWaitFor([&] { return f.server.streamConnections().size() == 2; }, kWaitMs));
    const standin::Request &again = f.server.streamConnections().at(1);
    QCOMPARE(again.query, (QList<QPair<QString, QString>>{{"access_token", "tok-1"}, {"last_event_id", "7-4"}}));
    QCOMPARE(again.header("last-event-id"), QByteArray("7-4"));
    QVERIFY(f.waitForConnected());
    QCOMPARE(f.bus->retryCount(), 1);
}

// The body ends or the connection breaks anywhere in the stream: each event still
// arrives exactly once, in order, the cut one whole on the next connection.
void EventBusTest::cutBodyResumesWhole_data()
{
    QTest::addColumn<QByteArray>("framing");  // chunked, chunked-drop, until-close
    QTest::addColumn<int>("cut");             // bytes of the stream sent before the end

    const QByteArray stream = cutStream();
    const qsizetype second = stream.indexOf("id: 5-2");
    const qsizetype secondData = stream.indexOf("data: ", second);
    const qsizetype hindi = stream.indexOf("\xE0\xA4\xA8");
    const QList<std::pair<const char *, qsizetype>> cuts{
        {"between events", second},
        {"mid id line", second + 5},
        {"after an id line", secondData},
        {"mid data line", secondData + 20},
        {"mid character", hindi + 1},
        {"after a data line, before the blank line", stream.indexOf("\n", secondData) + 1},
        {"before the last line break", stream.size() - 1},
        {"whole", stream.size()},
    };
    for (const char *framing : {"chunked", "chunked-drop", "until-close"})
        for (const auto &[name, at] : cuts)
            QTest::addRow("%s, %s", framing, name) << QByteArray(framing) << int(at);
}

void EventBusTest::cutBodyResumesWhole()
{
    QFETCH(QByteArray, framing);
    QFETCH(int, cut);
    Fixture f;
    LogCapture capture({CORVANTA_APP_ID ".sse"});
    const bool untilClose = framing == "until-close";
    f.server.route("GET", "/api/events", [untilClose](const standin::Request &) {
        return untilClose ? standin::Reply::eventStreamUntilClose() : standin::Reply::eventStream();
    });
    f.bus->connect();
    QVERIFY(f.waitForStreams(1));

    const QByteArray stream = cutStream();
    f.server.sendRaw(stream.left(cut));
    // The bytes before the cut go out as one chunk; the bus has read it once the
    // whole events in it are delivered (the cut one's start comes with them).
    const int whole = int(stream.left(cut).count("\n\n"));
    QVERIFY(f.waitForReceived(whole));
    if (framing == "chunked-drop")
        f.server.dropStreams();
    else
        f.server.closeStreams();

    // The next connection resumes after the last whole event; the service sends what follows it.
    QVERIFY(QTest::qWaitFor([&] { return f.server.streamConnections().size() == 2 && f.server.openStreamCount() == 1; },
                            kWaitMs));
    const QString resumeFrom = f.server.streamConnections().at(1).queryValue("last_event_id");
    const QStringList ids{"5-1", "5-2", "5-3"};
    const qsizetype next = resumeFrom.isEmpty() ? 0 : ids.indexOf(resumeFrom) + 1;
    QVERIFY2(next > 0 || resumeFrom.isEmpty(), qPrintable(resumeFrom));
    QByteArray rest;
    for (qsizetype i = next; i < ids.size(); ++i)
        rest += cutEvent(int(i + 1));
    if (!rest.isEmpty())  // an empty chunk would end the body
        f.server.sendRaw(rest);

    QVERIFY(f.waitForReceived(3));
    QCOMPARE(f.bus->lastEventID(), std::optional<QString>("5-3"));
    // Anything more from the resumed body (a repeated event) comes before a sentinel sent now.
    f.server.sendEvent("5-4", envelope("progress", "{}", "s1", "t4"));
    QVERIFY(f.waitForReceived(4));
    QCOMPARE(f.received,
             (QStringList{"5-1 progress s1 t1", "5-2 thinking s1 t2", "5-3 progress s1 t3", "5-4 progress s1 t4"}));
    QVERIFY2(capture.lines().filter("parse failed").isEmpty(), qPrintable(capture.lines().join(u'\n')));
}

void EventBusTest::backsOffAfterShortAttempts()
{
    Fixture f(Clock::Manual);
    f.server.route("GET", "/api/events",
                   [](const standin::Request &) { return standin::Reply::json(QByteArray("{}"), 500); });
    LogCapture capture({CORVANTA_APP_ID ".sse"});
    QSignalSpy changed(f.bus.get(), &EventBus::isConnectedChanged);

    f.bus->connect();
    // Waits of 80, 160, 320, 400, 400 ms after the 1st to 5th short attempt: the
    // next attempt starts when its wait is over, not a moment before.
    const QList<std::chrono::milliseconds> waits{80ms, 160ms, 320ms, 400ms, 400ms};
    for (int i = 0; i < waits.size(); ++i) {
        QTRY_COMPARE(f.clock.pendingDelays(), QList{waits[i]});
        QCOMPARE(f.bus->retryCount(), i + 1);
        QCOMPARE(f.server.requests().size(), i + 1);
        f.clock.advance(waits[i] - 1ms);
        QCOMPARE(f.clock.pendingDelays(), QList{1ms});
        f.clock.advance(1ms);
        QVERIFY(f.clock.pendingDelays().isEmpty());
        QTRY_COMPARE(f.server.requests().size(), i + 2);
    }
    QCOMPARE(changed.count(), 0);  // never up
    QCOMPARE(capture.lines().mid(0, 2), (QStringList{"error: SSE bad response status=500",
                                                     "error: SSE stream error: The server returned a bad response."}));
    f.bus->disconnect();
}

void EventBusTest::longConnectionResetsTheBackoff()
{
    Fixture f(Clock::Manual);
    f.bus->connect();
    QVERIFY(f.waitForConnected());
    f.server.closeStreams();  // short: counts
    QVERIFY(f.waitForConnected(false));
    QCOMPARE(f.bus->retryCount(), 1);
    QCOMPARE(f.clock.pendingDelays(), QList{80ms});
    f.clock.advance(80ms);
    QVERIFY(f.waitForConnected());

    f.clock.advance(399ms);  // just short of the 400 ms that count as long
    f.server.dropStreams();  // short again
    QVERIFY(f.waitForConnected(false));
    QCOMPARE(f.bus->retryCount(), 2);
    QCOMPARE(f.clock.pendingDelays(), QList{160ms});
    f.clock.advance(160ms);
    QVERIFY(f.waitForConnected());

    f.clock.advance(400ms);  // long
    f.server.closeStreams();
    QVERIFY(f.waitForConnected(false));
    QCOMPARE(f.bus->retryCount(), 0);
    QCOMPARE(f.clock.pendingDelays(), QList{40ms});
    f.clock.advance(40ms);
    QVERIFY(f.waitForConnected());
}

void EventBusTest::inactivityTimeout()
{
    EventBus::Timing timing = fastTiming();
    timing.inactivityTimeout = 300ms;
    timing.longConnection = 10s;
    Fixture f(timing);
    int calls = 0;
    f.server.route("GET", "/api/events", [&calls](const standin::Request &) {
        return ++calls == 1 ? standin::Reply::silence() : standin::Reply::eventStream();
    });
    LogCapture capture({CORVANTA_APP_ID ".sse"});
    f.bus->connect();

    // No reply at all: the attempt times out, then the next one connects.
    QVERIFY(f.waitForConnected());
    QCOMPARE(calls, 2);
    QCOMPARE(f.bus->retryCount(), 1);
    QCOMPARE(capture.lines().first(), QString("error: SSE stream error: The request timed out."));

    // Connected, then silent: the stream goes down and comes back.
    capture.clear();
    f.server.sendEvent("1-1", envelope("progress"));
    QVERIFY(f.waitForConnected(false));
    QCOMPARE(capture.lines().filter("error: "), (QStringList{"error: SSE stream error: The request timed out."}));
    QCOMPARE(f.bus->retryCount(), 2);
    QCOMPARE(f.received.size(), 1);
    QVERIFY(f.waitForConnected());
    QCOMPARE(calls, 3);
}

// A 401 on the stream refreshes the session, then reconnects with the new token
// at once; Qt has nothing to warn about (the failed reply is not aborted again).
void EventBusTest::unauthorizedReplyRefreshes()
{
    Fixture f(Clock::Manual);
    int refreshes = 0;
    f.bus->refreshSession = [&]() -> QCoro::Task<bool> {
        ++refreshes;
        co_await QCoro::sleepFor(50ms);
        f.server.tokens = AuthTokens{"tok-2", "refresh-2", {}};
        co_return true;
    };
    f.server.route("GET", "/api/events", [](const standin::Request &r) {
        return r.queryValue("access_token") == u"tok-1"
                   ? standin::Reply::json(QByteArray(R"({"error":"token_expired"})"), 401)
                   : standin::Reply::eventStream();
    });
    LogCapture capture({});  // every category, Qt's own included
    f.bus->connect();
    QVERIFY(f.waitForConnected());
    QCOMPARE(refreshes, 1);
    QCOMPARE(f.server.streamConnections().size(), 1);
    QCOMPARE(f.server.requests().size(), 2);
    QCOMPARE(f.server.requests().at(1).queryValue("access_token"), QString("tok-2"));
    // No back-off after a successful refresh: connected while the clock stood still.
    QCOMPARE(f.clock.nowMs(), 0);
    QVERIFY(f.clock.pendingDelays().isEmpty());
    QCOMPARE(capture.lines(), (QStringList{"error: SSE bad response status=401", "info: SSE connected status=200"}));
}

// The service keeps refusing new tokens: every try refreshes again, but through
// the back-off, never in a tight loop.
void EventBusTest::refusedAgainBacksOff()
{
    Fixture f(Clock::Manual);
    int refreshes = 0;
    f.bus->refreshSession = [&]() -> QCoro::Task<bool> {
        f.server.tokens = AuthTokens{"tok-" + QString::number(++refreshes + 1), {}, {}};
        co_return true;
    };
    f.server.route("GET", "/api/events",
                   [](const standin::Request &) { return standin::Reply::json(QByteArray("{}"), 401); });
    f.bus->connect();
    // The first refusal tries the new token at once; the second waits out the back-off.
    QTRY_COMPARE(f.clock.pendingDelays(), QList{80ms});
    QCOMPARE(refreshes, 2);
    QCOMPARE(f.server.requests().size(), 2);
    f.clock.advance(79ms);
    QCOMPARE(f.server.requests().size(), 2);
    f.clock.advance(1ms);
    QTRY_COMPARE(f.clock.pendingDelays(), QList{160ms});
    QCOMPARE(refreshes, 3);
    QCOMPARE(f.server.requests().size(), 3);
    QCOMPARE(f.server.requests().last().queryValue("access_token"), QString("tok-3"));
    f.bus->disconnect();
    QVERIFY(f.clock.pendingDelays().isEmpty());
}

// A refresh that signs the user out stops the bus: nothing reconnects.
void EventBusTest::unauthorizedRefreshSignsOut()
{
    Fixture f(Clock::Manual);
    f.bus->refreshSession = [&]() -> QCoro::Task<bool> {
        f.bus->disconnect();  // what the auth store's sign-out does first
        f.server.tokens.reset();
        co_return false;
    };
    f.server.route("GET", "/api/events",
                   [](const standin::Request &) { return standin::Reply::json(QByteArray("{}"), 401); });
    f.bus->connect();
    QVERIFY(QTest::qWaitFor([&] { return !f.bus->isRunning(); }, kWaitMs));
    QVERIFY(f.clock.pendingDelays().isEmpty());  // no next attempt is planned
    f.clock.advance(60s);
    QCOMPARE(f.server.requests().size(), 1);
}

// After "auth_error" and a successful refresh, the connection on the old token is
// dropped and a new one opens at once, without waiting for the service to end it.
void EventBusTest::authErrorReconnectsAtOnce()
{
    Fixture f(Clock::Manual);
    f.bus->refreshSession = [&]() -> QCoro::Task<bool> {
        f.server.tokens = AuthTokens{"tok-2", "refresh-2", {}};
        co_return true;
    };
    f.bus->connect();
    QVERIFY(f.waitForConnected());
    f.server.sendEvent("3-1", envelope("progress"));
    f.server.sendEvent("3-2", envelope("auth_error", R"({"code":"AUTH_REQUIRED"})"));
    // At once: the clock does not move.
    QVERIFY(QTest::qWaitFor([&] { return f.server.streamConnections().size() == 2; }, kWaitMs));
    QVERIFY(QTest::qWaitFor([&] { return f.server.openStreamCount() == 1; }, kWaitMs));
    QCOMPARE(f.server.streamConnections().at(1).queryValue("access_token"), QString("tok-2"));
    QCOMPARE(f.server.streamConnections().at(1).queryValue("last_event_id"), QString("3-2"));
    QVERIFY(f.waitForConnected());
    QVERIFY(!f.bus->authErrorReceived());
    QCOMPARE(f.clock.nowMs(), 0);
    QVERIFY(f.clock.pendingDelays().isEmpty());
}

// "auth_error" while the refresh endpoint is down: the refresh keeps the session
// without new tokens. The bus comes back through the back-off; the token is still
// refused there, which refreshes again, now successfully.
void EventBusTest::authErrorWhileRefreshIsDown()
{
    Fixture f;
    int refreshes = 0;
    f.bus->refreshSession = [&]() -> QCoro::Task<bool> {
        if (++refreshes == 1)
            co_return false;  // the service was unreachable: session kept
        f.server.tokens = AuthTokens{"tok-2", "refresh-2", {}};
        co_return true;
    };
    f.server.route("GET", "/api/events", [&f](const standin::Request &r) {
        if (f.server.streamConnections().isEmpty() || r.queryValue("access_token") == u"tok-2")
            return standin::Reply::eventStream();
        return standin::Reply::json(QByteArray(R"({"error":"token_expired"})"), 401);
    });
    f.bus->connect();
    QVERIFY(f.waitForConnected());
    f.server.sendEvent("4-1", envelope("auth_error", R"({"code":"AUTH_EXPIRED"})"));
    QVERIFY(QTest::qWaitFor([&] { return f.server.streamConnections().size() == 2; }, kWaitMs));
    QVERIFY(f.waitForConnected());
    QCOMPARE(refreshes, 2);
    QCOMPARE(f.server.requests().size(), 3);  // the stream, the refused retry, the new stream
    QCOMPARE(f.server.requests().at(1).queryValue("access_token"), QString("tok-1"));
    QCOMPARE(f.server.streamConnections().at(1).queryValue("access_token"), QString("tok-2"));
    QCOMPARE(f.server.openStreamCount(), 1);
}

void EventBusTest::authErrorRefreshes()
{
    Fixture f;
    int refreshes = 0;
    bool refreshHeld = true;  // the refresh runs until the test lets it end
    f.bus->refreshSession = [&]() -> QCoro::Task<bool> {
        ++refreshes;
        while (refreshHeld)
            co_await QCoro::sleepFor(1ms);
        f.server.tokens = AuthTokens{"tok-2", "refresh-2", {}};
        co_return true;
    };
    f.bus->connect();
    QVERIFY(f.waitForStreams(1));
    QVERIFY(f.waitForConnected());

    f.server.sendEvent("3-1", envelope("auth_error", R"({"code":"AUTH_EXPIRED","error":"Token expired"})"));
    f.server.sendEvent("3-2", envelope("progress"));  // the stream is still read
    QVERIFY(f.waitForReceived(1));
    QVERIFY(!f.bus->isConnected());
    QVERIFY(f.bus->authErrorReceived());
    QCOMPARE(f.received, QStringList{"3-2 progress s1 t1"});  // the auth error itself is nobody's event
    QCOMPARE(f.bus->lastEventID(), std::optional<QString>("3-2"));

    // The service ends the stream while the refresh runs: no back-off, the loop
    // waits for the refresh and connects with the new token.
    f.server.closeStreams();
    QVERIFY(testing::drainPostedEvents());
    QCOMPARE(f.server.streamConnections().size(), 1);  // no new stream before the refresh ends
    QCOMPARE(refreshes, 1);
    refreshHeld = false;
    QVERIFY(QTest::qWaitFor([&] { return f.server.streamConnections().size() == 2; }, kWaitMs));
    QCOMPARE(refreshes, 1);
    QVERIFY(!f.bus->authErrorReceived());
    QCOMPARE(f.bus->retryCount(), 0);
    QCOMPARE(f.server.streamConnections().at(1).queryValue("access_token"), QString("tok-2"));
    QCOMPARE(f.server.streamConnections().at(1).queryValue("last_event_id"), QString("3-2"));
    QVERIFY(f.waitForConnected());
}

void EventBusTest::authErrorSignsOut_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("message");
    QTest::newRow("other code") << QByteArray(R"({"code":"SESSION_REVOKED","error":"Signed out by admin"})")
                                << "Signed out by admin";
    QTest::newRow("code in lower case") << QByteArray(R"({"code":"auth_expired"})")
                                        << "You've been signed out. Please sign in again.";
    QTest::newRow("no code, empty text") << QByteArray(R"({"error":""})") << "";
    QTest::newRow("no data") << QByteArray("null") << "You've been signed out. Please sign in again.";
}

void EventBusTest::authErrorSignsOut()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, message);
    Fixture f(Clock::Manual);
    int refreshes = 0;
    f.bus->refreshSession = [&refreshes]() -> QCoro::Task<bool> {
        ++refreshes;
        co_return true;
    };
    QStringList signOuts;
    f.bus->signOut = [&](const QString &text) -> QCoro::Task<void> {
        signOuts << text;
        f.bus->disconnect();  // what the auth store's sign-out does first
        f.server.tokens.reset();
        co_return;
    };
    f.bus->connect();
    QVERIFY(f.waitForConnected());
    f.server.sendEvent("1-1", envelope("progress"));
    f.server.sendEvent("1-2", envelope("auth_error", data));
    QVERIFY(QTest::qWaitFor([&] { return !signOuts.isEmpty(); }, kWaitMs));
    QCOMPARE(signOuts, QStringList{message});
    QCOMPARE(refreshes, 0);
    QVERIFY(!f.bus->isConnected());
    QVERIFY(!f.bus->isRunning());
    QCOMPARE(f.bus->lastEventID(), std::nullopt);
    QVERIFY(!f.bus->authErrorReceived());
    QVERIFY(f.clock.pendingDelays().isEmpty());  // nothing reconnects
    f.clock.advance(60s);
    QCOMPARE(f.server.streamConnections().size(), 1);
    QCOMPARE(f.received, QStringList{"1-1 progress s1 t1"});
}

void EventBusTest::waitsForTokens()
{
    Fixture f(Clock::Manual);
    f.server.tokens.reset();
    f.bus->connect();
    for (int check = 0; check < 5; ++check) {  // a check every 40 ms, no request
        QCOMPARE(f.clock.pendingDelays(), QList{40ms});
        f.clock.advance(40ms);
    }
    QCOMPARE(f.server.requests().size(), 0);
    QVERIFY(!f.bus->isConnected());
    f.server.tokens = AuthTokens{"tok-late", {}, {}};
    f.clock.advance(39ms);
    QCOMPARE(f.clock.pendingDelays(), QList{1ms});
    f.clock.advance(1ms);
    QVERIFY(f.waitForConnected());
    QCOMPARE(f.server.streamConnections().first().queryValue("access_token"), QString("tok-late"));
}

void EventBusTest::connectTwiceStartsOneLoop()
{
    Fixture f;
    f.bus->connect();
    f.bus->connect();
    QVERIFY(f.waitForConnected());
    // A second loop sends its request from within connect(), before the first
    // reply has begun; an event that has gone round the open stream since comes later.
    f.server.sendEvent("1-1", envelope("progress"));
    QVERIFY(f.waitForReceived(1));
    QCOMPARE(f.server.requests().size(), 1);
    QCOMPARE(f.server.openStreamCount(), 1);
    QCOMPARE(f.received, QStringList{"1-1 progress s1 t1"});
}

void EventBusTest::disconnectStartsOver()
{
    Fixture f(Clock::Manual);
    LogCapture capture({CORVANTA_APP_ID ".sse"});
    f.bus->connect();
    QVERIFY(f.waitForStreams(1));
    f.server.sendEvent("9-9", envelope("progress"));
    QVERIFY(f.waitForReceived(1));
    f.server.closeStreams();
    QTRY_COMPARE(f.clock.pendingDelays(), QList{80ms});
    f.clock.advance(80ms);
    QVERIFY(QTest::qWaitFor([&] { return f.bus->retryCount() == 1 && f.bus->isConnected(); }, kWaitMs));

    capture.clear();
    f.bus->disconnect();
    QVERIFY(!f.bus->isConnected());
    QVERIFY(!f.bus->isRunning());
    QCOMPARE(f.bus->lastEventID(), std::nullopt);
    QCOMPARE(f.bus->retryCount(), 0);
    QCOMPARE(capture.lines(), QStringList{"error: SSE stream error: The request was cancelled."});
    QVERIFY(QTest::qWaitFor([&] { return f.server.openStreamCount() == 0; }, kWaitMs));
    QVERIFY(f.clock.pendingDelays().isEmpty());  // nothing reconnects by itself
    f.clock.advance(60s);
    QCOMPARE(f.server.streamConnections().size(), 2);

    f.bus->connect();
    QVERIFY(f.waitForConnected());
    QCOMPARE(f.server.streamConnections().size(), 3);
    QCOMPARE(f.server.streamConnections().last().query, (QList<QPair<QString, QString>>{{"access_token", "tok-1"}}));
}

void EventBusTest::eventsPostedBeforeDisconnectAreDelivered()
{
    Fixture f;
    f.bus->subscribe([&](const SSEEvent &) { f.bus->disconnect(); });
    f.bus->connect();
    QVERIFY(f.waitForStreams(1));
    f.server.sendRaw("data: " + envelope("progress") + "\ndata: " + envelope("workflow_complete") + "\n");
    QVERIFY(f.waitForReceived(2));
    QCOMPARE(f.received, (QStringList{"nil progress s1 t1", "nil workflow_complete s1 t1"}));
    QVERIFY(!f.bus->isRunning());
}

void EventBusTest::devModeOpensNothing()
{
    Fixture f(Clock::Manual);
    qputenv("CORVANTA_DEV_BYPASS_AUTH", "1");
    f.bus->connect();
    qunsetenv("CORVANTA_DEV_BYPASS_AUTH");
    QVERIFY(!f.bus->isRunning());
    QVERIFY(f.clock.pendingDelays().isEmpty());  // no check planned either
    f.clock.advance(60s);
    QVERIFY(!f.bus->isConnected());
    QCOMPARE(f.server.requests().size(), 0);

    qputenv("CORVANTA_DEV_BYPASS_AUTH", "true");  // only "1" counts
    f.bus->connect();
    qunsetenv("CORVANTA_DEV_BYPASS_AUTH");
    QVERIFY(f.waitForConnected());
}

void EventBusTest::transformerDeliversTypedEvents()
{
    Fixture f;
    EventTransformer transformer(*f.bus);
    QVERIFY(transformer.busSubscription().has_value());
    QStringList typed;
    transformer.subscribe([&typed](const TransformedEvent &e) { typed << testing::describe(e.kind); });
    LogCapture capture({CORVANTA_APP_ID ".sse"});
    f.bus->connect();
    QVERIFY(f.waitForStreams(1));
    f.server.sendEvent("1-1", envelope("thinking", R"({"message":"Looking at Section 482","delta":false})"));
    f.server.sendEvent("1-2", envelope("heartbeat"));
    f.server.sendEvent("1-3", envelope("tool_start", R"({"tool_name":"legal__unified_judgment_search"})"));
    f.server.sendEvent("1-4", envelope("message", R"({"content":"Anticipatory ","delta":true})"));
    f.server.sendEvent("1-5", envelope("message", R"({"content":"bail","delta":true})"));
    f.server.sendEvent("1-6", envelope("workflow_complete"));
    QVERIFY(QTest::qWaitFor([&] { return typed.size() == 5; }, kWaitMs));
    QCOMPARE(typed, (QStringList{"thinking Looking at Section 482 false",
                                 "tool unified_judgment_search/legal__unified_judgment_search start running",
                                 "assistantDelta Anticipatory ", "assistantDelta bail", "workflowComplete"}));
    // The per-event trace is on for this test program.
    QVERIFY(capture.lines().contains("debug: SSE event: type=heartbeat session=s1 turn=t1"));
}

QTEST_GUILESS_MAIN(EventBusTest)
#include "tst_eventbus.moc"
