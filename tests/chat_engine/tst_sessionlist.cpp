// The conversation list: the board request and its order, deletion with its
// rollback, filing under matters and the place a refiled conversation takes,
// new lists as row edits, and boards that list a conversation twice.
#include "apiclient.h"
#include "logcapture.h"
#include "repeatedids.h"
#include "sessionliststore.h"
#include "standinfixture.h"
#include "testenv.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

QJsonObject session(const QString &id, const QJsonValue &title = QJsonValue::Undefined,
                    const QJsonValue &last = QJsonValue::Undefined)
{
    QJsonObject s{{"session_id", id}, {"unknown_key", true}};
    if (!title.isUndefined())
        s.insert("title", title);
    if (!last.isUndefined())
        s.insert("last_message_at", last);
    return s;
}

ChatSession chat(const QString &id, const std::optional<QString> &matter = std::nullopt)
{
    return ChatSession{.id = id, .title = id, .matterId = matter, .createdAt = QDateTime::currentDateTimeUtc()};
}

QStringList ids(const QList<ChatSession> &sessions)
{
    QStringList out;
    for (const ChatSession &s : sessions)
        out.append(s.id);
    return out;
}

}  // namespace

class SessionListTest : public QObject {
    Q_OBJECT

    std::unique_ptr<StandinFixture> server;
    std::unique_ptr<SessionListStore> store;

    void serveBoard(const QJsonObject &board, int status = 200, int delayMs = 0)
    {
        server->route("GET", "/api/matters/board", [=](const standin::Request &) {
            return standin::Reply::json(QJsonDocument(board), status).after(delayMs);
        });
    }

    bool wait(QCoro::Task<> task)
    {
        return QTest::qWaitFor([&] { return task.isReady(); }, 10000);
    }

    bool deleteAndWait(const QString &id, bool *result)
    {
        *result = QCoro::waitFor(store->deleteSession(id));
        return true;
    }

private Q_SLOTS:
    void init()
    {
        qunsetenv("CORVANTA_DEV_BYPASS_AUTH");
        server = std::make_unique<StandinFixture>();
        store = std::make_unique<SessionListStore>(&server->api);
    }

    void cleanup()
    {
        qunsetenv("CORVANTA_DEV_BYPASS_AUTH");
        store.reset();
        server.reset();
    }

    void boardInOrder()
    {
        serveBoard({{"matters",
                     QJsonArray{QJsonObject{{"id", "m-A"},
                                            {"title", "State v. Kumar"},
                                            {"sessions", QJsonArray{session("s1", "Bail", "2025-02-01T09:15:00.000000"),
                                                                    session("s2", "")}}},
                                QJsonObject{{"id", "m-B"}, {"title", "Lease"}, {"sessions", QJsonArray{}}},
                                QJsonObject{{"id", "m-C"}, {"sessions", QJsonArray{session("s1")}}}}},
                    {"unassigned", QJsonObject{{"sessions", QJsonArray{session("s3", QJsonValue::Null)}}}}});
        QSignalSpy loading(store.get(), &SessionListStore::isLoadingChanged);
        QVERIFY(wait(store->refresh()));
        QCOMPARE(loading.size(), 2);
        QVERIFY(!store->isLoading());

        const standin::Request request = server->requestsTo("/api/matters/board").last();
        QCOMPARE(request.query, (QList<QPair<QString, QString>>{{"agent_type", "varo"}, {"unassigned_limit", "200"}}));
        const QDateTime last = QDateTime(QDate(2025, 2, 1), QTime(9, 15), Qt::UTC);
        const QDateTime distant = QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
        const QList<ChatSession> expected{
            {"s1", "Bail", "m-A", "State v. Kumar", last, last, "varo", std::nullopt},
            {"s2", "", "m-A", "State v. Kumar", distant, std::nullopt, "varo", std::nullopt},  // empty title stays
            {"s3", "Untitled", std::nullopt, std::nullopt, distant, std::nullopt, "varo", std::nullopt},
        };
        QCOMPARE(store->sessions(), expected);
        QCOMPARE(SessionListStore::distantPast(), distant);
        QCOMPARE(ids(store->unfiledSessions()), QStringList{"s3"});
        QCOMPARE(store->sessionModel()->rowCount(), 3);  // s1, listed twice, keeps its first place
    }

