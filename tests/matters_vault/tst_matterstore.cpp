// The matter store against the stand-in: each operation's request, the
// optimistic moves and their rollbacks (also when a newer change races them),
// the reload on "session_update", the developer mode and the sign-in epoch;
// a deleted matter's conversations in the demo account.
#include "apiclient.h"
#include "awaittask.h"
#include "demoservice.h"
#include "endpoints.h"
#include "eventtransformer.h"
#include "matterstore.h"
#include "sessionliststore.h"
#include "standinfixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Builds a matter as the service sends it, with the four keys id, title, status and created_at.
// The fixed timestamp is the same instant that matter() puts into its struct, so the wire form and
// the struct form describe the same matter when given the same arguments.
QJsonObject matterJson(const QString &id, const QString &title, const QString &status = QStringLiteral("active"))
{
    return {{"id", id}, {"title", title}, {"status", status}, {"created_at", "2025-01-10T10:00:00Z"}};
}

// The decoded counterpart of matterJson(), used to seed the store through setMatters() without a
// request. The fixed UTC time makes two calls with the same arguments give equal values, which
// deleteAndMergeRefile() needs for its comparison of a whole Matter.
Matter matter(const QString &id, const QString &title, const QString &status = QStringLiteral("active"))
{
    return Matter{
        .id = id, .title = title, .status = status, .createdAt = QDateTime(QDate(2025, 1, 10), QTime(10, 0), Qt::UTC)};
}

// A conversation whose id doubles as its title; leaving out matterId makes it unfiled. The
// creation time is the current clock, so two calls may differ in createdAt: compare ids or
// sessionMatter(), not whole ChatSession values.
ChatSession chat(const QString &id, const std::optional<QString> &matterId = std::nullopt)
{
    return ChatSession{.id = id, .title = id, .matterId = matterId, .createdAt = QDateTime::currentDateTimeUtc()};
}

// Keeps the list's order, so a comparison of the result checks position as well as membership.
QStringList ids(const QList<ChatSession> &sessions)
{
    QStringList out;
    for (const ChatSession &s : sessions)
        out.append(s.id);
    return out;
}

// Keeps the store's order, so comparisons also pin where a new matter is inserted or which one a
// merge removed.
QStringList titles(const QList<Matter> &matters)
{
    QStringList out;
    for (const Matter &m : matters)
        out.append(m.title);
    return out;
}

}  // namespace

// Qt Test calls the private slots in declaration order. A slot whose name ends in _data fills the
// table for the slot of the same name, which then runs once per row. The helpers above the slots
// section stay outside it so that they are not run as tests.
class MatterStoreTest : public QObject {
    Q_OBJECT

    std::unique_ptr<StandinFixture> server;
    // MatterStore is handed raw pointers to the transformer, the session store and the fixture's
    // api. Keep it declared last: members are destroyed in reverse order, so it goes before the
    // objects it was given.
    std::unique_ptr<EventTransformer> transformer;
    std::unique_ptr<SessionListStore> sessions;
    std::unique_ptr<MatterStore> store;

    // Registers a fixed reply for one method and path. A later call for the same pair takes over
    // from the earlier one, which load() uses to turn a good list into a 500. Status 204 ignores
    // the body. While the server holds delayed replies, a non-zero delayMs marks the reply to be
    // held until the test releases it, whereas zero still answers at once.
    void serve(const QByteArray &method, const QString &path, int status, const QByteArray &body = "{}",
               int delayMs = 0)
    {
        // The handler runs long after serve() has returned, so it captures by value; capturing the
        // parameters by reference would leave them dangling.
        server->route(method, path, [=](const standin::Request &) {
            return (status == 204 ? standin::Reply::empty() : standin::Reply::json(body, status)).after(delayMs);
        });
    }

    // The list endpoint wraps its array in an object under the key "matters"; a bare array would
    // not have the shape these tests serve as a good answer.
    void serveList(const QJsonArray &matters, int delayMs = 0)
    {
        const QByteArray body = QJsonDocument(QJsonObject{{"matters", matters}}).toJson(QJsonDocument::Compact);
        serve("GET", "/api/matters", 200, body, delayMs);
    }

    // Reads the filing from the session store, because that is where a conversation's matter is
    // kept and where assign, unassign, delete and merge show their effect. The two markers keep an
    // unfiled conversation apart from one that is not in the list at all, so a lost conversation
    // cannot pass for an unfiled one.
    QString sessionMatter(const QString &id) const
    {
        for (const ChatSession &s : sessions->sessions())
            if (s.id == id)
                return s.matterId.value_or(QStringLiteral("<none>"));
        return QStringLiteral("<missing>");
    }

private Q_SLOTS:
    // Runs before each test function and before each data row, so no matter, conversation, route
    // or recorded request carries over from one row to the next.
    void init()
    {
        // A value inherited from the shell would switch the stores to the developer mode, where
        // load, assign and unassign send nothing and the request checks fail.
        qunsetenv("CORVANTA_DEV_BYPASS_AUTH");
        server = std::make_unique<StandinFixture>();
        transformer = std::make_unique<EventTransformer>();
        sessions = std::make_unique<SessionListStore>(&server->api);
        store = std::make_unique<MatterStore>(&server->api, transformer.get(), sessions.get());
    }

