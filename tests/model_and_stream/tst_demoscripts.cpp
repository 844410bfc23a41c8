// The stand-in's scripted research turns, played through the event stream into
// typed events: every scripted event must mean something to the app.
#include "demoservice.h"
#include "describeevent.h"
#include "eventbus.h"
#include "eventtransformer.h"
#include "logcapture.h"
#include "standinfixture.h"
#include "toolcatalog.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

using namespace std::chrono_literals;

// Qt Test pairs the two slots by the _data suffix and runs scriptedTurn() once per row, each time
// with a new server, bus and transformer.
class DemoScriptsTest : public QObject {
    Q_OBJECT
private slots:
    void scriptedTurn_data();
    void scriptedTurn();
};

namespace {

// Runs the event loop until the reply is in, for at most 5 seconds. A timeout or a body that is
// not a JSON object gives an empty object, and the HTTP status is not looked at, so callers check
// the field they need.
QJsonObject post(QNetworkAccessManager &network, const QUrl &url, const QJsonObject &body, const QString &token = {})
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    // Owned here so that the reply is freed on the timeout path too.
    std::unique_ptr<QNetworkReply> reply(network.post(request, QJsonDocument(body).toJson()));
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 5000))
        return {};
    return QJsonDocument::fromJson(reply->readAll()).object();
}

}  // namespace

void DemoScriptsTest::scriptedTurn_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("mustInclude");  // case names the turn must contain
    QTest::addColumn<QString>("script");           // the script the stand-in plays for the message

    // The message decides which script is played, so the last column has to name that same script:
    // its line count tells the test when the stream is done. The case names are a minimum, in no
    // particular order.
    QTest::newRow("research") << "Can my client get anticipatory bail?"
                              << QStringList{"thinking",       "progress",       "tool",
                                             "assistantDelta", "assistantFinal", "mattersShouldRefresh"}
                              << "research-basic";
    QTest::newRow("opinion") << "Draft an opinion on clause 14"
                             << QStringList{"delegateStart", "delegateThinking", "delegateTool",  "delegateComplete",
                                            "artifactReady", "verification",     "assistantFinal"}
                             << "research-opinion";
    QTest::newRow("clarifying questions")
        << "Can we quash the FIR?" << QStringList{"clarifyingQuestions"} << "research-clarify";
}

void DemoScriptsTest::scriptedTurn()
{
    QFETCH(QString, message);
    QFETCH(QStringList, mustInclude);
    QFETCH(QString, script);

    const QDir scripts(QStringLiteral(CORVANTA_STANDIN_SCRIPTS));
    QFile scriptFile(scripts.filePath(script + QStringLiteral(".jsonl")));
    QVERIFY(scriptFile.open(QIODevice::ReadOnly));
    int scriptLength = 0;  // one event a line
    // A final line break leaves an empty last piece, which must not count: three events with a
    // break after each split into four pieces and give 3.
    for (const QByteArray &line : scriptFile.readAll().split('\n'))
        scriptLength += line.trimmed().isEmpty() ? 0 : 1;
    // With a length of 0 the later wait for the whole script would pass at once.
    QVERIFY(scriptLength > 0);

    StandinFixture server;
    DemoService demo(&server, scripts);
    // An extra keep-alive would be counted as a script event: with a script of 12 lines, the count
    // would reach 12 after only 11 of them.
    demo.setHeartbeatInterval(std::chrono::hours(1));  // no keep-alive but the script's
    QNetworkAccessManager network;
    const QString token = post(network, server.baseUrl().resolved(QUrl("/api/auth/login")),
                               {{"email", DemoService::kEmail}, {"password", DemoService::kPassword}})
                              .value("access_token")
                              .toString();
    QVERIFY(!token.isEmpty());

    EventBus bus(server.baseUrl(), [token] { return AuthTokens{token, {}, {}}; });
    EventTransformer transformer(bus);
    QList<TransformedEvent> events;
    int scripted = 0;  // the stream's events: the script's, its own keep-alive among them
    // Counts raw events rather than typed ones, because the transformer passes on nothing for a
    // heartbeat and its list can stay shorter than the script.
    bus.subscribe([&scripted](const SSEEvent &) { ++scripted; });
    transformer.subscribe([&events](const TransformedEvent &e) { events << e; });
    LogCapture capture({CORVANTA_APP_ID ".transform", CORVANTA_APP_ID ".sse"});
    // Both subscribers are in place before the stream opens, and the turn is requested only once
    // it is up, so the first typed event can be checked below.
    bus.connect();
    QVERIFY(QTest::qWaitFor([&] { return bus.isConnected(); }, 5000));

    // Events of the turn may already arrive during this call, since post() runs the event loop;
    // they are only collected here and checked after the turn, when both ids are known.
    const QJsonObject ack = post(network, server.baseUrl().resolved(QUrl("/api/research")),
                                 {{"message", message}, {"agent_type", "varo"}}, token);
    const QString sessionId = ack.value("session_id").toString();
    const QString turnId = ack.value("turn_id").toString();
    QVERIFY(!turnId.isEmpty());

    auto finished = [&] {
        return std::any_of(events.begin(), events.end(), [](const TransformedEvent &e) {
            return std::holds_alternative<varo::UserWorkflowComplete>(e.kind);
        });
    };
    QVERIFY(QTest::qWaitFor(finished, 20000));
    // What follows the end of the turn: the script's last event.
    QVERIFY(QTest::qWaitFor([&] { return scripted >= scriptLength; }, 20000));

    // Has to come before the disconnect at the end, which logs a cancelled request as an error
    // when it cuts an open stream.
    QCOMPARE(capture.lines().filter(QRegularExpression("^(error|warning)")), QStringList());
    QVERIFY(std::holds_alternative<varo::UserWorkflowStart>(events.first().kind));
    QSet<QString> cases;
    for (const TransformedEvent &e : events) {
        cases << caseName(e.kind);
        // The session id is optional, so an event without one fails here as well.
        QCOMPARE(e.sessionID, std::optional<QString>(sessionId));
        // Every tool the demo shows has its phrases.
        if (const auto *tool = std::get_if<varo::Tool>(&e.kind))
            QVERIFY2(ToolCatalog::phrase(tool->event.name, "?", ToolStatus::running) != u"?",
                     qPrintable(tool->event.name));
        // Tools run by a delegate arrive as a case of their own, so the check above does not reach
        // them.
        if (const auto *tool = std::get_if<varo::DelegateTool>(&e.kind))
            QVERIFY2(ToolCatalog::phrase(tool->event.name, "?", ToolStatus::running) != u"?",
                     qPrintable(tool->event.name));
        // A delegate must point back to the turn that the research request was answered with.
        if (const auto *start = std::get_if<varo::DelegateStart>(&e.kind))
            QCOMPARE(start->parentTurnID, turnId);
        if (const auto *v = std::get_if<varo::Verification>(&e.kind)) {
            if (const auto *started = std::get_if<verification::Started>(&v->event))
                QCOMPARE(started->parentTurnID, turnId);
        }
    }
    // Only presence is checked; further cases in the turn are fine, and a failure lists the ones
    // seen.
    for (const QString &name : mustInclude)
        QVERIFY2(cases.contains(name), qPrintable(name + " in " + QStringList(cases.values()).join(u',')));
    bus.disconnect();
}

QTEST_GUILESS_MAIN(DemoScriptsTest)
#include "tst_demoscripts.moc"