    // Titles the board sends without limit are cut as a conversation's are:
    // to their first 80 user-perceived characters (a 1,000,000-character matter
    // title once took seconds in the switcher).
    void boardTitlesAreCapped()
    {
        const QString accented = QString::fromUtf8("e\u0301");  // one character, two UTF-16 units
        const QString longMatter = QString(1'000'000, u'M');
        const QString longTitle = accented.repeated(1000);
        serveBoard({{"matters",
                     QJsonArray{QJsonObject{
                         {"id", "m-A"}, {"title", longMatter}, {"sessions", QJsonArray{session("s1", longTitle)}}}}},
                    {"unassigned", QJsonObject{{"sessions", QJsonArray{session("s2", longMatter)}}}}});
        QVERIFY(wait(store->refresh()));
        const QList<ChatSession> sessions = store->sessions();
        QCOMPARE(sessions.size(), 2);
        QCOMPARE(sessions[0].title, accented.repeated(kTitleCharacterLimit));
        QCOMPARE(sessions[0].matterTitle, std::optional(QString(kTitleCharacterLimit, u'M')));
        QCOMPARE(sessions[1].title, QString(kTitleCharacterLimit, u'M'));
        QCOMPARE(kTitleCharacterLimit, 80);
    }

    void failedRefreshKeepsTheList_data()
    {
        QTest::addColumn<QJsonObject>("board");
        QTest::newRow("no unassigned") << QJsonObject{{"matters", QJsonArray{}}};
        QTest::newRow("session without id") << QJsonObject{
            {"matters", QJsonArray{}}, {"unassigned", QJsonObject{{"sessions", QJsonArray{QJsonObject{}}}}}};
        QTest::newRow("unreadable date") << QJsonObject{
            {"matters", QJsonArray{}},
            {"unassigned", QJsonObject{{"sessions", QJsonArray{session("s", "t", "2025-02-01")}}}}};
        QTest::newRow("count as text") << QJsonObject{
            {"matters", QJsonArray{}},
            {"unassigned",
             QJsonObject{{"sessions", QJsonArray{QJsonObject{{"session_id", "s"}, {"message_count", "3"}}}}}}};
    }

    void failedRefreshKeepsTheList()
    {
        QFETCH(QJsonObject, board);
        store->setSessions({chat("kept")});
        serveBoard(board);
        QVERIFY(wait(store->refresh()));
        QCOMPARE(ids(store->sessions()), QStringList{"kept"});
        QVERIFY(store->lastError().value_or("").startsWith("Decoding failed: "));
        QVERIFY(!store->isLoading());

        // A later success shows the new list and answers the load's error:
        // the banner that said the list could not load goes.
        serveBoard({{"matters", QJsonArray{}}, {"unassigned", QJsonObject{{"sessions", QJsonArray{session("n")}}}}});
        QVERIFY(wait(store->refresh()));
        QCOMPARE(ids(store->sessions()), QStringList{"n"});
        QCOMPARE(store->lastError(), std::nullopt);

        // A failed delete's error is no load's: a good load leaves it.
        server->route("DELETE", "/api/conversations/session/:id",
                      [](const standin::Request &) { return standin::Reply::raw("no", "text/plain", 500); });
        QVERIFY(!QCoro::waitFor(store->deleteSession("n")));
        QCOMPARE(store->lastError(), QString("HTTP 500: request failed"));
        QVERIFY(wait(store->refresh()));
        QCOMPARE(store->lastError(), QString("HTTP 500: request failed"));
    }

    // A reply that lands after a sign-out writes nothing: the next user's sidebar
    // never shows the previous user's conversations, nor a failed delete's.
    void repliesAfterSignOutAreDropped()
    {
        server->holdDelayedReplies(true);  // both replies come after the sign-out
        serveBoard(QJsonObject{{"unassigned", QJsonObject{{"sessions", QJsonArray{session("theirs", "Bail for R.")}}}}},
                   200, 1);
        server->route("DELETE", "/api/conversations/session/:id",
                      [](const standin::Request &) { return standin::Reply::raw("no", "text/plain", 500).after(1); });
        store->setSessions({chat("a"), chat("b")});
        auto refresh = store->refresh();
        auto deletion = store->deleteSession("b");
        QVERIFY(store->isLoading());
        QTRY_COMPARE(server->heldDelays().size(), 2);

        // The sign-out: the epoch moves on, the store is emptied.
        server->api.advanceSignInEpoch();
        store->setSessions({});
        store->setLastError(std::nullopt);
        server->releaseHeld();

        QVERIFY(wait(std::move(refresh)));
        QVERIFY(!QCoro::waitFor(deletion));
        QCOMPARE(server->requests().size(), 2);
        QCOMPARE(ids(store->sessions()), QStringList());
        QCOMPARE(store->lastError(), std::nullopt);
        QVERIFY(!store->isLoading());
    }

