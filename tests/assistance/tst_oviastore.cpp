/*
 * Drives one OviaStore through its tips, skill catalogue, issue reports and sign-out, and checks
 * what it keeps, signals and sends. Tips come in as stream events passed to a transformer; the
 * catalogue and the reports go through a real API client to a test HTTP server whose replies each
 * test sets with route(). Server, transformer and store are built anew around each test, so no
 * state carries over. A test either awaits a load or report to its end, or starts it and holds the
 * server's reply to look at the store in between. Sign-out is always two steps in order: advance
 * the API client's sign-in epoch, then call forgetUser().
 */
#include "activechatstore.h"
#include "apiclient.h"
#include "awaittask.h"
#include "eventtransformer.h"
#include "logcapture.h"
#include "oviastore.h"
#include "repeatedids.h"
#include "standinfixture.h"
#include "testenv.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

using standin::Reply;
using standin::Request;

namespace {

const QString kCatalog = QStringLiteral("/api/skills-catalog");
const QString kIssues = QStringLiteral("/api/user-issues");

// The null description is part of the test: the skill must still decode, since catalogLoadsOnce
// reads its helper text afterwards.
const QByteArray kOneCategory =
    R"([{"name":"Legal Research","skills":[{"id":1,"title":"Find Judgments","description":null,)"
    R"("helper_text":"Search Indian case law","icon":"Search","prompt_template":"Find me Indian judgments on ",)"
    R"("is_clickable":true}]}])";
// The id is a number, which the store insists on (see the "id is text" row in
// reportFailures_data), while reported_at is free text, so a report must succeed without that
// field being a valid date.
const QByteArray kFiled = R"({"status":"received","id":81,"reported_at":"sometime today"})";

OviaTip tip(const QString &id, const QString &text)
{
    // The time is fixed so that two calls with the same id and text give equal tips. There is no
    // prompt here; insertTip() sets one on the tips that need it.
    return OviaTip{id, QStringLiteral("text"), text, std::nullopt, QDateTime::fromSecsSinceEpoch(1'700'000'000)};
}

// The session id belongs to no conversation a test opens, so a store that filtered tips by
// conversation would fail tipsFromEvents.
SSEEvent tipEvent(const QString &text, const QString &kind, const QString &prompt = {})
{
    SSEEvent event;
    event.type = QStringLiteral("ovia_tip");
    event.sessionID = QStringLiteral("another-conversation");
    event.data = QJsonObject{{"content", text}, {"tip_type", kind}};
    // Without a prompt the key is left out altogether, rather than sent as an empty string.
    if (!prompt.isEmpty())
        event.data.insert(QStringLiteral("prompt"), prompt);
    return event;
}

}  // namespace

// QtTest runs each private slot as a test of its own, with init() before and cleanup() after it,
// and does so again for every row of a _data function.
class OviaStoreTest : public QObject {
    Q_OBJECT

    std::unique_ptr<StandinFixture> m_server;
    // The store is given plain pointers to the server's API client and to this transformer, so
    // both must outlive it. Declaring the store last keeps that order even if the members are
    // destroyed without cleanup().
    std::unique_ptr<EventTransformer> m_transformer;
    std::unique_ptr<OviaStore> m_store;

    // Returns only when the submission has ended, so callers can check requests and flags straight
    // away. lateRepliesAfterSignOut starts submitReport itself because it needs the report still
    // under way.
    void fileReport(UserIssueAPI::SubmitInput input) { testing::await(m_store->submitReport(std::move(input))); }

private Q_SLOTS:
    void init()
    {
        testenv::resetConfig();
        // With this variable set the store serves sample data and sends no request, so one
        // inherited from the shell would break each test that counts catalogue requests.
        qunsetenv("CORVANTA_DEV_BYPASS_AUTH");
        m_server = std::make_unique<StandinFixture>(std::nullopt);
        m_transformer = std::make_unique<EventTransformer>();
        m_store = std::make_unique<OviaStore>(&m_server->api, m_transformer.get());
        // Reports succeed by default. A test that wants a failure calls route() again for the same
        // method and path, and the later handler takes over.
        m_server->route("POST", kIssues, [](const Request &) { return Reply::json(kFiled); });
    }

    void cleanup()
    {
        // Taken down in reverse order of creation, because the store was built on pointers to the
        // other two.
        m_store.reset();
        m_transformer.reset();
        m_server.reset();
        // A failed check returns from the test at once, so catalogInDeveloperMode could not be
        // relied on to clear the variable itself; cleanup() runs either way.
        qunsetenv("CORVANTA_DEV_BYPASS_AUTH");
    }

    // --- Tips ------------------------------------------------------------

    // Tips from the stream are appended whatever conversation is open; the
    // latest is the current one; other events change nothing.
    void tipsFromEvents()
    {
        // The store must have subscribed in its constructor; nothing in this test connects it to
        // the transformer.
        QVERIFY(!m_store->subscription().isNull());
        QSignalSpy changed(m_store.get(), &OviaStore::tipsChanged);
        m_transformer->handle(tipEvent(QStringLiteral("Limitation runs from the date of refusal."), "text"));
        SSEEvent other;
        other.type = QStringLiteral("token_warning");
        m_transformer->handle(other);
        m_transformer->handle(tipEvent(QStringLiteral("Draft the petition next?"), "prompt_suggestion",
                                       QStringLiteral("Draft a writ petition under Article 226")));

        // Three events went in, but the token_warning in the middle must neither add a tip nor
        // emit the signal, which leaves two of each.
        QCOMPARE(changed.size(), 2);
        QCOMPARE(m_store->tips().size(), 2);
        QCOMPARE(m_store->tips()[0].text, QStringLiteral("Limitation runs from the date of refusal."));
        QCOMPARE(m_store->tips()[1].kind, QStringLiteral("prompt_suggestion"));
        QCOMPARE(m_store->tips()[1].prompt,
                 std::optional<QString>(QStringLiteral("Draft a writ petition under Article 226")));
        QCOMPARE(m_store->currentTip(), std::optional(m_store->tips()[1]));
    }

    // Dismissal goes by id, not by position or text: two of the three tips share the id "a", and
    // the current one is the second of them.
    void dismissTip()
    {
        const OviaTip a = tip(QStringLiteral("a"), QStringLiteral("first"));
        const OviaTip b = tip(QStringLiteral("b"), QStringLiteral("second"));
        const OviaTip a2 = tip(QStringLiteral("a"), QStringLiteral("again"));
        m_store->setTips({a, b, a2});
        m_store->setCurrentTip(a2);
        QSignalSpy changed(m_store.get(), &OviaStore::tipsChanged);

        m_store->dismissTip(QStringLiteral("nobody"));
        // An unknown id must not even emit the signal, so views are not refreshed for nothing.
        QCOMPARE(changed.size(), 0);
        QCOMPARE(m_store->tips().size(), 3);

        m_store->dismissTip(QStringLiteral("a"));  // every tip with that id
        QCOMPARE(m_store->tips(), QList<OviaTip>{b});
        QVERIFY(!m_store->currentTip());

        // The current tip goes even when the list no longer has it.
        m_store->setCurrentTip(a);
        // The list holds only "b" here, so nothing is removed from it; the current tip has to be
        // matched by its own id.
        m_store->dismissTip(QStringLiteral("a"));
        QVERIFY(!m_store->currentTip());
    }

    // Insert hands the tip's prompt to the chat and removes the tip; an empty
    // prompt still removes it.
    void insertTip()
    {
        OviaTip suggestion = tip(QStringLiteral("p"), QStringLiteral("Next step?"));
        suggestion.kind = QStringLiteral("prompt_suggestion");
        suggestion.prompt = QStringLiteral("Draft the rejoinder");
        OviaTip empty = tip(QStringLiteral("e"), QStringLiteral("Nothing to add"));
        empty.kind = QStringLiteral("prompt_suggestion");
        // A prompt that is present but empty, which is not the same as std::nullopt. It checks
        // that insertion depends neither on the text nor on its length.
        empty.prompt = QString();
        m_store->setTips({suggestion, empty});

        m_store->insertTip(0);
        QCOMPARE(m_store->pendingPrompt(), std::optional<QString>(QStringLiteral("Draft the rejoinder")));
        QCOMPARE(m_store->tips().size(), 1);
        m_store->setPendingPrompt(std::nullopt);  // the chat took it
        // Index 0 again, because removing the first tip moved the second one into its place.
        m_store->insertTip(0);
        // An optional holding an empty string differs from an empty optional, so this shows that
        // the prompt was handed over and not skipped. Clearing it beforehand makes sure the value
        // comes from this call.
        QCOMPARE(m_store->pendingPrompt(), std::optional<QString>(QString()));
        QVERIFY(m_store->tips().isEmpty());
    }

    // --- The catalogue -----------------------------------------------------

    void catalogLoadsOnce()
    {
        m_server->route("GET", kCatalog, [](const Request &) { return Reply::json(kOneCategory); });
        testing::await(m_store->loadCatalog());
        QCOMPARE(m_store->catalog().size(), 1);
        QCOMPARE(m_store->catalog()[0].skills[0].helperText,
                 std::optional<QString>(QStringLiteral("Search Indian case law")));
        testing::await(m_store->loadCatalog());  // loaded: no second request
        QCOMPARE(m_server->requestsTo(kCatalog).size(), 1);
        QVERIFY(!m_store->catalogLoading());
    }

    // A catalogue that lists a skill twice, in one category or in two: the
    // first place wins (its title shows) and one log line says how many went.
    // Each case's `after` is the catalogue, its first half in one category and
    // the rest in a second (skill ids 1 for "a", 2 for "b", …).
    void repeatedSkills_data() { repeatedids::addCases(); }
    // For three letters a, b, a the halves are cut at 3 / 2 = 1: category "One" gets id 1,
    // category "Two" gets ids 2 and 1. The last entry repeats an id across categories and has to
    // go, leaving skill.1 with its first title, then skill.2.
    void repeatedSkills()
    {
        QFETCH(QStringList, after);
        QFETCH(QStringList, expected);
        QFETCH(int, dropped);
        // Maps one lower-case letter to a positive id: "a" gives 1, "c" gives 3.
        const auto idOf = [](const QString &letter) { return letter.at(0).unicode() - 'a' + 1; };
        QJsonArray first, second;
        for (qsizetype i = 0; i < after.size(); ++i)
            (i < after.size() / 2 ? first : second)
                .append(QJsonObject{
                    {"id", idOf(after[i])}, {"title", repeatedids::titleAt(after, i)}, {"is_clickable", true}});
        const QJsonArray catalog{QJsonObject{{"name", "One"}, {"skills", first}},
                                 QJsonObject{{"name", "Two"}, {"skills", second}}};
        m_server->route("GET", kCatalog, [&](const Request &) { return Reply::json(QJsonDocument(catalog).toJson()); });
        // Has to exist before the load, since the line about dropped skills is written while the
        // load runs.
        LogCapture log({QByteArrayLiteral("app.corvanta.desktop.lists")});
        testing::await(m_store->loadCatalog());
        // One line per load however many skills were dropped, and none when the list had no
        // repeats.
        QCOMPARE(log.lines().size(), dropped > 0 ? 1 : 0);
        QStringList rows, wanted;
        // Reads the rows through the property, as a view would, so this also covers their
        // conversion to QVariant. Captions are left out because they stand for no skill.
        for (const QVariant &value : m_store->property("skillRows").toList()) {
            const SkillListRow row = value.value<SkillListRow>();
            if (!row.isCaption)
                rows.append(row.identifier + u' ' + row.title);
        }
        // indexOf() finds the first place of the id, so the expected title is that of the first
        // occurrence; a store that kept a later one would show a different title.
        for (const QString &id : expected)
            wanted.append(QStringLiteral("skill.%1 ").arg(idOf(id)) + repeatedids::titleAt(after, after.indexOf(id)));
        QCOMPARE(rows, wanted);
    }

    // A load while one runs does nothing; the running one still lands.
    void catalogLoadWhileLoading()
    {
        m_server->route("GET", kCatalog, [](const Request &) { return Reply::json(kOneCategory).after(300); });
        m_server->holdDelayedReplies(true);  // the first load runs until the test lets it end
        // Started rather than awaited: awaiting would block here, as the reply is held until
        // releaseHeld().
        auto first = testing::start(m_store->loadCatalog());
        // Waits until the request has reached the server, so that the second load really meets one
        // in progress.
        QTRY_COMPARE(m_server->heldDelays().size(), 1);
        QVERIFY(m_store->catalogLoading());
        // Must return while the first reply is still held. If a second load waited for the first,
        // the test would get stuck on this line.
        testing::await(m_store->loadCatalog());
        QVERIFY(!first->done);
        m_server->releaseHeld();
        QTRY_VERIFY(first->done);
        QCOMPARE(m_server->requestsTo(kCatalog).size(), 1);
        QCOMPARE(m_store->catalog().size(), 1);
    }

    // A failure leaves the catalogue empty with its text; the next load clears
    // the text and asks again. An empty catalogue is asked for again too.
    void catalogFailureAndRetry()
    {
        // Picks the reply by turn: a 503 first, then an empty list, then one category. Each load
        // below must therefore make exactly one request.
        int calls = 0;
        m_server->route("GET", kCatalog, [&](const Request &) {
            ++calls;
            if (calls == 1)
                return Reply::json(R"({"detail":"unavailable"})", 503);
            if (calls == 2)
                return Reply::json("[]");
            return Reply::json(kOneCategory);
        });
        testing::await(m_store->loadCatalog());
        QCOMPARE(m_store->lastError(), std::optional<QString>(QStringLiteral("unavailable")));
        QVERIFY(m_store->catalog().isEmpty());

        // Created after the failure, so it counts only the change from "unavailable" to no error;
        // the successful load must not signal again.
        QSignalSpy errorChanged(m_store.get(), &OviaStore::lastErrorChanged);
        testing::await(m_store->loadCatalog());
        QVERIFY(!m_store->lastError());
        QCOMPARE(errorChanged.size(), 1);
        QVERIFY(m_store->catalog().isEmpty());
        // An empty list does not count as loaded. This is what lets the third load go out, where
        // catalogLoadsOnce shows a filled catalogue stopping it.
        QVERIFY(!m_store->hasCatalog());

        testing::await(m_store->loadCatalog());
        QCOMPARE(m_store->catalog().size(), 1);
        QCOMPARE(calls, 3);
    }

    void catalogInDeveloperMode()
    {
        // init() has already built the store with the variable unset, so the setting must be
        // looked up when the load runs, not in the constructor.
        qputenv("CORVANTA_DEV_BYPASS_AUTH", "1");
        QSignalSpy loading(m_store.get(), &OviaStore::catalogLoadingChanged);
        testing::await(m_store->loadCatalog());
        QCOMPARE(m_store->catalog(), OviaStore::sampleCatalog());
        QCOMPARE(m_store->catalog().size(), 3);
        // The sample data is put in place directly, so the loading flag never changes and a view
        // would show no spinner.
        QCOMPARE(loading.size(), 0);
        QVERIFY(m_server->requests().isEmpty());
    }

    // --- Issue reports -----------------------------------------------------

    // Every member the input has, none it lacks, the context block from the
    // platform; the description goes out untrimmed.
    void reportBody()
    {
        UserIssueAPI::SubmitInput input;
        input.description = QStringLiteral("  The citation in para 4 is wrong.\n");
        input.sessionID = QStringLiteral("s-1");
        input.turnID = QStringLiteral("t-9");
        input.matterID = QStringLiteral("m-2");
        // Zero is a real value here, not "none": the id must be sent because it is set, whatever
        // number it holds.
        input.documentID = 0;
        input.agentType = QStringLiteral("varo");
        input.pagePath = QStringLiteral("chat");
        m_store->setReportMode(true);
        fileReport(input);

        const auto sent = m_server->requestsTo(kIssues);
        QCOMPARE(sent.size(), 1);
        const QJsonObject body = sent[0].json().object();
        QStringList keys = body.keys();
        // QJsonObject returns its keys sorted, so the expected list is alphabetical and any extra
        // or missing member fails the comparison. Severity is sent although this test never sets
        // it.
        QCOMPARE(keys, (QStringList{"agent_type", "context", "description", "document_id", "matter_id", "page_path",
                                    "session_id", "severity", "turn_id"}));
        QCOMPARE(body["description"].toString(), input.description);
        QCOMPARE(body["severity"].toString(), QStringLiteral("normal"));
        // The fallback of -1 keeps a missing or non-numeric member from passing as 0.
        QCOMPARE(body["document_id"].toInteger(-1), 0);
        const QJsonObject context = body["context"].toObject();
        QCOMPARE(context["app"].toObject(), (QJsonObject{{"release", CORVANTA_VERSION}, {"env", "production"}}));
        const QJsonObject os = context["os"].toObject();
        QCOMPARE(os.keys(), (QStringList{"locale", "timezone", "version"}));
        QCOMPARE(os["timezone"].toString(), QString::fromUtf8(QTimeZone::systemTimeZoneId()));
        QCOMPARE(os["locale"].toString(), QLocale().name());
        QVERIFY(!os["version"].toString().isEmpty());
        const QJsonObject viewport = context["viewport"].toObject();
        QCOMPARE(viewport.keys(), (QStringList{"dpr", "h", "w"}));
        // isDouble() is how Qt recognises any JSON number, whole ones included. The size itself
        // depends on the machine, so only its type is checked.
        QVERIFY(viewport["w"].isDouble() && viewport["dpr"].toDouble() > 0);
        // The document id appears here under another name, last_doc_id, and the turn id is left
        // out; both are also sent at the top level of the body.
        QCOMPARE(context["active"].toObject(),
                 (QJsonObject{{"session_id", "s-1"}, {"matter_id", "m-2"}, {"last_doc_id", 0}}));

        // Success leaves report mode with its flags cleared, and says it was sent.
        QVERIFY(!m_store->reportMode());
        QVERIFY(!m_store->reportSubmitting());
        QVERIFY(!m_store->lastError());
        QVERIFY(m_store->reportSent());
    }

    void reportWithOnlyADescription()
    {
        UserIssueAPI::SubmitInput input;
        input.description = QStringLiteral("Slow");
        fileReport(input);
        // value(0) yields a default request when none was sent, so the test fails on the
        // comparison below rather than on an index out of range.
        const QJsonObject body = m_server->requestsTo(kIssues).value(0).json().object();
        QCOMPARE(body.keys(), (QStringList{"context", "description", "severity"}));
        QCOMPARE(body["context"].toObject()["active"].toObject(), QJsonObject());
    }

    // Text of only spaces, tabs and line breaks counts as blank and ends the submission before any
    // request. Trimming serves this check alone: reportBody shows that other text goes out with
    // its white space. Report mode stays on so the user can go on typing.
    void blankReportSendsNothing()
    {
        m_store->setReportMode(true);
        UserIssueAPI::SubmitInput input;
        input.description = QStringLiteral(" \n\t ");
        fileReport(input);
        QVERIFY(m_server->requestsTo(kIssues).isEmpty());
        QVERIFY(m_store->reportMode());
        QVERIFY(!m_store->reportSubmitting());
    }

    // A failure keeps report mode, says why, and gives the words back.
    void reportFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // Only the start of the expected message, because the decoder's own details follow
        // "Decoding failed:". An empty text means that any message will do.
        QTest::addColumn<QString>("text");
        // For 429 the store shows its own wording in place of the server's "Too many"; the 500 row
        // below shows the server's detail passed on.
        QTest::newRow("rate limited")
            << 429 << QByteArray(R"({"detail":"Too many"})")
            << "You've filed several reports already — please wait an hour before sending more.";
        QTest::newRow("server error") << 500 << QByteArray(R"({"detail":"Database unavailable"})")
                                      << "Database unavailable";
        // A 200 reply that cannot be decoded is still a failure, so the user keeps the draft even
        // though the server answered.
        QTest::newRow("id is text") << 200 << QByteArray(R"({"status":"ok","id":"81","reported_at":"x"})")
                                    << "Decoding failed:";
        // Status 0 is a marker for the handler in reportFailures(), which then drops the
        // connection and sends no reply.
        QTest::newRow("dropped") << 0 << QByteArray() << "";
    }
    void reportFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        m_server->route("POST", kIssues,
                        [&](const Request &) { return status ? Reply::json(body, status) : Reply::drop(); });
        m_store->setReportMode(true);
        UserIssueAPI::SubmitInput input;
        input.description = QStringLiteral("The PDF preview is blank");
        fileReport(input);

        QVERIFY(m_store->reportMode());
        QVERIFY(!m_store->reportSubmitting());
        // Has to come before the next check, which dereferences the optional; a failed QVERIFY
        // returns from the test first.
        QVERIFY(m_store->lastError());
        QVERIFY2(m_store->lastError()->startsWith(text), qPrintable(*m_store->lastError()));
        // Needed for the "dropped" row, whose empty prefix would match an empty message as well.
        QVERIFY(!m_store->lastError()->isEmpty());
        QCOMPARE(m_store->returnedDraft(), input.description);
        QVERIFY(!m_store->reportSent());

        // Switching report mode on again keeps the text; off clears it.
        m_store->setReportMode(true);
        QVERIFY(m_store->lastError());
        m_store->setReportMode(false);
        QVERIFY(!m_store->lastError());
    }

