// The matters board: its rules as tables (drops, menu targets, columns,
// texts), the column model's in-place updates, and the screen itself driven
// offscreen with the mouse and keys against the stand-in: a card dragged onto
// a column, the card's menu, the column's sheets and the New Matter sheet.
#include "apiclient.h"
#include "creatematterform.h"
#include "keyedlistmodel.h"
#include "logcapture.h"
#include "mattersboard.h"
#include "matterstore.h"
#include "mattersvault.h"
#include "palette.h"
#include "qmlharness.h"
#include "relativeclock.h"
#include "sessionliststore.h"
#include "standinfixture.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QCoroTask>
#include <QFont>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace {

Matter matter(const QString &id, const QString &title, const QString &status = QStringLiteral("active"))
{
    return Matter{
        .id = id, .title = title, .status = status, .createdAt = QDateTime(QDate(2025, 1, 10), QTime(10, 0), Qt::UTC)};
}

ChatSession chat(const QString &id, const std::optional<QString> &matterId = std::nullopt,
                 const QString &title = QString(), int minutesAgo = -1)
{
    ChatSession s{.id = id, .title = title.isEmpty() ? id : title, .matterId = matterId};
    s.createdAt = QDateTime::currentDateTimeUtc();
    if (minutesAgo >= 0)
        s.lastMessageAt = QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo);
    return s;
}

ChatSession filed(const char *id, const char *matterId)
{
    return chat(QString::fromLatin1(id), QString::fromLatin1(matterId));
}

QStringList ids(const QList<Matter> &matters)
{
    QStringList out;
    for (const Matter &m : matters)
        out.append(m.id);
    return out;
}

// A matter's title of 200 characters.
const QString kLongTitle = QStringLiteral(
    "State of Maharashtra v. Rajendra Shankarrao Deshmukh and others, Bombay High Court, Criminal Appeal "
    "No. 14822 of 2023 arising out of Special Case No. 771 of 2019 before the Sessions Court, Mumbai City");

const QList<Matter> kMatters{matter("m1", "Bail"), matter("m2", "Lease", "archived"), matter("m3", "Tax"),
                             matter("m4", "Writ", "Active")};

}  // namespace

class MattersBoardTest : public QObject {
    Q_OBJECT

    std::unique_ptr<StandinFixture> server;
    std::unique_ptr<SessionListStore> sessions;
    std::unique_ptr<MatterStore> store;

    // The demo board: two matters, four conversations.
    void fill()
    {
        store->setMatters({matter("m1", "Sharma Textiles — MSA dispute"), matter("m2", "Nilgiri Agro — oppression"),
                           matter("m9", "Closed matter", "archived")});
        sessions->setSessions({
            chat("s1", std::nullopt, "Limitation for a money suit under Order XXXVII", 5),
            chat("s2", std::nullopt, "Anticipatory bail conditions after Satender Kumar Antil"),
            chat("s3", QStringLiteral("m1"), "Arbitration clause under Section 34", 90),
            chat("s4", QStringLiteral("m2"), "Shareholder oppression remedies", 2000),
            chat("s5", QStringLiteral("m9"), "Filed under a closed matter", 10),
        });
    }

    // One matter with `count` conversations: more cards than its column shows.
    void fillOneLongColumn(int count = 40)
    {
        store->setMatters({matter("m1", "Bail")});
        QList<ChatSession> chats;
        for (int i = 0; i < count; ++i)
            chats.append(chat(QStringLiteral("s%1").arg(i), QStringLiteral("m1")));
        sessions->setSessions(chats);
    }

    // `times` turns of the wheel by `angle` at `at`, in the harness's window.
    static void wheel(QmlHarness &harness, QPoint at, QPoint angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                      int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            QWheelEvent event(at, harness.window()->mapToGlobal(at), QPoint(), angle, Qt::NoButton, modifiers,
                              Qt::NoScrollPhase, false);
            QGuiApplication::sendEvent(harness.window(), &event);
        }
    }

    bool loadBoard(QmlHarness &harness, QSize size = {1100, 640})
    {
        installMattersVault(harness.engine());
        const bool ok = harness.loadSource(
            "import Corvanta.Kit\nimport Corvanta.MattersVault\n"
            "MattersView { WindowBackground { anchors.fill: parent; z: -1 } }\n",
            {{"store", QVariant::fromValue(store.get())}}, size);
        harness.settle();
        return ok;
    }

    // The board's error banner has finished sliding in: the columns below it
    // stay where they are from now on.
    static bool bannerIn(QmlHarness &harness)
    {
        QQuickItem *banner = harness.find("matters.errorBanner");
        QQuickItem *strip = harness.find("errorBanner");
        return banner && strip && qFuzzyCompare(banner->height(), strip->height() + 8) &&
               qFuzzyCompare(strip->y(), 8) && qFuzzyCompare(strip->opacity(), 1);
    }

    QPoint centre(QQuickItem *item) const
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }

    // Presses on `from`, moves to `to` in steps, and leaves the button down.
    void dragTo(QmlHarness &h, QQuickItem *from, QQuickItem *to)
    {
        const QPoint start = centre(from);
        const QPoint end = centre(to);
        QTest::mousePress(h.window(), Qt::LeftButton, Qt::NoModifier, start);
        for (int i = 1; i <= 12; ++i) {
            QTest::mouseMove(h.window(), start + (end - start) * i / 12);
            QVERIFY(waitForFrame(h.window()));
        }
        h.settle();
    }

    // The first item in the visual tree whose text is `text`.
    static QQuickItem *withText(QQuickItem *from, const QString &text)
    {
        if (from->property("text").toString() == text)
            return from;
        for (QQuickItem *child : from->childItems())
            if (QQuickItem *found = withText(child, text))
                return found;
        return nullptr;
    }

    QString sessionMatter(const QString &id) const
    {
        for (const ChatSession &s : sessions->sessions())
            if (s.id == id)
                return s.matterId.value_or(QStringLiteral("<none>"));
        return QStringLiteral("<missing>");
    }

    static QStringList columnIds(MattersBoard &board)
    {
        QStringList out;
        for (const Matter &m : board.columns()->values())
            out.append(m.id);
        return out;
    }

    // The cards of the matter's column ("" for Unassigned), in order.
    static QStringList cardIds(MattersBoard &board, const QString &matterId)
    {
        const SessionCardsModel *cards = matterId.isEmpty() ? board.unassigned() : board.columns()->cardsOf(matterId);
        QStringList out;
        for (const ChatSession &s : cards ? cards->values() : QList<ChatSession>())
            out.append(s.id);
        return out;
    }

    // Whether the card of `session` sits inside the column named `column`.
    bool cardIn(QmlHarness &h, const QString &session, const QString &column)
    {
        QQuickItem *col = h.find(column);
        QQuickItem *card = h.find("matters.session." + session);
        for (QQuickItem *p = card; p; p = p->parentItem())
            if (p == col)
                return true;
        return false;
    }