    // Qt Test calls this even when a check has failed and returned early, so the variable set by
    // developerMode() is cleared in that case too. The store goes first because it holds pointers
    // to the other three; resetting it again after reloadsOnSessionUpdate() has already done so
    // has no effect.
    void cleanup()
    {
        qunsetenv("CORVANTA_DEV_BYPASS_AUTH");
        store.reset();
        sessions.reset();
        transformer.reset();
        server.reset();
    }

    // Every operation's method, encoded path and body.
    void requests()
    {
        // The ids contain "/" and "?" on purpose: unencoded, the first would add a path segment
        // and the second would start a query. In a path "m/1" has to become "m%2F1", while in a
        // JSON body the id "s?1" stays as it is.
        store->setMatters({matter("m/1", "Bail"), matter("m2", "Lease")});
        sessions->setSessions({chat("s?1"), chat("s2", QStringLiteral("m/1"))});
        // The wildcard answers the calls below /api/matters/ with an empty success. Creating posts
        // to /api/matters itself and needs a matter in its reply, hence the separate route.
        for (const char *method : {"PUT", "DELETE", "POST"})
            server->route(method, "/api/matters/*", [](const standin::Request &) { return standin::Reply::empty(); });
        serve("POST", "/api/matters", 200, QJsonDocument(QJsonObject{{"matter", matterJson("m3", "New")}}).toJson());

        // Rename strips the surrounding whitespace and newline before it sends the title, while
        // create below sends "  New " untouched; the expected bodies pin both behaviours.
        testing::await(store->rename(QStringLiteral("m/1"), QStringLiteral("  Bail hearing \n")));
        testing::await(store->assign(QStringLiteral("s?1"), QStringLiteral("m/1")));
        testing::await(store->unassign(QStringLiteral("s2"), QStringLiteral("m/1")));
        testing::await(store->merge(QStringLiteral("m2"), QStringLiteral("m/1")));
        testing::await(store->deleteMatter(QStringLiteral("..")));
        // The two optional fields show the difference between absent and empty: nullopt leaves
        // practice_area out of the body, while an empty string is sent as "client_name":"".
        QVERIFY(testing::await(store->create(QStringLiteral("  New "), std::nullopt, QStringLiteral(""))));

        struct Expected {
            QByteArray method, target, body;
        };
        // In the order of the calls above, with no entry for the delete, so six calls give five
        // requests. An empty body stands for a request that carries none.
        const QList<Expected> expected{
            {"PUT", "/api/matters/m%2F1", R"({"title":"Bail hearing"})"},
            {"POST", "/api/matters/m%2F1/sessions", R"({"session_ids":["s?1"]})"},
            {"DELETE", "/api/matters/m%2F1/sessions/s2", ""},
            {"POST", "/api/matters/m%2F1/merge", R"({"source_matter_id":"m2"})"},
            {"POST", "/api/matters", R"({"client_name":"","title":"  New "})"},
        };
        // The id ".." never forms a path: the delete fails before it is sent.
        QCOMPARE(server->requests().size(), expected.size());
        // The size check above must come first, since the loop indexes the recorded requests by
        // the position of the expected ones.
        for (qsizetype i = 0; i < expected.size(); ++i) {
            const standin::Request &r = server->requests()[i];
            QCOMPARE(r.method, expected[i].method);
            QCOMPARE(r.rawTarget, expected[i].target);
            const QJsonDocument body = QJsonDocument::fromJson(r.body);
            // Both sides are parsed and written out again, so key order and spacing do not matter.
            // An empty request body parses to a null document, whose output is an empty byte
            // array, the value expected for the DELETE.
            QCOMPARE(body.toJson(QJsonDocument::Compact),
                     expected[i].body.isEmpty()
                         ? QByteArray()
                         : QJsonDocument::fromJson(expected[i].body).toJson(QJsonDocument::Compact));
        }
        // The error comes from the delete, and the successful create after it leaves it standing.
        QCOMPARE(store->lastError(), std::optional<QString>(QStringLiteral("Invalid URL")));
        // The created matter goes to the front under the title from the reply, "New", not the "
        // New " that was sent. "Lease" is gone because m2 was merged into m/1.
        QCOMPARE(titles(store->matters()), (QStringList{"New", "Bail hearing"}));
    }