    void deleteRemovesAtOnce()
    {
        server->holdDelayedReplies(true);  // the service's yes comes after the row has gone
        server->route("DELETE", "/api/conversations/session/:id",
                      [](const standin::Request &) { return standin::Reply::empty(204).after(1); });
        store->setSessions({chat("a"), chat("b"), chat("c")});
        auto task = store->deleteSession("b");
        QCOMPARE(ids(store->sessions()), QStringList({"a", "c"}));
        QTRY_COMPARE(server->heldDelays().size(), 1);
        QCOMPARE(ids(store->sessions()), QStringList({"a", "c"}));
        server->releaseHeld();
        QVERIFY(QCoro::waitFor(task));
        QCOMPARE(server->requests().last().method, QByteArray("DELETE"));
        QCOMPARE(server->requests().last().path, QString("/api/conversations/session/b"));
    }

    void failedDeleteReinserts()
    {
        server->route("DELETE", "/api/conversations/session/:id",
                      [](const standin::Request &) { return standin::Reply::raw("no", "text/plain", 500).after(1); });
        store->setSessions({chat("a"), chat("b"), chat("c")});
        bool deleted = true;
        QVERIFY(deleteAndWait("b", &deleted));
        QVERIFY(!deleted);
        QCOMPARE(ids(store->sessions()), QStringList({"a", "b", "c"}));
        QCOMPARE(store->lastError(), QString("HTTP 500: request failed"));

        // The list shrank while the refusal was on its way: back at the end.
        server->holdDelayedReplies(true);
        store->setSessions({chat("1"), chat("2"), chat("3"), chat("4"), chat("5")});
        auto task = store->deleteSession("5");
        QTRY_COMPARE(server->heldDelays().size(), 1);
        store->setSessions({chat("1"), chat("2")});
        server->releaseHeld();
        QVERIFY(QTest::qWaitFor([&] { return task.isReady(); }, 10000));
        QCOMPARE(ids(store->sessions()), QStringList({"1", "2", "5"}));

        // A refresh brought it back meanwhile: no second copy.
        auto again = store->deleteSession("2");
        QTRY_COMPARE(server->heldDelays().size(), 1);
        store->setSessions({chat("1"), chat("2")});
        server->releaseHeld();
        QVERIFY(QTest::qWaitFor([&] { return again.isReady(); }, 10000));
        QCOMPARE(ids(store->sessions()), QStringList({"1", "2"}));
        server->holdDelayedReplies(false);

        // An id that is not listed is still deleted on the service.
        const qsizetype before = server->requests().size();
        QVERIFY(deleteAndWait("zz", &deleted));
        QVERIFY(!deleted);
        QCOMPARE(server->requests().size(), before + 1);
        QCOMPARE(ids(store->sessions()), QStringList({"1", "2"}));
    }

    void developerModeStaysLocal()
    {
        qputenv("CORVANTA_DEV_BYPASS_AUTH", "1");
        store->setSessions({chat("sample-1"), chat("sample-2")});
        QVERIFY(wait(store->refresh()));
        QCOMPARE(ids(store->sessions()), QStringList({"sample-1", "sample-2"}));
        bool deleted = false;
        QVERIFY(deleteAndWait("sample-1", &deleted));
        QVERIFY(deleted);
        QCOMPARE(ids(store->sessions()), QStringList{"sample-2"});
        QVERIFY(server->requests().isEmpty());
    }