    // --- Sign-out ----------------------------------------------------------

    void resetForgetsEverything()
    {
        // Each value is filled in first, since on a new store the checks at the end would pass
        // without forgetUser() doing anything.
        m_store->setTips({tip(QStringLiteral("a"), QStringLiteral("A tip"))});
        m_store->setCurrentTip(tip(QStringLiteral("a"), QStringLiteral("A tip")));
        m_store->setCatalog(OviaStore::sampleCatalog());
        m_store->setPendingPrompt(QStringLiteral("Find me Indian judgments on "));
        m_store->setReportMode(true);
        m_store->setReturnedDraft(QStringLiteral("half a report"));
        m_store->setReportSent(true);

        // The epoch moves on before the store is emptied, so requests begun for the old user
        // already count as outdated by then.
        m_server->api.advanceSignInEpoch();
        m_store->forgetUser();
        QVERIFY(m_store->tips().isEmpty());
        QVERIFY(!m_store->currentTip());
        QVERIFY(m_store->catalog().isEmpty());
        QVERIFY(!m_store->pendingPrompt());
        QVERIFY(!m_store->reportMode());
        QVERIFY(m_store->returnedDraft().isEmpty());
        QVERIFY(!m_store->reportSent());
    }

    // Replies held back until after the sign-out never reach the next user,
    // and the next user's catalogue load is not blocked by the old one.
    void lateRepliesAfterSignOut()
    {
        m_server->route("GET", kCatalog, [](const Request &) { return Reply::json(kOneCategory).after(300); });
        // An error reply on purpose: if it got through, it would set an error text and give the
        // first user's words back as a draft, which the checks below would catch.
        m_server->route("POST", kIssues, [](const Request &) { return Reply::json("{}", 500).after(300); });
        m_server->holdDelayedReplies(true);  // both come when the test lets them
        auto load = testing::start(m_store->loadCatalog());
        m_store->setReportMode(true);
        UserIssueAPI::SubmitInput input;
        input.description = QStringLiteral("first user's words");
        auto report = testing::start(m_store->submitReport(input));
        // Both requests must have reached the server before sign-out, otherwise there would be no
        // late replies to test.
        QTRY_COMPARE(m_server->heldDelays().size(), 2);
        QVERIFY(m_store->catalogLoading() && m_store->reportSubmitting());

        m_server->api.advanceSignInEpoch();
        m_store->forgetUser();
        // The flag drops at once, with the old reply still held. If it waited for that reply, the
        // next user's load would be taken for a second one and do nothing.
        QVERIFY(!m_store->catalogLoading());
        m_server->releaseHeld();
        m_server->holdDelayedReplies(false);
        // Both coroutines must still run to their end after sign-out; only their results are
        // thrown away.
        QTRY_VERIFY(load->done && report->done);
        QVERIFY(m_store->catalog().isEmpty());
        QVERIFY(!m_store->lastError());
        QVERIFY(!m_store->lastError());
        QVERIFY(m_store->returnedDraft().isEmpty());

        m_server->route("GET", kCatalog, [](const Request &) { return Reply::json(kOneCategory); });
        testing::await(m_store->loadCatalog());
        QCOMPARE(m_store->catalog().size(), 1);
    }
};

// QTEST_MAIN creates a GUI application when the Qt Gui module is in use, unlike the guiless
// variant. The .moc include has to follow the class, because Q_OBJECT is used in a source file.
QTEST_MAIN(OviaStoreTest)
#include "tst_oviastore.moc"