    void createLeavesOutAbsentFields()
    {
        serve("POST", "/api/matters", 200, QJsonDocument(QJsonObject{{"matter", matterJson("m9", "T")}}).toJson());
        // An absent optional must not appear as null or as an empty string: the whole body is
        // compared, so an extra key would fail the test.
        QVERIFY(testing::await(store->create(QStringLiteral("T"), std::nullopt, std::nullopt)));
        QCOMPARE(server->requests().last().json().object(), (QJsonObject{{"title", "T"}}));
        QVERIFY(testing::await(store->create(QStringLiteral("T"), QStringLiteral("Tax"), QStringLiteral("Rao"))));
        QCOMPARE(server->requests().last().json().object(),
                 (QJsonObject{{"title", "T"}, {"practice_area", "Tax"}, {"client_name", "Rao"}}));
        // The second reply names the same matter: it is listed once.
        QCOMPARE(store->matters().size(), 1);
    }

    // "created" is what create() returns, and "reloads" is the number of list requests expected
    // after the POST. In the first row the 201 says that the matter exists but the reply lacks its
    // title and status, so create() still reports success and fetches the list to learn about it.
    void createOutcomes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("created");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("reloads");
        QTest::newRow("undecodable success reloads")
            << 201 << QByteArray(R"({"matter":{"id":"x"}})") << true << QString() << 1;
        QTest::newRow("empty success is no data") << 200 << QByteArray() << false << "No data returned" << 0;
        QTest::newRow("refused") << 422 << QByteArray(R"({"detail":"title taken"})") << false << "title taken" << 0;
    }
    void createOutcomes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(bool, created);
        QFETCH(QString, error);
        QFETCH(int, reloads);
        // An empty reply is sent raw, with a JSON content type but no bytes at all, so that the
        // "no data" case is not confused with an empty JSON object.
        server->route("POST", "/api/matters", [=](const standin::Request &) {
            return reply.isEmpty() ? standin::Reply::raw({}, "application/json", status)
                                   : standin::Reply::json(reply, status);
        });
        serveList({matterJson("m1", "Listed")});
        store->setMatters({matter("m0", "Old")});
        QCOMPARE(testing::await(store->create(QStringLiteral("T"), std::nullopt, std::nullopt)), created);
        // The create and the reload share this path, so the count covers both: 1 + 1 for the
        // undecodable success, 1 + 0 for the other rows.
        QCOMPARE(server->requestsTo("/api/matters").size(), 1 + reloads);
        QCOMPARE(store->lastError().value_or(QString()), error);
        // "Old" was seeded locally and is not in the served list, so it disappears only if the
        // reload really replaced the list; in the rows without a reload it must still be there.
        QCOMPARE(titles(store->matters()), reloads ? QStringList{"Listed"} : QStringList{"Old"});
    }

    // A matter created while its user signed out is not listed for the next
    // user, and an unreadable answer does not reload the list for them.
    void createAfterSignOutIsDropped_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("created") << QJsonDocument(QJsonObject{{"matter", matterJson("m3", "Theirs")}}).toJson();
        QTest::newRow("unreadable") << QByteArray(R"({"matter":{"id":"m3"}})");
    }
    void createAfterSignOutIsDropped()
    {
        QFETCH(QByteArray, reply);
        serve("POST", "/api/matters", 201, reply);
        serveList({matterJson("m3", "Theirs")});
        // Started rather than awaited, so that the epoch moves on while the request is still open
        // and the reply is handled under the newer epoch.
        auto created = testing::start(store->create(QStringLiteral("Theirs"), std::nullopt, std::nullopt));
        server->api.advanceSignInEpoch();
        QTRY_VERIFY(created->done);
        // create() reports false although the service answered 201, since the result belongs to
        // the earlier sign-in; no error is shown for it either.
        QCOMPARE(created->value, std::optional<bool>(false));
        // Just the POST: in the "unreadable" row a second request would be the reload that
        // createOutcomes() expects when the user has not changed.
        QCOMPARE(server->requests().size(), 1);
        QVERIFY(store->matters().isEmpty());
        QCOMPARE(store->lastError(), std::nullopt);
    }

    void load()
    {
        serveList({matterJson("m1", "Bail"), matterJson("m2", "Lease", "archived")});
        // Planted so that the check after the load proves that a successful load clears an older
        // error.
        store->setLastError(QStringLiteral("earlier"));
        QSignalSpy changed(store.get(), &MatterStore::mattersChanged);
        QSignalSpy loading(store.get(), &MatterStore::isLoadingChanged);
        testing::await(store->load());
        QCOMPARE(titles(store->matters()), (QStringList{"Bail", "Lease"}));
        QCOMPARE(store->lastError(), std::nullopt);
        QCOMPARE(changed.size(), 1);
        // One change to true and one back to false for a single load.
        QCOMPARE(loading.size(), 2);
        // The same list again notifies nobody.
        testing::await(store->load());
        QCOMPARE(changed.size(), 1);

        // A failure keeps the list.
        serve("GET", "/api/matters", 500, R"({"detail":"down"})");
        testing::await(store->load());
        QCOMPARE(titles(store->matters()), (QStringList{"Bail", "Lease"}));
        QCOMPARE(*store->lastError(), QStringLiteral("down"));
        QVERIFY(!store->isLoading());
        // A reply without a required key fails as a whole.
        serveList({QJsonObject{{"id", "m3"}, {"title", "No status"}}});
        testing::await(store->load());
        QVERIFY(store->lastError()->startsWith(QStringLiteral("Decoding failed: ")));
        QCOMPARE(store->matters().size(), 2);
    }

    // A matter's title keeps its first 500 user-perceived characters (a title
    // as a person writes one stays whole), however it comes in: listed, made
    // or renamed.
    void titlesAreCapped_data()
    {
        // Names the entry point through which the long title reaches the store. Each has its own
        // path in the code, so each has to apply the limit itself or share the code that does.
        QTest::addColumn<QString>("way");
        QTest::newRow("listed") << "list";
        QTest::newRow("set") << "set";
        QTest::newRow("made") << "create";
        QTest::newRow("renamed") << "rename";
    }
    void titlesAreCapped()
    {
        QFETCH(QString, way);
        // A flag is two code points, each a surrogate pair in UTF-16, hence four units. A limit
        // counted in units would stop after 500 / 4 = 125 flags instead of 500, and a cut at
        // another position could split a flag.
        const QString flag = QString::fromUtf8("🇮🇳");  // one character, four UTF-16 units
        // 250,000 flags make 1,000,000 UTF-16 units, while the capped title has 500 flags, or
        // 2,000 units.
        const QString longTitle = flag.repeated(250'000);
        const QString capped = flag.repeated(MatterStore::kTitleLimit);
        serveList({matterJson("m1", longTitle)});
        // The reply repeats the long title, so in the "create" row the limit has to hold for what
        // the service returns, not just for what was typed.
        serve("POST", "/api/matters", 201,
              QJsonDocument(QJsonObject{{"matter", matterJson("m2", longTitle)}}).toJson(QJsonDocument::Compact));
        serve("PUT", "/api/matters/m0", 200);
        store->setMatters({matter("m0", "Old")});
        if (way == u"list")
            testing::await(store->load());
        else if (way == u"set")
            store->setMatters({matter("m0", longTitle)});
        else if (way == u"create")
            QVERIFY(testing::await(store->create(longTitle, std::nullopt, std::nullopt)));
        else
            testing::await(store->rename(QStringLiteral("m0"), longTitle));
        QCOMPARE(store->lastError(), std::nullopt);
        // Looks for the capped title anywhere in the list, because in the "create" row "Old" is
        // listed beside the new matter. The loop below then checks that no listed title is longer.
        QVERIFY(titles(store->matters()).contains(capped));
        for (const Matter &m : store->matters())
            QVERIFY2(m.title.size() <= capped.size(), qPrintable(m.id));
    }

    // Rename shows the trimmed title at once and puts the old one back on failure.
    void renameRollsBack()
    {
        store->setMatters({matter("m1", "Bail")});
        server->holdDelayedReplies(true);  // the refusal comes when the test lets it
        serve("PUT", "/api/matters/m1", 500, R"({"detail":"no"})", 1);
        auto task = testing::start(store->rename(QStringLiteral("m1"), QStringLiteral(" Bail appeal ")));
        // Checked before the test waits for anything, so the new title must come from the store
        // itself and not from an answer.
        QCOMPARE(store->matters().first().title, QStringLiteral("Bail appeal"));
        // Waits until the request has reached the server and its reply is held; from here the
        // rename is pending until releaseHeld(), which lets the next line check the title in
        // mid-flight.
        QTRY_COMPARE(server->heldDelays().size(), 1);
        QCOMPARE(store->matters().first().title, QStringLiteral("Bail appeal"));
        server->releaseHeld();
        QTRY_VERIFY(task->done);
        QCOMPARE(store->matters().first().title, QStringLiteral("Bail"));
        QCOMPARE(*store->lastError(), QStringLiteral("no"));

        // Nothing to send: blank, unchanged after trimming, unknown id.
        server->clearRequests();
        // These cases build on the rollback above: the title is "Bail" again, so " Bail " trims to
        // the current value and has nothing to send.
        testing::await(store->rename(QStringLiteral("m1"), QStringLiteral("  \n")));
        testing::await(store->rename(QStringLiteral("m1"), QStringLiteral(" Bail ")));
        testing::await(store->rename(QStringLiteral("zz"), QStringLiteral("New")));
        QCOMPARE(server->requests().size(), 0);
    }

    // A failed rename never overwrites what a newer rename or a reload put there.
    void renameRollbackLosesToNewerChange_data()
    {
        QTest::addColumn<bool>("reload");
        QTest::newRow("a later rename") << false;
        QTest::newRow("a reload") << true;
    }
    void renameRollbackLosesToNewerChange()
    {
        QFETCH(bool, reload);
        store->setMatters({matter("m1", "Bail")});
        int puts = 0;
        server->route("PUT", "/api/matters/m1", [&puts](const standin::Request &) {
            // The first fails once the second is done (held); the second succeeds at once.
            return ++puts == 1 ? standin::Reply::json(QByteArray("{}"), 500).after(1) : standin::Reply::empty();
        });
        // The reloaded title equals the one the pending rename put there. A rollback decided by
        // comparing titles alone would take it for its own change and restore "Bail"; the store
        // has to know that a reload came in between.
        serveList({matterJson("m1", "Bail appeal")});
        server->holdDelayedReplies(true);
        auto first = testing::start(store->rename(QStringLiteral("m1"), QStringLiteral("Bail appeal")));
        QTRY_COMPARE(server->heldDelays().size(), 1);
        if (reload)
            testing::await(store->load());  // the service's title happens to equal ours
        else
            testing::await(store->rename(QStringLiteral("m1"), QStringLiteral("Bail revision")));
        server->releaseHeld();
        QTRY_VERIFY(first->done);
        QCOMPARE(store->matters().first().title,
                 reload ? QStringLiteral("Bail appeal") : QStringLiteral("Bail revision"));
        QVERIFY(store->lastError());  // the failure is still told
    }

    // Two changes of one item in a row: when the latest is refused, the item
    // shows the last value the service confirmed, in whatever order the
    // answers come; never the first change's value the service refused too.
    void optimisticChangesInARow_data()
    {
        QTest::addColumn<bool>("move");         // a conversation moved, else a matter renamed
        QTest::addColumn<bool>("firstTaken");   // whether the service takes the first change
        QTest::addColumn<bool>("latestFirst");  // whether the latest change is answered first
        // The title of m0 in the rename rows, or the id of the matter holding s1 in the move rows.
        QTest::addColumn<QString>("expected");
        // A is the last value the service holds, since it refused both B and C. Restoring what was
        // shown just before the latest change would give B, which was never accepted.
        QTest::newRow("rename A→B→C, both refused") << false << false << false << "A";
        QTest::newRow("rename, both refused, latest answered first") << false << false << true << "A";
        QTest::newRow("rename, first taken, latest refused") << false << true << false << "B";
        // The hardest order: C is refused while B is still undecided, then B is accepted. The
        // store must end on B, so a success that arrives late still counts as the confirmed value.
        QTest::newRow("rename, latest refused before the first is taken") << false << true << true << "B";
        QTest::newRow("move M0→M1→M2, both refused") << true << false << false << "m0";
        QTest::newRow("move, both refused, latest answered first") << true << false << true << "m0";
        QTest::newRow("move, first taken, latest refused") << true << true << false << "m1";
        QTest::newRow("move, latest refused before the first is taken") << true << true << true << "m1";
    }
    void optimisticChangesInARow()
    {
        QFETCH(bool, move);
        QFETCH(bool, firstTaken);
        QFETCH(bool, latestFirst);
        QFETCH(QString, expected);
        // Both variants start from m0: its title "A" is the confirmed value for the renames, and
        // it holds s1 for the moves.
        store->setMatters({matter("m0", "A"), matter("m1", "Lease"), matter("m2", "Tax")});
        sessions->setSessions({chat("s1", QStringLiteral("m0"))});
        // Both answers are held, told apart by their delays, and let go in the
        // row's order.
        server->holdDelayedReplies(true);
        // The replies are held, so these numbers are labels rather than times: heldDelays() lists
        // them and indexOf() finds the reply to release first.
        const int firstDelay = 1, latestDelay = 2;
        // The inner handler copies its two values because it outlives this call. Only moves use
        // this helper: their two requests go to different paths, so a route for each is enough.
        const auto answer = [&](const char *method, const QString &path, bool taken, int delay) {
            server->route(method, path, [taken, delay](const standin::Request &) {
                return (taken ? standin::Reply::empty() : standin::Reply::json(QByteArray(R"({"detail":"no"})"), 409))
                    .after(delay);
            });
        };
        const auto shown = [&] { return move ? sessionMatter(QStringLiteral("s1")) : store->matters().first().title; };
        std::shared_ptr<testing::VoidOutcome> first, latest;
        if (move) {
            answer("POST", QStringLiteral("/api/matters/m1/sessions"), firstTaken, firstDelay);
            answer("POST", QStringLiteral("/api/matters/m2/sessions"), false, latestDelay);
            first = testing::start(store->assign(QStringLiteral("s1"), QStringLiteral("m1")));
            latest = testing::start(store->assign(QStringLiteral("s1"), QStringLiteral("m2")));
            QCOMPARE(shown(), QStringLiteral("m2"));
        } else {
            // Both renames go to the same path, so the handler tells them apart by the title in
            // the body: "B" is the first, anything else the latest, which is always refused.
            server->route("PUT", "/api/matters/m0", [firstTaken, firstDelay, latestDelay](const standin::Request &r) {
                const bool isFirst = r.json().object().value("title").toString() == QStringLiteral("B");
                const bool taken = isFirst && firstTaken;
                return (taken ? standin::Reply::empty() : standin::Reply::json(QByteArray(R"({"detail":"no"})"), 409))
                    .after(isFirst ? firstDelay : latestDelay);
            });
            first = testing::start(store->rename(QStringLiteral("m0"), QStringLiteral("B")));
            latest = testing::start(store->rename(QStringLiteral("m0"), QStringLiteral("C")));
            QCOMPARE(shown(), QStringLiteral("C"));
        }
        // Both replies must be held before one is let go; otherwise the order of the answers would
        // depend on when the requests arrive.
        QTRY_COMPARE(server->heldDelays().size(), 2);
        server->releaseHeldAt(server->heldDelays().indexOf(latestFirst ? latestDelay : firstDelay));
        // The first answer has to be fully handled by the store before the second is released, or
        // the row's order would not be guaranteed on the client's side.
        QTRY_VERIFY((latestFirst ? latest : first)->done);
        server->releaseHeld();
        QTRY_VERIFY(first->done && latest->done);
        QCOMPARE(shown(), expected);
        // The latest change is refused in each row, so the error is set even when the first change
        // was accepted.
        QCOMPARE(*store->lastError(), QStringLiteral("no"));
    }

    void assignAndUnassign()
    {
        store->setMatters({matter("m1", "Bail"), matter("m2", "Lease")});
        sessions->setSessions({chat("s1"), chat("s2", QStringLiteral("m1"))});
        server->holdDelayedReplies(true);  // the refusals come when the test lets them
        serve("POST", "/api/matters/m1/sessions", 500, "{}", 1);
        serve("DELETE", "/api/matters/m1/sessions/s2", 500, "{}", 1);

        // Both moves are open at the same time on different conversations, so each rollback must
        // restore its own card and leave the other alone.
        auto assign = testing::start(store->assign(QStringLiteral("s1"), QStringLiteral("m1")));
        auto unassign = testing::start(store->unassign(QStringLiteral("s2"), QStringLiteral("m1")));
        QCOMPARE(sessionMatter("s1"), QStringLiteral("m1"));  // at once
        QCOMPARE(sessionMatter("s2"), QStringLiteral("<none>"));
        QTRY_COMPARE(server->heldDelays().size(), 2);
        server->releaseHeld();
        server->holdDelayedReplies(false);
        QTRY_VERIFY(assign->done && unassign->done);
        QCOMPARE(sessionMatter("s1"), QStringLiteral("<none>"));  // back
        QCOMPARE(sessionMatter("s2"), QStringLiteral("m1"));
        // The reply "{}" carries no "detail", so the message falls back to the HTTP status; in the
        // tests that send a detail, that text is the error.
        QCOMPARE(*store->lastError(), QStringLiteral("HTTP 500: request failed"));

        // Nothing to send: already there; unfiled, missing or filed elsewhere for unassign.
        server->clearRequests();
        // Relies on the rollbacks above: s2 is back in m1 and s1 is unfiled, which makes the first
        // call a move to the same place and the second an unassign of an unfiled conversation.
        testing::await(store->assign(QStringLiteral("s2"), QStringLiteral("m1")));
        testing::await(store->unassign(QStringLiteral("s1"), QStringLiteral("m1")));
        testing::await(store->unassign(QStringLiteral("nope"), QStringLiteral("m1")));
        testing::await(store->unassign(QStringLiteral("s2"), QStringLiteral("m2")));
        QCOMPARE(server->requests().size(), 0);
        // A conversation missing from the list is still assigned on the service.
        serve("POST", "/api/matters/m2/sessions", 204);
        testing::await(store->assign(QStringLiteral("nope"), QStringLiteral("m2")));
        QCOMPARE(server->requests().size(), 1);
    }

    // Whatever reacts to a refusal (the banner, a screen reader) meets the card
    // already back where it was: the title or column is restored before the error.
    void refusalRestoresBeforeError_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("rename") << "rename";
        QTest::newRow("assign") << "assign";
        QTest::newRow("unassign") << "unassign";
    }

    void refusalRestoresBeforeError()
    {
        QFETCH(QString, operation);
        store->setMatters({matter("m1", "Bail"), matter("m2", "Lease")});
        sessions->setSessions({chat("s1"), chat("s2", QStringLiteral("m1"))});
        serve("PUT", "/api/matters/m1", 409, R"({"detail":"title taken"})");
        serve("POST", "/api/matters/m1/sessions", 403, R"({"detail":"not yours"})");
        serve("DELETE", "/api/matters/m1/sessions/s2", 403, R"({"detail":"not yours"})");

        QStringList seen;  // the state at the moment the error is told
        // Takes a snapshot inside the signal, because a check after the await could not tell which
        // of rollback and error came first. Each emission overwrites the snapshot, so the last one
        // counts.
        connect(store.get(), &MatterStore::lastErrorChanged, this, [&] {
            seen = {store->matters().first().title, sessionMatter("s1"), sessionMatter("s2")};
        });
        if (operation == "rename")
            testing::await(store->rename(QStringLiteral("m1"), QStringLiteral("Bail appeal")));
        else if (operation == "assign")
            testing::await(store->assign(QStringLiteral("s1"), QStringLiteral("m1")));
        else
            testing::await(store->unassign(QStringLiteral("s2"), QStringLiteral("m1")));
        QVERIFY(store->lastError());
        // These are the seeded values of all three items, whichever operation ran. If the signal
        // never came, the list would be empty and fail here as well.
        QCOMPARE(seen, (QStringList{"Bail", "<none>", "m1"}));
    }

    // A failed move puts the card back only while it still sits where the move put it.
    void assignRollbackLosesToNewerMove()
    {
        store->setMatters({matter("m1", "Bail"), matter("m2", "Lease")});
        sessions->setSessions({chat("s1")});
        server->holdDelayedReplies(true);  // the first fails once the second move is done
        serve("POST", "/api/matters/m1/sessions", 500, "{}", 1);
        serve("POST", "/api/matters/m2/sessions", 204);
        // When the held 500 arrives, s1 is already in m2. Undoing the first move then would unfile
        // a conversation whose second move the service has accepted.
        auto first = testing::start(store->assign(QStringLiteral("s1"), QStringLiteral("m1")));
        QTRY_COMPARE(server->heldDelays().size(), 1);
        testing::await(store->assign(QStringLiteral("s1"), QStringLiteral("m2")));
        server->releaseHeld();
        QTRY_VERIFY(first->done);
        QCOMPARE(sessionMatter("s1"), QStringLiteral("m2"));
        QVERIFY(store->lastError());
    }

    // After a delete or a merge the matter's conversations show where they now belong.
    void deleteAndMergeRefile()
    {
        store->setMatters({matter("m1", "Bail"), matter("m2", "Lease"), matter("m3", "Tax")});
        sessions->setSessions({chat("s1", QStringLiteral("m1")), chat("s2", QStringLiteral("m2")), chat("s3")});
        serve("DELETE", "/api/matters/m1", 204);
        serve("POST", "/api/matters/m3/merge", 204);
        testing::await(store->deleteMatter(QStringLiteral("m1")));
        testing::await(store->merge(QStringLiteral("m2"), QStringLiteral("m3")));
        QCOMPARE(titles(store->matters()), QStringList{"Tax"});
        // Compares the whole value, so the merge must leave the target's title, status and
        // creation time as they were.
        QCOMPARE(store->matters().first(), matter("m3", "Tax"));
        QCOMPARE(sessionMatter("s1"), QStringLiteral("<none>"));
        QCOMPARE(sessionMatter("s2"), QStringLiteral("m3"));

        // Merging into itself sends nothing; a failed delete keeps the matter.
        server->clearRequests();
        testing::await(store->merge(QStringLiteral("m3"), QStringLiteral("m3")));
        QCOMPARE(server->requests().size(), 0);
        serve("DELETE", "/api/matters/m3", 404, R"({"detail":"gone"})");
        testing::await(store->deleteMatter(QStringLiteral("m3")));
        QCOMPARE(store->matters().size(), 1);
        QCOMPARE(*store->lastError(), QStringLiteral("gone"));
    }

    // A deleted matter's conversations join the unfiled ones by their last
    // message, as the service's board then lists them: the oldest one below
    // newer unfiled ones, the newest one at the top.
    void deletedMatterRefilesByRecency()
    {
        // Replaces the hand-written routes with the demo account, whose service keeps its own
        // state: a delete changes what a later refresh returns, which this test needs for its
        // comparison.
        DemoService demo(server.get(), QDir(QStringLiteral(CORVANTA_STANDIN_SCRIPTS)));
        const LoginRequest body{.email = DemoService::kEmail, .password = DemoService::kPassword};
        const LoginResponse login = QCoro::waitFor(Endpoints::login(server->api, body));
        // The requests after this point go out under the demo login, so the tokens must be in
        // place before the first refresh.
        server->tokens = AuthTokens{login.accessToken, login.refreshToken, login.csrfToken};
        // Both lists are loaded before the first delete, so the refiling works on the
        // conversations and dates the service itself sent.
        testing::await(sessions->refresh());
        testing::await(store->load());
        QCOMPARE(ids(sessions->unfiledSessions()),
                 (QStringList{"demo-session-u1", "demo-session-u2", "demo-session-u3"}));

        for (const char *matter : {"m-104", "m-101"}) {
            testing::await(store->deleteMatter(QString::fromLatin1(matter)));
            QVERIFY(!store->lastError());
            // A second session store fetches the board afresh after each delete. Its order is the
            // service's own, so it is the reference for the order that the first store worked out
            // locally without a refresh.
            SessionListStore board(&server->api);
            testing::await(board.refresh());
            QCOMPARE(ids(sessions->unfiledSessions()), ids(board.unfiledSessions()));
            QCOMPARE(ids(sessions->sessions()), ids(board.sessions()));
        }
        // The final order shows a merge by time: a1 lands above u1 and a4 between u1 and u2.
        // Putting refiled conversations simply at the front or at the end would not give this.
        QCOMPARE(ids(sessions->unfiledSessions()), (QStringList{"demo-session-a1", "demo-session-u1", "demo-session-a4",
                                                                "demo-session-u2", "demo-session-u3"}));
    }

    // One load per "session_update"; other events load nothing.
    void reloadsOnSessionUpdate()
    {
        serveList({matterJson("m1", "Bail")});
        // The store must already be subscribed when the events are handed over below.
        QVERIFY(store->subscription());
        transformer->handle(SSEEvent{.type = QStringLiteral("session_update")});
        transformer->handle(SSEEvent{.type = QStringLiteral("session_update")});
        transformer->handle(SSEEvent{.type = QStringLiteral("announcement")});
        QTRY_COMPARE(server->requestsTo("/api/matters").size(), 2);
        // The wait above ends as soon as the count reaches 2, so a surplus load could still be on
        // its way. The round trip gives it time to arrive before the count is checked again.
        QVERIFY(server->roundTrip());
        QCOMPARE(server->requestsTo("/api/matters").size(), 2);
        QCOMPARE(titles(store->matters()), QStringList{"Bail"});

        // An event delivered after the store is gone does nothing.
        store.reset();
        transformer->handle(SSEEvent{.type = QStringLiteral("session_update")});
        QVERIFY(server->roundTrip());
        QCOMPARE(server->requestsTo("/api/matters").size(), 2);
    }

    // The developer mode: load, assign and unassign stay local.
    void developerMode()
    {
        // Set after init() has built the stores, so the mode has to take effect without
        // constructing them again.
        qputenv("CORVANTA_DEV_BYPASS_AUTH", "1");
        store->setMatters({matter("m1", "Sample")});
        sessions->setSessions({chat("s1"), chat("s2", QStringLiteral("m1"))});
        testing::await(store->load());
        testing::await(store->assign(QStringLiteral("s1"), QStringLiteral("m1")));
        testing::await(store->unassign(QStringLiteral("s2"), QStringLiteral("m1")));
        // No route is registered in this test; the proof is that the server saw no request, while
        // the moves below still show in the session store.
        QCOMPARE(server->requests().size(), 0);
        QCOMPARE(titles(store->matters()), QStringList{"Sample"});
        QCOMPARE(sessionMatter("s1"), QStringLiteral("m1"));
        QCOMPARE(sessionMatter("s2"), QStringLiteral("<none>"));
        QVERIFY(!store->isLoading());
    }

    // A reply that lands after a sign-out writes nothing.
    void repliesAfterSignOutAreDropped()
    {
        server->holdDelayedReplies(true);  // both replies come after the sign-out
        serveList({matterJson("m1", "Other user's")}, 1);
        // A refusal on purpose: without the sign-out it would set an error and move s1 back to
        // unfiled, so a reply that is not dropped shows up in the checks below.
        serve("POST", "/api/matters/m1/sessions", 500, "{}", 1);
        sessions->setSessions({chat("s1")});
        auto load = testing::start(store->load());
        auto assign = testing::start(store->assign(QStringLiteral("s1"), QStringLiteral("m1")));
        QTRY_COMPARE(server->heldDelays().size(), 2);
        server->api.advanceSignInEpoch();
        // The next user's s1 sits exactly where the old move had put it. A rollback that looked
        // only at the current place would take it for its own move and unfile it, so the epoch has
        // to decide.
        sessions->setSessions({chat("s1", QStringLiteral("m1"))});  // the next user's list
        server->releaseHeld();
        QTRY_VERIFY(load->done && assign->done);
        QVERIFY(store->matters().isEmpty());
        QCOMPARE(store->lastError(), std::nullopt);
        QCOMPARE(sessionMatter("s1"), QStringLiteral("m1"));
    }
};

// Runs with a QCoreApplication and no GUI, which is enough for the event loop that the requests
// and timers need. The .moc include follows because the class with Q_OBJECT is defined in this
// source file rather than in a header.
QTEST_GUILESS_MAIN(MatterStoreTest)
#include "tst_matterstore.moc"