    void filingUnderMatters()
    {
        QList<ChatSession> list{chat("a", QString("m1")), chat("b"), chat("c", QString("m2"))};
        list[0].matterTitle = "Title";
        store->setSessions(list);
        QSignalSpy rows(store->sessionModel(), &QAbstractItemModel::dataChanged);
        store->setMatter("a", std::nullopt);
        QCOMPARE(ids(store->unfiledSessions()), QStringList({"a", "b"}));
        QCOMPARE(store->sessions()[0].matterTitle, QString("Title"));  // until the next refresh
        QCOMPARE(rows.size(), 1);
        store->setMatter("zz", QString("m1"));
        QCOMPARE(rows.size(), 1);
        store->setMatter("b", QString("m2"));
        QCOMPARE(ids(store->unfiledSessions()), QStringList{"a"});
    }

    // A conversation filed elsewhere takes its place among its new group's
    // conversations by its last message (none counts as the oldest), with one
    // row move and no reset.
    void refiledConversationTakesItsPlace()
    {
        const auto daysAgo = [](int days) {
            return std::optional(QDateTime(QDate(2026, 12, 1).addDays(-days), QTime(9, 0), Qt::UTC));
        };
        QList<ChatSession> list{chat("a", QString("m1")), chat("b", QString("m1")), chat("u1"), chat("u2"), chat("u3")};
        const int days[] = {0, 6, 2, 9, -1};
        for (qsizetype i = 0; i < list.size(); ++i)
            if (days[i] >= 0)
                list[i].lastMessageAt = daysAgo(days[i]);
        store->setSessions(list);
        QSignalSpy moved(store->sessionModel(), &QAbstractItemModel::rowsMoved);
        QSignalSpy reset(store->sessionModel(), &QAbstractItemModel::modelReset);

        store->setMatter("b", std::nullopt);  // 6 days: between u1 and u2
        QCOMPARE(ids(store->sessions()), QStringList({"a", "u1", "b", "u2", "u3"}));
        QCOMPARE(moved.size(), 1);
        store->setMatter("a", std::nullopt);  // the newest: first of the group, where it is
        QCOMPARE(ids(store->sessions()), QStringList({"a", "u1", "b", "u2", "u3"}));
        QCOMPARE(moved.size(), 1);
        store->setMatter("u3", QString("m2"));  // the group's only one: stays
        store->setMatter("u1", QString("m2"));  // newer than u3: before it
        QCOMPARE(ids(store->sessions()), QStringList({"a", "b", "u2", "u1", "u3"}));
        QCOMPARE(ids(store->unfiledSessions()), QStringList({"a", "b", "u2"}));
        QCOMPARE(moved.size(), 2);
        QCOMPARE(reset.size(), 0);
    }

    // A new list that differs by one conversation changes that row alone; any
    // other difference still ends with the new list, in order.
    void newListChangesOneRow_data()
    {
        // row -1: several rows change, each with its own signal.
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("signal");  // the one row signal
        QTest::addColumn<int>("row");
        QTest::newRow("renamed") << QStringList{"a", "b", "c"} << QStringList{"a", "b*", "c"} << "changed" << 1;
        QTest::newRow("renamed first") << QStringList{"a", "b"} << QStringList{"a*", "b"} << "changed" << 0;
        QTest::newRow("renamed last") << QStringList{"a", "b"} << QStringList{"a", "b*"} << "changed" << 1;
        QTest::newRow("added first") << QStringList{"a", "b"} << QStringList{"n", "a", "b"} << "inserted" << 0;
        QTest::newRow("added inside") << QStringList{"a", "b"} << QStringList{"a", "n", "b"} << "inserted" << 1;
        QTest::newRow("added to empty") << QStringList{} << QStringList{"n"} << "inserted" << 0;
        QTest::newRow("same title added")
            << QStringList{"a#1", "a#2"} << QStringList{"a#1", "a#2", "a#3"} << "inserted" << 2;
        QTest::newRow("removed") << QStringList{"a", "b", "c"} << QStringList{"a", "c"} << "removed" << 1;
        QTest::newRow("removed last") << QStringList{"a", "b"} << QStringList{"a"} << "removed" << 1;
        QTest::newRow("two renamed") << QStringList{"a", "b", "c"} << QStringList{"a*", "b", "c*"} << "changed" << -1;
        QTest::newRow("moved") << QStringList{"a", "b", "c"} << QStringList{"c", "a", "b"} << "moved" << 2;
        QTest::newRow("two added") << QStringList{"a"} << QStringList{"a", "b", "c"} << "inserted" << 1;
        QTest::newRow("two removed") << QStringList{"a", "b", "c", "d"} << QStringList{"a", "d"} << "removed" << 1;
    }