private Q_SLOTS:
    void initTestCase() { QGuiApplication::setFont(QFont(QStringLiteral("Inter"))); }

    void init()
    {
        qunsetenv("CORVANTA_DEV_BYPASS_AUTH");
        qunsetenv("CORVANTA_OPEN_SHEET");
        Palette::instance()->setAppearance(QStringLiteral("light"));
        server = std::make_unique<StandinFixture>();
        // The board's own loads answer with what the stores already hold.
        server->route("GET", "/api/matters",
                      [](const standin::Request &) { return standin::Reply::json(QByteArray("{}"), 503); });
        server->route("GET", "/api/matters/board",
                      [](const standin::Request &) { return standin::Reply::json(QByteArray("{}"), 503); });
        sessions = std::make_unique<SessionListStore>(&server->api);
        store = std::make_unique<MatterStore>(&server->api, nullptr, sessions.get());
    }

    void cleanup()
    {
        store.reset();
        sessions.reset();
        server.reset();
        qunsetenv("CORVANTA_OPEN_SHEET");
        qunsetenv("CORVANTA_DEV_BYPASS_AUTH");
    }

    // ---- the rules

    // The Unassigned column's line while it holds no card: nothing before the
    // conversation list came, "Conversations not loaded" while it could not
    // load (never "Nothing unassigned"; the board says why above the columns,
    // and a matter's column offers no drop), "Nothing unassigned" once it came.
    void unassignedEmptyText_data()
    {
        QTest::addColumn<int>("before");  // conversations listed before the load: -1 none ever came
        QTest::addColumn<bool>("filed");  // those conversations are filed under a matter
        QTest::addColumn<int>("status");  // the board load's answer
        QTest::addColumn<QString>("expected");
        QTest::newRow("first load fails") << -1 << false << 503 << "Conversations not loaded";
        QTest::newRow("first load refused") << -1 << false << 500 << "Conversations not loaded";
        QTest::newRow("reload of an empty list fails") << 0 << false << 503 << "Conversations not loaded";
        QTest::newRow("reload with every conversation filed fails") << 2 << true << 503 << "Nothing unassigned";
        QTest::newRow("first load, none unassigned") << -1 << false << 200 << "Nothing unassigned";
    }
    void unassignedEmptyText()
    {
        QFETCH(int, before);
        QFETCH(bool, filed);
        QFETCH(int, status);
        QFETCH(QString, expected);
        server->route("GET", "/api/matters/board", [status](const standin::Request &) {
            return standin::Reply::json(QByteArray(R"({"matters":[],"unassigned":{"sessions":[]}})"), status);
        });
        store->setMatters({matter("m1", "Sharma Textiles — MSA dispute")});
        MattersBoard board;
        board.setStore(store.get());
        QCOMPARE(board.unassignedEmptyText(), QString());  // nothing has come yet
        if (before >= 0) {
            QList<ChatSession> list;
            for (int i = 0; i < before; ++i)
                list.append(
                    chat(QStringLiteral("s%1").arg(i), filed ? std::optional(QStringLiteral("m1")) : std::nullopt));
            sessions->setSessions(list);
        }
        QSignalSpy changed(&board, &MattersBoard::unassignedEmptyTextChanged);
        QCoro::waitFor(sessions->refresh());
        QCOMPARE(board.unassignedEmptyText(), expected);
        QVERIFY(!changed.isEmpty());
        QCOMPARE(board.unassignedCount(), 0);
        const bool failed = expected == MattersBoard::notLoadedText();
        QCOMPARE(board.conversationsFailure().isEmpty(), !failed);
        QCOMPARE(board.matterEmptyText(),
                 failed ? MattersBoard::notLoadedText() : QStringLiteral("Drop conversations here"));
    }

    void unassignDrop_data()
    {
        QTest::addColumn<QStringList>("strings");
        QTest::addColumn<QString>("expected");  // "session/matter", or empty for refused
        QTest::newRow("none") << QStringList{} << QString();
        QTest::newRow("filed") << QStringList{"s2"} << "s2/m1";
        QTest::newRow("first of several") << QStringList{"s2", "s1"} << "s2/m1";
        QTest::newRow("already unassigned") << QStringList{"s1", "s2"} << QString();
        QTest::newRow("unknown id") << QStringList{"zz"} << QString();
        QTest::newRow("case differs") << QStringList{"S2"} << QString();
    }
    void unassignDrop()
    {
        QFETCH(QStringList, strings);
        QFETCH(QString, expected);
        const auto drop = MattersBoard::unassignDrop({chat("s1"), chat("s2", QStringLiteral("m1"))}, strings);
        QCOMPARE(drop ? drop->first + '/' + drop->second : QString(), expected);
    }

    void menuTargets_data()
    {
        QTest::addColumn<QString>("filedUnder");  // empty: unfiled
        QTest::addColumn<QStringList>("assign");
        QTest::addColumn<QStringList>("merge");
        // Only "active" exactly, in store order; never the card's or column's own.
        QTest::newRow("unfiled") << QString() << QStringList{"m1", "m3"} << QStringList{"m1", "m3"};
        QTest::newRow("filed under m1") << "m1" << QStringList{"m3"} << QStringList{"m3"};
        QTest::newRow("filed under an archived matter") << "m2" << QStringList{"m1", "m3"} << QStringList{"m1", "m3"};
    }
    void menuTargets()
    {
        QFETCH(QString, filedUnder);
        QFETCH(QStringList, assign);
        QFETCH(QStringList, merge);
        const auto under = filedUnder.isEmpty() ? std::nullopt : std::optional(filedUnder);
        QCOMPARE(ids(MattersBoard::assignableMatters(kMatters, under)), assign);
        QCOMPARE(ids(MattersBoard::mergeTargets(kMatters, filedUnder)), merge);
    }

    void columns()
    {
        store->setMatters(kMatters);
        sessions->setSessions({chat("a", QStringLiteral("m3")), chat("b"), chat("c", QStringLiteral("m1")),
                               chat("d", QStringLiteral("m3")), chat("e", QStringLiteral("m2"))});
        // By default: the active matters in store order; "e" (archived matter) shows nowhere.
        MattersBoard board;
        board.setStore(store.get());
        QAbstractItemModelTester tester(board.columns());
        QCOMPARE(board.columns()->rowCount(), 2);
        QCOMPARE(columnIds(board), (QStringList{"m1", "m3"}));
        QCOMPARE(cardIds(board, "m3"), (QStringList{"a", "d"}));
        QCOMPARE(cardIds(board, QString()), QStringList{"b"});

        // A new order moves rows; nothing resets, and a persistent index follows its column.
        QSignalSpy resets(board.columns(), &QAbstractItemModel::modelReset);
        const QPersistentModelIndex tax = board.columns()->index(1);
        store->setColumnOrder([](const QList<ChatSession> &, const QList<Matter> &matters) {
            QList<Matter> out;
            for (const Matter &m : matters)
                if (MatterStore::isActive(m))
                    out.prepend(m);
            return out;
        });
        sessions->setMatter(QStringLiteral("b"), QStringLiteral("m1"));
        QCOMPARE(columnIds(board), (QStringList{"m3", "m1"}));
        QCOMPARE(tax.row(), 0);
        QCOMPARE(cardIds(board, "m1"), (QStringList{"b", "c"}));
        QCOMPARE(board.unassignedCount(), 0);
        store->setMatters({matter("m3", "Tax"), matter("m5", "New")});
        QCOMPARE(tax.row(), 1);
        QCOMPARE(resets.size(), 0);
    }

    // The cards' times follow the one clock the sidebar's follow: a tick moves
    // every card's "time ago" on, with one change of that role per column.
    void cardTimesFollowTheClock()
    {
        const QDateTime start(QDate(2024, 3, 1), QTime(9, 0), Qt::UTC);
        QDateTime now = start;
        RelativeClock *clock = RelativeClock::instance();
        const auto restore = qScopeGuard([clock] { clock->setSource({}); });
        clock->setSource([&now] { return now; });

        store->setMatters({matter("m1", "Bail")});
        ChatSession filedChat = chat("s1", QStringLiteral("m1"));
        filedChat.lastMessageAt = start.addSecs(-5 * 60);
        ChatSession unfiled = chat("s2");
        unfiled.lastMessageAt = start.addSecs(-50 * 60);
        sessions->setSessions({filedChat, unfiled});
        MattersBoard board;
        board.setStore(store.get());
        const auto timeText = [&board](const QString &matterId) {
            const SessionCardsModel *cards =
                matterId.isEmpty() ? board.unassigned() : board.columns()->cardsOf(matterId);
            return cards->data(cards->index(0), SessionCardsModel::TimeTextRole).toString();
        };
        QCOMPARE(timeText(QStringLiteral("m1")), QStringLiteral("5m ago"));
        QCOMPARE(timeText(QString()), QStringLiteral("50m ago"));

        QSignalSpy changed(board.unassigned(), &QAbstractItemModel::dataChanged);
        now = start.addSecs(15 * 60);
        clock->tick();
        QCOMPARE(clock->nowTime(), double(now.toMSecsSinceEpoch()));  // what the sidebar's rows read
        QCOMPARE(timeText(QStringLiteral("m1")), QStringLiteral("20m ago"));
        QCOMPARE(timeText(QString()), QStringLiteral("1h ago"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0][2].value<QList<int>>(), QList<int>{SessionCardsModel::TimeTextRole});
    }

    // Lists that hold an id twice, then change with the repeats moved and
    // removed together: the first row with an id wins everywhere, every model
    // stays consistent (the testers check each edit), and the matters list
    // says once what it dropped.
    void repeatedIds_data()
    {
        QTest::addColumn<QList<Matter>>("matters");
        QTest::addColumn<QList<ChatSession>>("chats");
        QTest::addColumn<QList<Matter>>("nextMatters");
        QTest::addColumn<QList<ChatSession>>("nextChats");
        QTest::addColumn<QStringList>("columns");  // after the change
        QTest::addColumn<QStringList>("cards");    // "column:card card", "" for Unassigned

        const Matter a = matter("m1", "Bail"), b = matter("m2", "Lease"), c = matter("m3", "Tax");
        const Matter a2 = matter("m1", "Bail again"), b2 = matter("m2", "Lease again");
        QTest::newRow("matter twice, then moved")
            << QList{a, b, a2} << QList{filed("s1", "m1")} << QList{b, a, b2} << QList{filed("s1", "m1")}
            << QStringList{"m2", "m1"} << QStringList{":", "m1:s1", "m2:"};
        QTest::newRow("matters twice, moved and removed together")
            << QList{a, b, c, b2, a2} << QList<ChatSession>{} << QList{c, a, c, a2} << QList<ChatSession>{}
            << QStringList{"m3", "m1"} << QStringList{":", "m1:", "m3:"};
        QTest::newRow("conversation twice, in two columns")
            << QList{a, b} << QList{filed("s1", "m1"), filed("s2", "m2"), filed("s1", "m2")} << QList{a, b}
            << QList{filed("s2", "m1"), filed("s1", "m2"), chat("s2"), chat("s3")} << QStringList{"m1", "m2"}
            << QStringList{":s3", "m1:s2", "m2:s1"};
        QTest::newRow("both twice, then the repeats removed")
            << QList{a, a2, b} << QList{chat("s1"), filed("s1", "m1"), filed("s2", "m2"), chat("s2")} << QList{b, a}
            << QList{filed("s2", "m1"), chat("s1")} << QStringList{"m2", "m1"} << QStringList{":s1", "m1:s2", "m2:"};
        QTest::newRow("a repeat appears in a list without one")
            << QList{a, b} << QList{filed("s1", "m1"), chat("s2")} << QList{a, b, a2}
            << QList{filed("s1", "m1"), chat("s2"), filed("s1", "m2")} << QStringList{"m1", "m2"}
            << QStringList{":s2", "m1:s1", "m2:"};
    }
    void repeatedIds()
    {
        QFETCH(QList<Matter>, matters);
        QFETCH(QList<ChatSession>, chats);
        QFETCH(QList<Matter>, nextMatters);
        QFETCH(QList<ChatSession>, nextChats);
        QFETCH(QStringList, columns);
        QFETCH(QStringList, cards);

        LogCapture log({CORVANTA_APP_ID ".lists"});
        MattersBoard board;
        board.setStore(store.get());
        QAbstractItemModelTester columnsTester(board.columns());
        QAbstractItemModelTester unassignedTester(board.unassigned());
        std::vector<std::unique_ptr<QAbstractItemModelTester>> cardTesters;
        const auto testNewColumns = [&] {
            for (const Matter &m : board.columns()->values())
                cardTesters.push_back(std::make_unique<QAbstractItemModelTester>(board.columns()->cardsOf(m.id)));
        };
        store->setMatters(matters);
        sessions->setSessions(chats);
        testNewColumns();
        const QStringList first = columnIds(board);
        QCOMPARE(QSet<QString>(first.cbegin(), first.cend()).size(), first.size());

        store->setMatters(nextMatters);
        sessions->setSessions(nextChats);
        QCOMPARE(columnIds(board), columns);
        QStringList shown{":" + cardIds(board, QString()).join(' ')};
        for (const QString &id : columnIds(board))
            shown.append(id + ':' + cardIds(board, id).join(' '));
        shown.sort();
        QCOMPARE(shown, cards);
        // The store itself keeps one matter per id, the first.
        QStringList stored;
        for (const Matter &m : store->matters())
            stored.append(m.id);
        QCOMPARE(QSet<QString>(stored.cbegin(), stored.cend()).size(), stored.size());
        for (const Matter &m : store->matters())
            QVERIFY(!m.title.endsWith(QStringLiteral(" again")));
        for (const QString &line : log.lines())
            QVERIFY2(!line.contains(QStringLiteral("s1")) && !line.contains(QStringLiteral("Bail")), qPrintable(line));
        const auto repeats = [](const QList<Matter> &list) {
            QSet<QString> ids;
            for (const Matter &m : list)
                ids.insert(m.id);
            return int(ids.size() < list.size());
        };
        QCOMPARE(log.lines().filter(QStringLiteral("matters list")).size(), repeats(matters) + repeats(nextMatters));
    }

    // One change to the conversation list touches only its own card's rows:
    // no reset, no other column's cards.
    void rowEdits_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("touched");  // the card models that changed ("" for Unassigned)
        QTest::newRow("rename") << "rename" << QStringList{"m1"};
        QTest::newRow("file into another matter") << "file" << QStringList{"m1", "m2"};
        QTest::newRow("new conversation") << "new" << QStringList{""};
        QTest::newRow("delete") << "delete" << QStringList{"m2"};
        QTest::newRow("new matter") << "matter" << QStringList{};
    }
    void rowEdits()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, touched);
        store->setMatters({matter("m1", "Bail"), matter("m2", "Lease"), matter("m3", "Tax")});
        QList<ChatSession> list{filed("s1", "m1"), chat("s2"), filed("s3", "m2"), filed("s4", "m1"), filed("s5", "m3")};
        sessions->setSessions(list);
        MattersBoard board;
        board.setStore(store.get());
        QStringList changed;
        for (const QString &key : {QString(), QStringLiteral("m1"), QStringLiteral("m2"), QStringLiteral("m3")}) {
            SessionCardsModel *model = key.isEmpty() ? board.unassigned() : board.columns()->cardsOf(key);
            const auto note = [&changed, key] { changed.append(key); };
            connect(model, &QAbstractItemModel::dataChanged, this, note);
            connect(model, &QAbstractItemModel::rowsInserted, this, note);
            connect(model, &QAbstractItemModel::rowsRemoved, this, note);
            connect(model, &QAbstractItemModel::rowsMoved, this, note);
            connect(model, &QAbstractItemModel::modelReset, this, note);
        }
        QSignalSpy columnResets(board.columns(), &QAbstractItemModel::modelReset);
        QSignalSpy columnInserts(board.columns(), &QAbstractItemModel::rowsInserted);

        if (change == "rename") {
            list[3].title = QStringLiteral("Renamed");
            sessions->setSessions(list);
            QCOMPARE(board.columns()->cardsOf("m1")->values()[1].title, QStringLiteral("Renamed"));
        } else if (change == "file") {
            // After s3 there: neither has a message, so the list's order holds.
            sessions->setMatter(QStringLiteral("s4"), QStringLiteral("m2"));
            QCOMPARE(cardIds(board, "m2"), (QStringList{"s3", "s4"}));
        } else if (change == "new") {
            list.insert(2, chat("s9"));
            sessions->setSessions(list);
            QCOMPARE(cardIds(board, QString()), (QStringList{"s2", "s9"}));
        } else if (change == "delete") {
            list.removeAt(2);
            sessions->setSessions(list);
            QCOMPARE(cardIds(board, "m2"), QStringList{});
        } else {
            store->setMatters({matter("m4", "New"), matter("m1", "Bail"), matter("m2", "Lease"), matter("m3", "Tax")});
            QCOMPARE(columnInserts.size(), 1);
        }
        changed.removeDuplicates();
        changed.sort();
        QCOMPARE(changed, touched);
        QCOMPARE(columnResets.size(), 0);
    }

    void texts()
    {
        QCOMPARE(MattersBoard::deleteChatTitle(QString()), QStringLiteral("Delete \"Untitled chat\"?"));
        QCOMPARE(MattersBoard::deleteChatTitle(QStringLiteral("Bail")), QStringLiteral("Delete \"Bail\"?"));
        QCOMPARE(MattersBoard::deleteMatterTitle(QStringLiteral("Tax")), QStringLiteral("Delete \"Tax\"?"));
        QCOMPARE(MattersBoard::mergeTitle(QStringLiteral("Tax")), QStringLiteral("Merge \"Tax\" into\u2026"));
    }

    void openSheetSwitch_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("opens");
        QTest::newRow("unset") << QByteArray() << false;
        QTest::newRow("create_matter") << QByteArray("create_matter") << true;
        QTest::newRow("other case") << QByteArray("Create_Matter") << false;
        QTest::newRow("blank around") << QByteArray(" create_matter") << false;
    }
    void openSheetSwitch()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, opens);
        if (!value.isNull())
            qputenv("CORVANTA_OPEN_SHEET", value);
        QCOMPARE(MattersBoard::opensCreateSheet(), opens);
        fill();
        QmlHarness harness;
        QVERIFY2(loadBoard(harness), qPrintable(harness.errors()));
        QCOMPARE(harness.find("matters.create.title") != nullptr && harness.find("matters.create.title")->isVisible(),
                 opens);
    }

    // ---- the screen

    void boardShowsColumns()
    {
        QFETCH_GLOBAL(QString, appearance);
        Palette::instance()->setAppearance(appearance);
        fill();
        QmlHarness harness;
        QVERIFY2(loadBoard(harness), qPrintable(harness.errors()));
        QVERIFY(harness.find("screen.matters"));
        QVERIFY(harness.find("matters.newMatter"));
        QVERIFY(cardIn(harness, "s1", "matters.column.unassigned"));
        QVERIFY(cardIn(harness, "s3", "matters.column.m1"));
        QVERIFY(cardIn(harness, "s4", "matters.column.m2"));
        QVERIFY(!harness.find("matters.column.m9"));
        QVERIFY(!harness.find("matters.session.s5"));  // under a closed matter: no column
        QVERIFY(harness.find("matters.matter.m1.menu"));
        // The board's start-up loaded the matters, then the conversations; both
        // failed, so the banner shows and the board keeps what it had.
        QTRY_COMPARE(server->requestsTo("/api/matters/board").size(), 1);
        QCOMPARE(server->requests().first().path, QStringLiteral("/api/matters"));
        QTRY_VERIFY(harness.find("errorBanner.message")->isVisible());
        store->clearLastError();
        harness.settle();

        // A hovered card.
        QTest::mouseMove(harness.window(), centre(harness.find("matters.session.s3")));
        harness.settle();
        QVERIFY(!harness.screenshot("board-hovered-" + appearance).isEmpty());
    }

    void dragCardOntoColumn()
    {
        QFETCH_GLOBAL(QString, appearance);
        Palette::instance()->setAppearance(appearance);
        fill();
        server->route("POST", "/api/matters/:id/sessions",
                      [](const standin::Request &) { return standin::Reply::empty(); });
        QmlHarness harness;
        QVERIFY2(loadBoard(harness), qPrintable(harness.errors()));
        QTRY_COMPARE(server->requestsTo("/api/matters/board").size(), 1);
        store->clearLastError();
        harness.settle();

        dragTo(harness, harness.find("matters.session.s1"), harness.find("matters.column.m2"));
        QVERIFY(!harness.screenshot("board-drop-target-" + appearance).isEmpty());
        QTest::mouseRelease(harness.window(), Qt::LeftButton, Qt::NoModifier,
                            centre(harness.find("matters.column.m2")));
        harness.settle();

        QCOMPARE(sessionMatter("s1"), QStringLiteral("m2"));
        QTRY_COMPARE(server->requestsTo("/api/matters/m2/sessions").size(), 1);
        QCOMPARE(server->requestsTo("/api/matters/m2/sessions").first().json().object(),
                 (QJsonObject{{"session_ids", QJsonArray{"s1"}}}));
        QVERIFY(cardIn(harness, "s1", "matters.column.m2"));

        // Back onto the Unassigned column: the unassign request.
        server->route("DELETE", "/api/matters/m2/sessions/s1",
                      [](const standin::Request &) { return standin::Reply::empty(); });
        dragTo(harness, harness.find("matters.session.s1"), harness.find("matters.column.unassigned"));
        QTest::mouseRelease(harness.window(), Qt::LeftButton, Qt::NoModifier,
                            centre(harness.find("matters.column.unassigned")));
        harness.settle();
        QTRY_COMPARE(server->requestsTo("/api/matters/m2/sessions/s1").size(), 1);
        QVERIFY(cardIn(harness, "s1", "matters.column.unassigned"));
    }

    // Only a conversation card of the board is filed by a drop: text dragged in
    // from another application, even of the board's own type, is refused.
    void foreignDragIsRefused_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("plain text") << QStringLiteral("text/plain");
        QTest::newRow("the board's type, from outside") << MattersBoard::conversationMimeType();
    }
    void foreignDragIsRefused()
    {
        QFETCH(QString, type);
        fill();
        server->route("POST", "/api/matters/:id/sessions",
                      [](const standin::Request &) { return standin::Reply::empty(); });
        server->route("DELETE", "/api/matters/:id/sessions/:session",
                      [](const standin::Request &) { return standin::Reply::empty(); });
        QmlHarness harness;
        QVERIFY2(loadBoard(harness), qPrintable(harness.errors()));
        QTRY_COMPARE(server->requestsTo("/api/matters/board").size(), 1);
        server->clearRequests();

        for (const auto &[id, column] : {std::pair{"s1", "matters.column.m2"}, {"s3", "matters.column.unassigned"}}) {
            QMimeData mime;
            mime.setData(type, QByteArray(id));
            const QPointF at = centre(harness.find(column));
            const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
            QDragEnterEvent enter(at.toPoint(), actions, &mime, Qt::LeftButton, Qt::NoModifier);
            QGuiApplication::sendEvent(harness.window(), &enter);
            QDragMoveEvent move(at.toPoint(), actions, &mime, Qt::LeftButton, Qt::NoModifier);
            QGuiApplication::sendEvent(harness.window(), &move);
            QDropEvent drop(at, actions, &mime, Qt::LeftButton, Qt::NoModifier);
            QGuiApplication::sendEvent(harness.window(), &drop);
            harness.settle();
        }
        QCOMPARE(sessionMatter("s1"), QStringLiteral("<none>"));
        QCOMPARE(sessionMatter("s3"), QStringLiteral("m1"));
        QVERIFY(cardIn(harness, "s1", "matters.column.unassigned"));
        harness.settle();
        QCOMPARE(server->requests().size(), 0);
    }

    // The board scrolls sideways anywhere over it, so a fifth column and the
    // ones after it are reached.
    void boardScrollsSideways_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("wheel with Shift over a card") << "shift wheel";
        QTest::newRow("horizontal wheel over a card") << "tilt";
        QTest::newRow("wheel over a column's header") << "wheel";
        QTest::newRow("End on a card") << "end key";
        QTest::newRow("End on a card of another column") << "end key, second column";
        QTest::newRow("the scroll bar") << "bar";
    }
    void boardScrollsSideways()
    {
        QFETCH(QString, way);
        QList<Matter> matters;
        QList<ChatSession> chats;
        for (int i = 1; i <= 7; ++i) {
            matters.append(matter(QStringLiteral("m%1").arg(i), QStringLiteral("Matter %1").arg(i)));
            chats.append(chat(QStringLiteral("s%1").arg(i), QStringLiteral("m%1").arg(i)));
        }
        store->setMatters(matters);
        sessions->setSessions(chats);
        QmlHarness harness;
        QVERIFY2(loadBoard(harness), qPrintable(harness.errors()));
        QTRY_COMPARE(server->requestsTo("/api/matters/board").size(), 1);
        store->clearLastError();
        harness.settle();

        const auto shown = [&](const QString &name) {
            QQuickItem *item = harness.find(name);
            if (!item || !item->isVisible())
                return false;
            const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            return box.left() >= 0 && box.right() <= harness.window()->width();
        };
        QVERIFY(shown("matters.column.m1"));
        QVERIFY(!shown("matters.column.m7"));
        QQuickItem *bar = harness.find("matters.board.scrollBar");
        QVERIFY(bar && bar->isVisible() && bar->height() > 0);
        QVERIFY(!harness.screenshot("board-seven-columns").isEmpty());
        // An empty column says so; a column with cards has no such text.
        QQuickItem *nothing = withText(harness.root(), QStringLiteral("Nothing unassigned"));
        QVERIFY(nothing && nothing->isVisible());
        QVERIFY(!withText(harness.find("matters.column.m1"), QStringLiteral("Drop conversations here")));

        const QPoint onCard = centre(harness.find("matters.session.s1"));
        QString focused;
        if (way == "shift wheel") {
            wheel(harness, onCard, QPoint(0, -120), Qt::ShiftModifier, 30);
        } else if (way == "tilt") {
            wheel(harness, onCard, QPoint(-120, 0), Qt::NoModifier, 30);
        } else if (way == "wheel") {
            QQuickItem *count = harness.find("matters.column.m1.count");
            wheel(harness, count->mapToScene(QPointF(-40, count->height() / 2)).toPoint(), QPoint(0, -120),
                  Qt::NoModifier, 30);
        } else if (way.startsWith(u"end key")) {
            focused = way == "end key" ? "matters.session.s1" : "matters.session.s2";
            QVERIFY(shown(focused));
            harness.find(focused)->forceActiveFocus();
            harness.key(Qt::Key_End);
        } else {
            const QPoint from = bar->mapToScene(QPointF(20, bar->height() / 2)).toPoint();
            const QPoint to = bar->mapToScene(QPointF(bar->width() - 2, bar->height() / 2)).toPoint();
            QTest::mousePress(harness.window(), Qt::LeftButton, Qt::NoModifier, from);
            for (int i = 1; i <= 10; ++i)
                QTest::mouseMove(harness.window(), from + (to - from) * i / 10);
            QTest::mouseRelease(harness.window(), Qt::LeftButton, Qt::NoModifier, to);
        }
        harness.settle();
        QTRY_VERIFY(shown("matters.column.m7"));
        QVERIFY(!shown("matters.column.m1"));
        // The focused card stays, out of view, with the focus.
        if (!focused.isEmpty()) {
            QQuickItem *card = harness.find(focused);
            QVERIFY2(card && card->hasActiveFocus(), qPrintable(describeStop(harness.window()->activeFocusItem())));
        }
    }

    // The board's speed while a card is held near its edge: none in the middle,
    // growing toward either edge, fastest at or past it; a narrow board keeps
    // a middle where it stands still.
    void edgeScrollSpeed_data()
    {
        QTest::addColumn<qreal>("position");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("expected");
        const qreal top = MattersBoard::kEdgeMaxSpeed;
        const qreal zone = MattersBoard::kEdgeZone;
        QTest::newRow("middle") << 500.0 << 1000.0 << 0.0;
        QTest::newRow("inner border of the right zone") << 1000.0 - zone << 1000.0 << 0.0;
        QTest::newRow("halfway into the right zone") << 1000.0 - zone / 2 << 1000.0 << top / 4;
        QTest::newRow("right edge") << 1000.0 << 1000.0 << top;
        QTest::newRow("past the right edge") << 1200.0 << 1000.0 << top;
        QTest::newRow("halfway into the left zone") << zone / 2 << 1000.0 << -top / 4;
        QTest::newRow("left edge") << 0.0 << 1000.0 << -top;
        QTest::newRow("past the left edge") << -50.0 << 1000.0 << -top;
        QTest::newRow("narrow board, middle") << 100.0 << 200.0 << 0.0;
        QTest::newRow("narrow board, zone is a quarter") << 175.0 << 200.0 << top / 4;
        QTest::newRow("no width") << 0.0 << 0.0 << 0.0;
        QTest::newRow("not a number") << qQNaN() << 1000.0 << 0.0;
    }
    void edgeScrollSpeed()
    {
        QFETCH(qreal, position);
        QFETCH(qreal, width);
        QFETCH(qreal, expected);
        QCOMPARE(MattersBoard::edgeScrollSpeed(position, width), expected);
        // Nearer the edge is never slower.
        if (width > 0 && std::isfinite(position) && position > width / 2)
            QVERIFY(MattersBoard::edgeScrollSpeed(position + 1, width) >=
                    MattersBoard::edgeScrollSpeed(position, width));
    }

    // A card held near the board's right edge scrolls the board to the columns
    // beyond it, and can be dropped there; held in the middle, the board stays.
    void dragNearEdgeScrollsTheBoard()
    {
        QList<Matter> matters;
        QList<ChatSession> chats{chat(QStringLiteral("s0"), std::nullopt, "Limitation for a money suit")};
        for (int i = 1; i <= 7; ++i) {
            matters.append(matter(QStringLiteral("m%1").arg(i), QStringLiteral("Matter %1").arg(i)));
            chats.append(chat(QStringLiteral("s%1").arg(i), QStringLiteral("m%1").arg(i)));
        }
        store->setMatters(matters);
        sessions->setSessions(chats);
        server->route("POST", "/api/matters/:id/sessions",
                      [](const standin::Request &) { return standin::Reply::empty(); });
        QmlHarness harness;
        QVERIFY2(loadBoard(harness), qPrintable(harness.errors()));
        QTRY_COMPARE(server->requestsTo("/api/matters/board").size(), 1);
        store->clearLastError();
        harness.settle();
        QQuickItem *board = harness.find("matters.board");
        const qreal startX = board->property("contentX").toReal();

        // Lift the card and bring it to the middle: nothing scrolls.
        QQuickItem *card = harness.find("matters.session.s0");
        const QPoint start = centre(card);
        const QRectF area = board->mapRectToScene(QRectF(0, 0, board->width(), board->height()));
        const QPoint middle(int(area.center().x()), start.y());
        QTest::mousePress(harness.window(), Qt::LeftButton, Qt::NoModifier, start);
        for (int i = 1; i <= 10; ++i)
            QTest::mouseMove(harness.window(), start + (middle - start) * i / 10);
        harness.settle();
        QCOMPARE(board->property("contentX").toReal(), startX);

        // Near the right edge: the board moves on toward its end.
        const QPoint nearEdge(int(area.right()) - 10, start.y());
        for (int i = 1; i <= 10; ++i)
            QTest::mouseMove(harness.window(), middle + (nearEdge - middle) * i / 10);
        QTRY_VERIFY(board->property("contentX").toReal() > startX + 276);
        const auto shownWhole = [&](const char *name) {
            QQuickItem *item = harness.find(QLatin1StringView(name));
            const QRectF box = item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF();
            return item && box.left() >= area.left() && box.right() <= area.right();
        };
        QTRY_VERIFY(shownWhole("matters.column.m7"));

        // Back to the middle: it stops, and the card drops on the column there.
        QTest::mouseMove(harness.window(), centre(harness.find("matters.column.m7")));
        harness.settle();
        const qreal stoppedAt = board->property("contentX").toReal();
        auto *edgeScroll = harness.root()->findChild<QObject *>(QStringLiteral("matters.board.edgeScroll"));
        QVERIFY(edgeScroll);
        QVERIFY(!edgeScroll->property("running").toBool());
        QTest::mouseRelease(harness.window(), Qt::LeftButton, Qt::NoModifier,
                            centre(harness.find("matters.column.m7")));
        harness.settle();
        QCOMPARE(board->property("contentX").toReal(), stoppedAt);
        QCOMPARE(sessionMatter("s0"), QStringLiteral("m7"));
        QTRY_COMPARE(server->requestsTo("/api/matters/m7/sessions").size(), 1);
    }

    // The plain wheel over a column's cards scrolls them, not the board.
    void wheelScrollsCards()
    {
        fillOneLongColumn();
        QmlHarness harness;
        QVERIFY2(loadBoard(harness), qPrintable(harness.errors()));
        QQuickItem *first = harness.find("matters.session.s0");
        QVERIFY(first);
        const qreal firstY = first->mapToScene(QPointF()).y();
        const QPoint at = centre(first);
        wheel(harness, at, QPoint(0, -120), Qt::NoModifier, 5);
        harness.settle();
        QCOMPARE(harness.find("matters.board")->property("contentX").toReal(),
                 harness.find("matters.board")->property("originX").toReal() - 32);
        QQuickItem *card = harness.find("matters.session.s0");
        QVERIFY(!card || card->mapToScene(QPointF()).y() < firstY - 300);
    }

    // The arrow keys pressed on a card leave its column where the reader has
    // scrolled it: the column has no current card to move and scroll to.
    void arrowKeysOnACardKeepThePlace()
    {
        fillOneLongColumn();
        QmlHarness harness;
        QVERIFY2(loadBoard(harness), qPrintable(harness.errors()));
        // Scroll once the failed refresh's banner has moved the columns down,
        // however slow the machine.
        QTRY_VERIFY(bannerIn(harness));
        QQuickItem *cards = harness.find("matters.column.m1.cards");
        QVERIFY(cards);
        harness.scrollToEnd(cards);
        QQuickItem *card = harness.find("matters.session.s38");
        QVERIFY(card && insideVisiblePart(card));
        QCOMPARE(harness.arrowKeysMove(cards, card), QString());
    }

    // A column's scroll bar is made once the pointer comes over its cards or
    // they scroll by the keyboard, and then shows where they stand.
    void columnScrollBar_data()
    {
        QTest::addColumn<bool>("byKeys");
        QTest::newRow("pointer, then wheel") << false;
        QTest::newRow("keyboard") << true;
    }
    void columnScrollBar()
    {
        QFETCH(bool, byKeys);
        fillOneLongColumn();
        QmlHarness harness;
        QVERIFY2(loadBoard(harness), qPrintable(harness.errors()));
        QQuickItem *cards = harness.find("matters.column.m1.cards");
        QVERIFY(cards);
        const auto scrollBar = [cards]() -> QQuickItem * {
            for (QQuickItem *child : cards->childItems())
                if (child->inherits("QQuickScrollBar"))
                    return child;
            return nullptr;
        };
        QVERIFY(!scrollBar());  // a board of many columns opens without one each

        if (byKeys) {
            harness.find("matters.session.s0")->forceActiveFocus(Qt::TabFocusReason);
            for (int i = 0; i < 12; ++i)
                QTest::keyClick(harness.window(), Qt::Key_Tab);
        } else {
            // The server is down here: its error banner slides in and moves the
            // columns down. The pointer goes where the first card is once the
            // banner is in and the column holds more than it shows.
            QQuickItem *first = harness.find("matters.session.s0");
            QVERIFY(first);
            QTRY_VERIFY(bannerIn(harness));
            QTRY_VERIFY(cards->property("contentHeight").toReal() > cards->height() &&
                        cards->contains(cards->mapFromScene(QPointF(centre(first)))));
            const QPoint at = centre(first);
            QTest::mouseMove(harness.window(), QPoint(1, 1));  // from outside the column, whatever came before
            QTest::mouseMove(harness.window(), at);
            QTRY_VERIFY(scrollBar());
            QCOMPARE(scrollBar()->property("position").toReal(), 0.0);
            wheel(harness, at, QPoint(0, -360));
        }
        QTRY_VERIFY(scrollBar());
        QQuickItem *bar = scrollBar();
        QTRY_VERIFY(bar->property("position").toReal() > 0);
        QVERIFY(bar->property("size").toReal() < 1);
        QTRY_COMPARE(bar->height(), cards->height());
    }

    // Leaving the board, or a board whose lists empty, prints no QML warning.
    void noWarningWhenLeftOrEmptied_data()
    {
        QTest::addColumn<bool>("empty");
        QTest::newRow("lists emptied, then left") << true;
        QTest::newRow("left with a menu open") << false;
    }
    void noWarningWhenLeftOrEmptied()
    {
        QFETCH(bool, empty);
        fill();
        LogCapture log({});
        {
            QmlHarness harness;
            QVERIFY2(loadBoard(harness), qPrintable(harness.errors()));
            QTRY_COMPARE(server->requestsTo("/api/matters/board").size(), 1);
            harness.find("matters.session.s3")->forceActiveFocus();
            harness.key(Qt::Key_Menu);
            harness.settle();
            QVERIFY(harness.find("matters.session.s3.delete")->isVisible());
            if (empty) {
                harness.key(Qt::Key_Escape);
                sessions->setSessions({});
                harness.settle();
                store->setMatters({});
                harness.settle();
                QVERIFY(!harness.find("matters.session.s3"));
            }
        }
        sessions->setSessions({});
        store->setMatters({});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        const QStringList qml = log.lines().filter(QStringLiteral(".qml"));
        QVERIFY2(qml.isEmpty(), qPrintable(qml.join('\n')));
    }

    // Tab walks the board as the eye reads it: New Matter, then the columns left
    // to right, each column's menu button before its cards, the cards top to
    // bottom; Shift+Tab walks back the same way. Every stop says what it acts
    // on, and a card or column out of view scrolls into it as it takes the focus.
    void keyboardWalk_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("more");  // further unassigned conversations
        QTest::addColumn<QStringList>("stops");
        const QStringList start{
            "matters.newMatter | Button | New Matter",
            "matters.session.s1 | Button | Limitation for a money suit under Order XXXVII",
            "matters.session.s2 | Button | Anticipatory bail conditions after Satender Kumar Antil",
        };
        const QStringList filed{
            "matters.matter.m1.menu | Button | Actions for \u201CSharma Textiles \u2014 MSA dispute\u201D",
            "matters.session.s3 | Button | Arbitration clause under Section 34",
            "matters.matter.m2.menu | Button | Actions for \u201CNilgiri Agro \u2014 oppression\u201D",
            "matters.session.s4 | Button | Shareholder oppression remedies",
        };
        QStringList notices;
        for (int i = 1; i <= 6; ++i)
            notices.append(
                QStringLiteral("matters.session.u%1 | Button | Notice under Section %2").arg(i).arg(100 + i));
        QTest::newRow("every column in view") << QSize(1100, 640) << 0 << start + filed;
        QTest::newRow("narrow and short") << QSize(640, 420) << 6 << start + notices + filed;
    }
    void keyboardWalk()
    {
        QFETCH_GLOBAL(QString, appearance);
        QFETCH(QSize, size);
        QFETCH(int, more);
        QFETCH(QStringList, stops);
        Palette::instance()->setAppearance(appearance);
        fill();
        QList<ChatSession> chats = sessions->sessions();
        for (int i = 1; i <= more; ++i)
            chats.append(chat(QStringLiteral("u%1").arg(i), std::nullopt,
                              QStringLiteral("Notice under Section %1").arg(100 + i), 10 + i));
        sessions->setSessions(chats);
        QmlHarness harness;
        QVERIFY2(loadBoard(harness, size), qPrintable(harness.errors()));
        QTRY_COMPARE(server->requestsTo("/api/matters/board").size(), 1);
        store->clearLastError();
        QTRY_VERIFY(!harness.find("errorBanner"));  // the banner has slid out and gone

        QCOMPARE(unnamedControls(harness.window()), QStringList());  // every control has a name
        QStringList walked;
        for (qsizetype i = 0; i < stops.size(); ++i) {
            walked += harness.tabWalk(1);
            QVERIFY2(insideVisiblePart(harness.window()->activeFocusItem()), qPrintable(walked.last()));
            if (more > 0 && walked.last().startsWith(u"matters.session.s3"))
                QVERIFY(!harness.screenshot("board-focus-card-" + appearance).isEmpty());
        }
        QCOMPARE(walked, stops);
        QCOMPARE(harness.tabWalk(1), QStringList{stops.first()});
        walked.clear();
        for (qsizetype i = 0; i < stops.size(); ++i) {
            walked.prepend(harness.tabWalk(1, true).first());
            QVERIFY2(insideVisiblePart(harness.window()->activeFocusItem()), qPrintable(walked.first()));
        }
        QCOMPARE(walked, stops);
    }

    // The merge sheet by keys: it opens with the focus on the first matter
    // offered; Tab walks the choices and the buttons, Space chooses, and Merge
    // is a stop once a matter is chosen; a screen reader hears Merge
    // unavailable until then.
    void mergeSheetByKeys()
    {
        QFETCH_GLOBAL(QString, appearance);
        Palette::instance()->setAppearance(appearance);
        fill();
        QmlHarness harness;
        QVERIFY2(loadBoard(harness), qPrintable(harness.errors()));
        QTRY_COMPARE(server->requestsTo("/api/matters/board").size(), 1);
        store->clearLastError();
        harness.click(harness.find("matters.matter.m2.menu"));
        harness.click(harness.find("matters.matter.m2.merge"));
        harness.settle();
        QQuickItem *submit = harness.find("matters.merge.submit");
        QVERIFY(submit && submit->isVisible() && !submit->isEnabled());
        QVERIFY(QAccessible::queryAccessibleInterface(submit)->state().disabled);

        const QString target =
            QStringLiteral("matters.merge.target.m1 | RadioButton | Sharma Textiles \u2014 MSA dispute");
        QCOMPARE(describeStop(harness.window()->activeFocusItem()), target);
        QCOMPARE(harness.tabWalk(2), (QStringList{"matters.merge.cancel | Button | Cancel", target}));
        harness.key(Qt::Key_Space);
        QVERIFY(submit->isEnabled());
        QVERIFY(!QAccessible::queryAccessibleInterface(submit)->state().disabled);
        QCOMPARE(harness.tabWalk(2),
                 (QStringList{"matters.merge.cancel | Button | Cancel", "matters.merge.submit | Button | Merge"}));
        QVERIFY(!harness.screenshot("board-merge-focus-" + appearance).isEmpty());
    }

    // The merge sheet of a matter with a title of 200 characters: the heading
    // is cut to two lines (with an ellipsis) while its accessible name is
    // whole, every matter offered shows whole, and, from the first matter,
    // which has the focus as the sheet opens, Up and Down move the focus and
    // the choice from matter to matter (at the ends they stay), with the list
    // where it was.
    void mergeSheetWithALongTitle()
    {
        QFETCH_GLOBAL(QString, appearance);
        Palette::instance()->setAppearance(appearance);
        store->setMatters({matter("m0", kLongTitle), matter("m1", "Sharma Textiles — MSA dispute"),
                           matter("m2", "Nilgiri Agro — oppression"), matter("m3", "Kaveri Foods — trademark"),
                           matter("m4", "Bhatia — partition suit")});
        sessions->setSessions({});
        QmlHarness harness;
        QVERIFY2(loadBoard(harness), qPrintable(harness.errors()));
        QTRY_COMPARE(server->requestsTo("/api/matters/board").size(), 1);
        store->clearLastError();
        harness.click(harness.find("matters.matter.m0.menu"));
        harness.click(harness.find("matters.matter.m0.merge"));
        harness.settle();
        QQuickItem *heading = findItem(harness.window()->contentItem(), "matters.matter.m0.mergeSheet.heading");
        QVERIFY(heading && heading->isVisible());
        QVERIFY(heading->property("lineCount").toInt() <= 2);
        QVERIFY(heading->property("truncated").toBool());
        // A screen reader hears the whole title, from the heading and from the
        // sheet, which is named by it.
        const QString whole = MattersBoard::mergeTitle(kLongTitle);
        QCOMPARE(QAccessible::queryAccessibleInterface(heading)->text(QAccessible::Name), whole);
        QCOMPARE(QAccessible::queryAccessibleInterface(heading->parentItem())->text(QAccessible::Name), whole);
        QList<QQuickItem *> targets;
        for (const char *id : {"m1", "m2", "m3", "m4"}) {
            targets.append(harness.find(QStringLiteral("matters.merge.target.") + QLatin1StringView(id)));
            QVERIFY2(targets.last() && insideVisiblePart(targets.last()), id);
        }
        QVERIFY(!harness.screenshot("board-merge-long-title-" + appearance).isEmpty());

        const QList<qreal> places = [&] {
            QList<qreal> ys;
            for (QQuickItem *target : targets)
                ys.append(target->mapToScene(QPointF()).y());
            return ys;
        }();
        QCOMPARE(describeStop(harness.window()->activeFocusItem()),
                 QStringLiteral("matters.merge.target.m1 | RadioButton | Sharma Textiles \u2014 MSA dispute"));
        QQuickItem *submit = harness.find("matters.merge.submit");
        QVERIFY(!submit->isEnabled());
        const QStringList expected{"m2", "m3", "m4", "m4", "m3"};
        for (int i = 0; i < expected.size(); ++i) {
            harness.key(i < 4 ? Qt::Key_Down : Qt::Key_Up);
            const QString at = QStringLiteral("matters.merge.target.") + expected[i];
            QCOMPARE(harness.window()->activeFocusItem()->objectName(), at);
            QVERIFY(harness.find(at)->property("checked").toBool());
            QVERIFY(submit->isEnabled());
        }
        for (int i = 0; i < targets.size(); ++i)
            QCOMPARE(targets[i]->mapToScene(QPointF()).y(), places[i]);
        Palette::instance()->setAppearance(QStringLiteral("light"));
    }

    // The card's menu with the mouse: Assign to… files it; a refused assign puts it back.
    void cardMenu()
    {
        fill();
        server->route("POST", "/api/matters/m1/sessions",
                      [](const standin::Request &) { return standin::Reply::json(QByteArray("{}"), 500); });
        QmlHarness harness;
        QVERIFY2(loadBoard(harness), qPrintable(harness.errors()));
        QTRY_COMPARE(server->requestsTo("/api/matters/board").size(), 1);
        store->clearLastError();

        QTest::mouseClick(harness.window(), Qt::RightButton, Qt::NoModifier,
                          centre(harness.find("matters.session.s2")));
        harness.settle();
        QVERIFY(!harness.find("matters.session.s2.unassign")->isVisible());
        // Open the submenu, then choose the matter.
        QQuickItem *submenuItem = withText(harness.window()->contentItem(), QStringLiteral("Assign to\u2026"));
        QVERIFY(submenuItem);
        harness.click(submenuItem);
        harness.settle();
        QQuickItem *assign = harness.find("matters.session.s2.assign.m1");
        QVERIFY(assign && assign->isVisible());
        QVERIFY(harness.find("matters.session.s2.assign.m2"));
        QVERIFY(!harness.find("matters.session.s2.assign.m9"));  // not active
        QVERIFY(!harness.screenshot("board-card-menu").isEmpty());
        harness.click(assign);
        QTRY_COMPARE(server->requestsTo("/api/matters/m1/sessions").size(), 1);
        QTRY_COMPARE(sessionMatter("s2"), QStringLiteral("<none>"));  // put back
        QTRY_COMPARE(harness.find("errorBanner.message")->property("text").toString(),
                     QStringLiteral("HTTP 500: request failed"));
    }

    // The card's menu with the keys: Menu opens it, the last item deletes after the confirmation.
    void cardMenuByKeysDeletes()
    {
        fill();
        int deletes = 0;
        server->route("DELETE", "/api/conversations/session/:id", [&deletes](const standin::Request &) {
            return ++deletes == 1 ? standin::Reply::json(QByteArray(R"({"detail":"locked"})"), 409)
                                  : standin::Reply::empty();
        });
        QmlHarness harness;
        QVERIFY2(loadBoard(harness), qPrintable(harness.errors()));
        QTRY_COMPARE(server->requestsTo("/api/matters/board").size(), 1);
        store->clearLastError();
        harness.root()->setProperty("openSessionId", QStringLiteral("s3"));
        QSignalSpy newChat(harness.root(), SIGNAL(newChatRequested()));

        for (int attempt = 0; attempt < 2; ++attempt) {
            QQuickItem *card = harness.find("matters.session.s3");
            card->forceActiveFocus();
            harness.key(Qt::Key_Menu);
            harness.settle();
            QQuickItem *del = harness.find("matters.session.s3.delete");
            QVERIFY(del && del->isVisible());
            // Open, Assign to…, Remove from matter, Delete Chat.
            for (int i = 0; i < 4; ++i)
                harness.key(Qt::Key_Down);
            QVERIFY(del->property("highlighted").toBool());
            harness.key(Qt::Key_Space);
            harness.settle();
            QQuickItem *confirm = harness.find("matters.session.confirm.delete");
            QVERIFY(confirm && confirm->isVisible());
            if (attempt == 0)
                QVERIFY(!harness.screenshot("board-delete-chat-confirm").isEmpty());
            harness.click(confirm);
            QTRY_COMPARE(deletes, attempt + 1);
            harness.settle();
        }
        // The first failed: the card came back and the board said why; the second deleted it.
        QCOMPARE(newChat.size(), 1);
        QTRY_VERIFY(!harness.find("matters.session.s3"));
        QCOMPARE(sessionMatter("s3"), QStringLiteral("<missing>"));
        QTRY_COMPARE(harness.find("errorBanner.message")->property("text").toString(), QStringLiteral("locked"));
    }

    // The column's menu: rename typed with the keys, merge chosen with the mouse, delete confirmed.
    void columnSheets()
    {
        QFETCH_GLOBAL(QString, appearance);
        Palette::instance()->setAppearance(appearance);
        fill();
        server->route("PUT", "/api/matters/m1", [](const standin::Request &) { return standin::Reply::empty(); });
        server->route("POST", "/api/matters/m1/merge",
                      [](const standin::Request &) { return standin::Reply::empty(); });
        QmlHarness harness;
        QVERIFY2(loadBoard(harness), qPrintable(harness.errors()));
        QTRY_COMPARE(server->requestsTo("/api/matters/board").size(), 1);
        store->clearLastError();

        // Rename: the field starts with the current title.
        harness.click(harness.find("matters.matter.m1.menu"));
        harness.click(harness.find("matters.matter.m1.rename"));
        harness.settle();
        QQuickItem *field = harness.find("matters.rename.title");
        QVERIFY(field && field->hasActiveFocus());
        QCOMPARE(field->property("text").toString(), QStringLiteral("Sharma Textiles — MSA dispute"));
        harness.key(Qt::Key_A, Qt::ControlModifier);
        harness.type(QStringLiteral("  Sharma MSA  "));
        QVERIFY(!harness.screenshot("board-rename-sheet-" + appearance).isEmpty());
        harness.click(harness.find("matters.rename.save"));
        QTRY_COMPARE(server->requestsTo("/api/matters/m1").size(), 1);
        QCOMPARE(server->requestsTo("/api/matters/m1").first().json().object(), (QJsonObject{{"title", "Sharma MSA"}}));
        QTRY_COMPARE(harness.find("matters.column.m1")->property("title").toString(), QStringLiteral("Sharma MSA"));

        // Merge m2 into m1.
        harness.click(harness.find("matters.matter.m2.menu"));
        harness.click(harness.find("matters.matter.m2.merge"));
        harness.settle();
        QQuickItem *submit = harness.find("matters.merge.submit");
        QVERIFY(submit && !submit->isEnabled());
        QVERIFY(!harness.find("matters.merge.target.m9"));
        harness.click(harness.find("matters.merge.target.m1"));
        QVERIFY(submit->isEnabled());
        QVERIFY(!harness.screenshot("board-merge-sheet-" + appearance).isEmpty());
        harness.click(submit);
        QTRY_COMPARE(server->requestsTo("/api/matters/m1/merge").size(), 1);
        QCOMPARE(server->requestsTo("/api/matters/m1/merge").first().json().object(),
                 (QJsonObject{{"source_matter_id", "m2"}}));
        // Its column goes, and its conversation shows under the target at once.
        QTRY_VERIFY(!harness.find("matters.column.m2"));
        QTRY_VERIFY(cardIn(harness, "s4", "matters.column.m1"));

        // Delete: Cancel sends nothing; the confirmation deletes; the cards go to Unassigned.
        server->route("DELETE", "/api/matters/m1", [](const standin::Request &) { return standin::Reply::empty(); });
        harness.click(harness.find("matters.matter.m1.menu"));
        harness.click(harness.find("matters.matter.m1.delete"));
        harness.settle();
        const QString confirmShot = harness.screenshot("board-delete-matter-confirm-" + appearance);
        QVERIFY(!confirmShot.isEmpty());
        // The destructive button's label reads at 4.5:1 on its wash, measured
        // on the picture by the colour of its strokes.
        const auto *deleteLabel =
            harness.find("matters.matter.confirm.delete")->property("contentItem").value<QQuickItem *>();
        QVERIFY(deleteLabel);
        const double deleteRatio = shownContrast(QImage(confirmShot), deleteLabel, 0.05);
        qInfo("%s \"Delete matter\": %.2f:1", qPrintable(appearance), deleteRatio);
        QVERIFY2(deleteRatio >= 4.5, qPrintable(QString::number(deleteRatio, 'f', 2)));
        harness.click(harness.find("matters.matter.confirm.cancel"));
        harness.settle();
        QCOMPARE(server->requestsTo("/api/matters/m1").size(), 1);  // the rename only
        harness.click(harness.find("matters.matter.m1.menu"));
        harness.click(harness.find("matters.matter.m1.delete"));
        harness.settle();
        harness.click(harness.find("matters.matter.confirm.delete"));
        QTRY_VERIFY(!harness.find("matters.column.m1"));
        QTRY_VERIFY(cardIn(harness, "s4", "matters.column.unassigned"));
        QVERIFY(cardIn(harness, "s3", "matters.column.unassigned"));
    }

    // Enter in each dialog of the board: in a field it presses the dialog's
    // main button while that is enabled; on a focused button it presses that
    // button. A merge can't be undone: there Enter is Cancel but on Merge
    // itself. When the dialog closes, the focus is back on the button that
    // opened it.
    void enterInDialogs_data()
    {
        QTest::addColumn<QString>("dialog");  // "create", "rename" or "merge"
        QTest::addColumn<int>("key");
        // "" where the dialog puts it, "cancel", "target" (chosen) or "submit" (once a target is chosen)
        QTest::addColumn<QString>("focusOn");
        QTest::addColumn<bool>("sends");
        QTest::addColumn<bool>("closes");
        const int enter = int(Qt::Key_Enter);  // the keypad's
        const int ret = int(Qt::Key_Return);
        QTest::newRow("New Matter, Return in Title") << "create" << ret << "" << true << true;
        QTest::newRow("New Matter, keypad Enter in Title") << "create" << enter << "" << true << true;
        QTest::newRow("New Matter, Return on Cancel") << "create" << ret << "cancel" << false << true;
        QTest::newRow("Rename, Return in the title") << "rename" << ret << "" << true << true;
        QTest::newRow("Rename, keypad Enter in the title") << "rename" << enter << "" << true << true;
        QTest::newRow("Rename, keypad Enter on Cancel") << "rename" << enter << "cancel" << false << true;
        QTest::newRow("Merge, Return once a matter is chosen") << "merge" << ret << "target" << false << true;
        QTest::newRow("Merge, keypad Enter once chosen") << "merge" << enter << "target" << false << true;
        QTest::newRow("Merge, Return with nothing chosen") << "merge" << ret << "" << false << true;
        QTest::newRow("Merge, Return on Cancel") << "merge" << ret << "cancel" << false << true;
        QTest::newRow("Merge, Return on Merge") << "merge" << ret << "submit" << true << true;
        QTest::newRow("Merge, keypad Enter on Merge") << "merge" << enter << "submit" << true << true;
    }
    void enterInDialogs()
    {
        QFETCH(QString, dialog);
        QFETCH(int, key);
        QFETCH(QString, focusOn);
        QFETCH(bool, sends);
        QFETCH(bool, closes);
        fill();
        server->route("POST", "/api/matters", [](const standin::Request &) {
            return standin::Reply::json(QByteArray(
                R"({"matter":{"id":"m7","title":"Kulkarni IP","status":"active","created_at":"2025-03-01T00:00:00Z"}})"));
        });
        server->route("PUT", "/api/matters/m1", [](const standin::Request &) { return standin::Reply::empty(); });
        server->route("POST", "/api/matters/m1/merge",
                      [](const standin::Request &) { return standin::Reply::empty(); });
        QmlHarness harness;
        QVERIFY2(loadBoard(harness), qPrintable(harness.errors()));
        QTRY_COMPARE(server->requestsTo("/api/matters/board").size(), 1);
        store->clearLastError();

        // Opened from the keyboard, as a keyboard user does.
        const QString opener = dialog == u"create"   ? QStringLiteral("matters.newMatter")
                               : dialog == u"rename" ? QStringLiteral("matters.matter.m1.menu")
                                                     : QStringLiteral("matters.matter.m2.menu");
        harness.find(opener)->forceActiveFocus(Qt::TabFocusReason);
        harness.key(Qt::Key_Space);
        harness.settle();
        QString field;
        QString path;
        if (dialog == u"create") {
            field = QStringLiteral("matters.create.title");
            path = QStringLiteral("/api/matters");
            QVERIFY(harness.find(field)->hasActiveFocus());
            harness.type(QStringLiteral("Kulkarni IP"));
        } else if (dialog == u"rename") {
            harness.click(harness.find("matters.matter.m1.rename"));
            harness.settle();
            field = QStringLiteral("matters.rename.title");
            path = QStringLiteral("/api/matters/m1");
            QVERIFY(harness.find(field)->hasActiveFocus());
            harness.key(Qt::Key_A, Qt::ControlModifier);
            harness.type(QStringLiteral("Sharma MSA"));
        } else {
            harness.click(harness.find("matters.matter.m2.merge"));
            harness.settle();
            field = QStringLiteral("matters.merge.target.m1");
            path = QStringLiteral("/api/matters/m1/merge");
            if (focusOn == u"target" || focusOn == u"submit") {
                harness.find(field)->forceActiveFocus(Qt::TabFocusReason);
                harness.key(Qt::Key_Space);
                QVERIFY(harness.find("matters.merge.submit")->isEnabled());
            }
            if (focusOn == u"submit")
                harness.find("matters.merge.submit")->forceActiveFocus(Qt::TabFocusReason);
        }
        QVERIFY(harness.find(field)->isVisible());
        if (focusOn == u"cancel") {
            const QString cancel = QStringLiteral("matters.%1.cancel").arg(dialog);
            harness.find(cancel)->forceActiveFocus(Qt::TabFocusReason);
            QVERIFY(harness.find(cancel)->hasActiveFocus());
        }
        QTest::keyClick(harness.window(), Qt::Key(key),
                        key == int(Qt::Key_Enter) ? Qt::KeypadModifier : Qt::NoModifier);
        harness.settle();
        const QByteArray method = dialog == u"rename" ? QByteArrayLiteral("PUT") : QByteArrayLiteral("POST");
        const auto sent = [&] {
            const auto requests = server->requestsTo(path);
            return std::count_if(requests.begin(), requests.end(),
                                 [&](const standin::Request &r) { return r.method == method; });
        };
        if (sends) {
            QTRY_COMPARE(sent(), 1);
        } else {
            QVERIFY(server->roundTrip());  // a request started by the key has gone out ahead of it
            QCOMPARE(sent(), 0);
        }
        if (!closes) {
            QVERIFY(harness.find(field)->isVisible());
            harness.key(Qt::Key_Escape);  // one Escape closes it
        }
        QTRY_VERIFY(!harness.find(field) || !harness.find(field)->isVisible());
        // The focus is back where the dialog was opened from, unless that went
        // with what the dialog did (a merged matter's column).
        if (dialog == u"merge" && sends) {
            QTRY_VERIFY(!harness.find(opener));
            return;
        }
        QTRY_VERIFY2(harness.find(opener) && harness.find(opener)->hasActiveFocus(),
                     qPrintable(describeStop(harness.window()->activeFocusItem())));
    }

    // Columns and menus say what they are to a screen reader: a column its
    // title and how many conversations it holds, in words; a menu and the
    // merge dialog their titles.
    void accessibleNames()
    {
        fill();
        QmlHarness harness;
        QVERIFY2(loadBoard(harness), qPrintable(harness.errors()));
        QTRY_COMPARE(server->requestsTo("/api/matters/board").size(), 1);
        store->clearLastError();
        harness.settle();
        const auto name = [&harness](const QString &objectName) {
            QQuickItem *item = harness.find(objectName);
            return item ? QAccessible::queryAccessibleInterface(item)->text(QAccessible::Name)
                        : QStringLiteral("<missing %1>").arg(objectName);
        };
        QCOMPARE(name("matters.column.unassigned"), QStringLiteral("Unassigned, 2 conversations"));
        QCOMPARE(name("matters.column.m1"), QStringLiteral("Sharma Textiles \u2014 MSA dispute, 1 conversation"));
        sessions->setSessions({chat("s1", std::nullopt, "Limitation for a money suit under Order XXXVII")});
        harness.settle();
        QCOMPARE(name("matters.column.unassigned"), QStringLiteral("Unassigned, 1 conversation"));
        QCOMPARE(name("matters.column.m1"), QStringLiteral("Sharma Textiles \u2014 MSA dispute, 0 conversations"));

        // The popups in the accessibility tree, by role: each has a name.
        const auto popups = [&harness] {
            QStringList out;
            const std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *face) {
                if (!face)
                    return;
                if (face->role() == QAccessible::PopupMenu || face->role() == QAccessible::Dialog)
                    out.append(QStringLiteral("%1: %2").arg(face->role() == QAccessible::PopupMenu ? "menu" : "dialog",
                                                            face->text(QAccessible::Name)));
                for (int i = 0; i < face->childCount(); ++i)
                    walk(face->child(i));
            };
            walk(QAccessible::queryAccessibleInterface(harness.window()));
            return out;
        };
        harness.click(harness.find("matters.matter.m1.menu"));
        harness.settle();
        QCOMPARE(popups(), QStringList{"menu: Actions for \u201CSharma Textiles \u2014 MSA dispute\u201D"});
        harness.click(harness.find("matters.matter.m1.merge"));
        harness.settle();
        const QStringList merge = popups();
        QVERIFY2(!merge.isEmpty() && !merge.contains(QStringLiteral("dialog: ")), qPrintable(merge.join(u'\n')));
        QVERIFY2(merge.first().startsWith(u"dialog: Merge"), qPrintable(merge.join(u'\n')));
        harness.key(Qt::Key_Escape);
        harness.settle();
        QTest::mouseClick(harness.window(), Qt::RightButton, Qt::NoModifier,
                          centre(harness.find("matters.session.s1")));
        harness.settle();
        QCOMPARE(popups(), QStringList{"menu: Actions for \u201CLimitation for a money suit under Order XXXVII\u201D"});
    }

    // New Matter: "Creating…" while the request runs; a failure keeps the sheet and
    // what was typed; Cancel and a new sheet are not closed by the old request.
    void newMatterSheet()
    {
        QFETCH_GLOBAL(QString, appearance);
        Palette::instance()->setAppearance(appearance);
        fill();
        int posts = 0;
        server->route("POST", "/api/matters", [&posts](const standin::Request &) {
            ++posts;
            if (posts == 1)
                return standin::Reply::json(QByteArray(R"({"detail":"title taken"})"), 409).after(1);
            return standin::Reply::
                json(QByteArray(
                         R"({"matter":{"id":"m7","title":"Kulkarni IP","status":"active","created_at":"2025-03-01T00:00:00Z"}})"))
                    .after(1);
        });
        server->holdDelayedReplies(true);  // each answer comes when the test lets it
        QmlHarness harness;
        QVERIFY2(loadBoard(harness), qPrintable(harness.errors()));
        QTRY_COMPARE(server->requestsTo("/api/matters/board").size(), 1);
        store->clearLastError();

        harness.click(harness.find("matters.newMatter"));
        harness.settle();
        QVERIFY(harness.find("matters.create.title")->hasActiveFocus());
        // An empty title sends nothing.
        harness.click(harness.find("matters.create.submit"));
        QCOMPARE(posts, 0);
        harness.click(harness.find("matters.create.title"));
        harness.type(QStringLiteral("Kulkarni IP"));
        harness.key(Qt::Key_Tab);
        harness.type(QStringLiteral("IP"));
        harness.click(harness.find("matters.create.submit"));
        harness.click(harness.find("matters.create.submit"));  // a second press sends nothing more
        QTRY_COMPARE(server->heldDelays().size(), 1);
        harness.settle();
        QCOMPARE(harness.find("matters.create.submit")->property("text").toString(), QStringLiteral("Creating\u2026"));
        QVERIFY(!harness.screenshot("board-new-matter-creating-" + appearance).isEmpty());
        server->releaseHeld();
        QTRY_COMPARE(harness.find("matters.create.submit")->property("text").toString(), QStringLiteral("Create"));
        QCOMPARE(posts, 1);
        QCOMPARE(server->requestsTo("/api/matters").last().json().object(),
                 (QJsonObject{{"title", "Kulkarni IP"}, {"practice_area", "IP"}}));
        // Failed: still open, the fields as typed, the reason shown.
        QVERIFY(harness.find("matters.create.title")->isVisible());
        QCOMPARE(harness.find("matters.create.title")->property("text").toString(), QStringLiteral("Kulkarni IP"));
        QCOMPARE(harness.find("matters.create.practiceArea")->property("text").toString(), QStringLiteral("IP"));
        QVERIFY(harness.find("matters.create.failure")->isVisible());

        // Send again, cancel while it runs, open a new sheet and type: the old
        // request's success adds the matter but leaves the new sheet alone.
        harness.click(harness.find("matters.create.submit"));
        QTRY_COMPARE(server->heldDelays().size(), 1);
        harness.click(harness.find("matters.create.cancel"));
        harness.settle();
        QVERIFY(!harness.find("matters.create.title")->isVisible());
        harness.click(harness.find("matters.newMatter"));
        harness.settle();
        QCOMPARE(harness.find("matters.create.title")->property("text").toString(), QString());
        QCOMPARE(harness.find("matters.create.practiceArea")->property("text").toString(), QString());
        harness.type(QStringLiteral("Next"));
        QCOMPARE(store->matters().size(), 3);
        server->releaseHeld();
        QTRY_COMPARE(store->matters().size(), 4);
        harness.settle();
        QCOMPARE(store->matters().first().id, QStringLiteral("m7"));
        QVERIFY(harness.find("matters.create.title")->isVisible());
        QCOMPARE(harness.find("matters.create.title")->property("text").toString(), QStringLiteral("Next"));
        QCOMPARE(harness.find("matters.create.submit")->property("text").toString(), QStringLiteral("Create"));
        // Escape is Cancel: the next sheet starts with every field empty, and
        // what is typed then is the whole title.
        harness.key(Qt::Key_Tab);
        harness.type(QStringLiteral("Corporate"));
        harness.key(Qt::Key_Escape);
        harness.settle();
        QVERIFY(!harness.find("matters.create.title")->isVisible());
        QCOMPARE(store->matters().size(), 4);
        harness.click(harness.find("matters.newMatter"));
        harness.settle();
        QVERIFY(harness.find("matters.create.title")->hasActiveFocus());
        QCOMPARE(harness.find("matters.create.title")->property("text").toString(), QString());
        QCOMPARE(harness.find("matters.create.practiceArea")->property("text").toString(), QString());
        harness.type(QStringLiteral("Fresh"));
        QCOMPARE(harness.find("matters.create.title")->property("text").toString(), QStringLiteral("Fresh"));
        QVERIFY(harness.find("matters.column.m7"));
    }

    void initTestCase_data()
    {
        QTest::addColumn<QString>("appearance");
        QTest::newRow("light") << QStringLiteral("light");
        QTest::newRow("dark") << QStringLiteral("dark");
    }
};

QTEST_MAIN(MattersBoardTest)
#include "tst_mattersboard.moc"