    void newListChangesOneRow()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(QString, signal);
        QFETCH(int, row);
        // A "*" renames the conversation of that id; "#…" makes another id of the same title.
        const auto list = [](const QStringList &names) {
            QList<ChatSession> out;
            for (const QString &name : names) {
                ChatSession session = chat(QString(name).remove(u'*'));
                session.createdAt = QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);
                session.title = name.section(u'#', 0, 0);
                out.append(session);
            }
            return out;
        };
        store->setSessions(list(before));
        QAbstractItemModel *model = store->sessionModel();
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moved(model, &QAbstractItemModel::rowsMoved);
        QSignalSpy reset(model, &QAbstractItemModel::modelReset);
        QSignalSpy notified(store.get(), &SessionListStore::sessionsChanged);
        const QList<ChatSession> next = list(after);
        store->setSessions(next);

        QCOMPARE(store->sessions(), next);
        QCOMPARE(notified.size(), 1);
        QCOMPARE(reset.size(), 0);
        QCOMPARE(moved.size(), signal == "moved" ? 1 : 0);
        QCOMPARE(inserted.size(), signal == "inserted" ? 1 : 0);
        QCOMPARE(removed.size(), signal == "removed" ? 1 : 0);
        if (signal == "changed" && row < 0) {
            QVERIFY(changed.size() >= 2);
        } else {
            QCOMPARE(changed.size(), signal == "changed" ? 1 : 0);
        }
        const QList<QVariantList> &spied = signal == "changed"    ? changed
                                           : signal == "inserted" ? inserted
                                           : signal == "moved"    ? moved
                                                                  : removed;
        if (row >= 0) {
            const int at = signal == "changed" ? spied.first().at(0).toModelIndex().row() : spied.first().at(1).toInt();
            QCOMPARE(at, row);
        }

        // The same list again changes nothing.
        store->setSessions(next);
        QCOMPARE(notified.size(), 1);
    }

    // A board that lists conversations twice: the first place of each wins (its
    // title shows), one log line says how many went, and the list changes by
    // row edits only, each kept row staying on its conversation.
    void repeatedIds_data() { repeatedids::addCases(); }
    void repeatedIds()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(QStringList, expected);
        QFETCH(int, dropped);
        // Each title says where the row stood; the first half of the rows are
        // filed under a matter, the rest unassigned.
        const auto serve = [&](const QStringList &list) {
            QJsonArray filed, unassigned;
            for (qsizetype i = 0; i < list.size(); ++i)
                (i < list.size() / 2 ? filed : unassigned).append(session(list[i], repeatedids::titleAt(list, i)));
            serveBoard({{"matters", QJsonArray{QJsonObject{{"id", "m"}, {"title", "M"}, {"sessions", filed}}}},
                        {"unassigned", QJsonObject{{"sessions", unassigned}}}});
        };
        QAbstractItemModel *model = store->sessionModel();
        const int idRole = model->roleNames().key("sessionId");
        const int titleRole = model->roleNames().key("title");
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        serve(before);
        QVERIFY(wait(store->refresh()));
        const QList<QPersistentModelIndex> pins = repeatedids::pinRows(*model);
        const QStringList pinned = repeatedids::idsOf(*model, idRole);
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);

        serve(after);
        LogCapture log({QByteArrayLiteral("app.corvanta.desktop.lists")});
        QVERIFY(wait(store->refresh()));
        QCOMPARE(log.lines().size(), dropped > 0 ? 1 : 0);
        const QStringList titles = repeatedids::expectedTitles(expected, after);
        QCOMPARE(repeatedids::idsOf(*model, idRole), expected);
        QCOMPARE(repeatedids::idsOf(*model, titleRole), titles);
        QVERIFY(repeatedids::pinsFollowed(pins, pinned, expected, idRole));
        QCOMPARE(resets.size(), 0);
    }
};

QTEST_GUILESS_MAIN(SessionListTest)
#include "tst_sessionlist.moc"
