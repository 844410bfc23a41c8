#include "appstate.h"
#include "matterstore.h"
#include "sessionliststore.h"
#include "sidebarcontroller.h"
#include "sidebarrows.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

namespace {

ChatSession session(const QString &id, const QString &title, std::optional<QString> matter = std::nullopt)
{
    return ChatSession{.id = id, .title = title, .matterId = std::move(matter)};
}

Matter matter(const QString &id, const QString &title)
{
    return Matter{.id = id, .title = title};
}

// "kind:key:title" per row, groups marked with their count and state.
QStringList describe(const SidebarRowModel &model)
{
    QStringList rows;
    for (qsizetype i = 0; i < model.size(); ++i) {
        const SidebarRow &row = model.row(i);
        switch (row.kind) {
        case SidebarRow::Kind::Group:
            rows.append(QStringLiteral("%1 %2 (%3)").arg(row.expanded ? QStringLiteral("v") : QStringLiteral(">")).arg(row.title).arg(row.count));
            break;
        case SidebarRow::Kind::NoChats:
            rows.append(QStringLiteral("  No chats"));
            break;
        case SidebarRow::Kind::Session:
            rows.append(QStringLiteral("  ") + (row.title.isEmpty() ? QStringLiteral("Untitled chat") : row.title));
            break;
        }
    }
    return rows;
}

// Every row of `model`, read.
QList<SidebarRow> readRows(const SidebarRowModel &model)
{
    QList<SidebarRow> rows;
    for (qsizetype i = 0; i < model.size(); ++i)
        rows.append(model.row(i));
    return rows;
}

bool anyPending(const SidebarRowModel &model)
{
    return std::any_of(model.values().cbegin(), model.values().cend(),
                       [](const SidebarRow &row) { return row.pending; });
}

// Every signal the model sends while `change` runs, in order.
struct Signals {
    explicit Signals(SidebarRowModel &model)
    {
        QObject::connect(&model, &QAbstractItemModel::dataChanged, &model,
                         [this](const QModelIndex &a, const QModelIndex &b) {
                             log.append(QStringLiteral("changed %1-%2").arg(a.row()).arg(b.row()));
                         });
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, &model, [this](const QModelIndex &, int a, int b) {
            log.append(QStringLiteral("inserted %1-%2").arg(a).arg(b));
        });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &model, [this](const QModelIndex &, int a, int b) {
            log.append(QStringLiteral("removed %1-%2").arg(a).arg(b));
        });
        QObject::connect(&model, &QAbstractItemModel::modelReset, &model, [this] { log.append(QStringLiteral("reset")); });
    }
    QStringList log;
};

// The time a conversation's row gives the view.
double sidebarRowModelTime(const ChatSession &dated)
{
    SidebarRowModel model;
    model.setRows(sidebarRows({dated}, {}, [](const QString &, bool) { return true; }), {dated});
    return model.data(model.index(1), SidebarRowModel::LastMessageTimeRole).toDouble();
}

}  // namespace

class SidebarRowsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Groups in order, open ones followed by their conversations (or "No
    // chats" for an empty matter), closed ones alone.
    void flattensGroups()
    {
        const QList<ChatSession> sessions{session("a", "  Bail  "), session("b", "Lease", "m1"), session("c", " ")};
        const QList<Matter> matters{matter("m1", "Sharma v. State"), matter("m2", "Empty matter")};
        SidebarRowModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRows(
            sidebarRows(sessions, matters, [](const QString &key, bool isMatter) { return !isMatter || key == "m2"; }),
            sessions);
        QCOMPARE(describe(model), (QStringList{"> Sharma v. State (1)", "v Empty matter (0)", "  No chats",
                                               "v Unfiled (2)", "  Bail", "  Untitled chat"}));
        const QModelIndex untitled = model.index(5);
        QCOMPARE(model.data(untitled, SidebarRowModel::UntitledRole).toBool(), true);
        QCOMPARE(model.data(untitled, SidebarRowModel::KeyRole).toString(), QStringLiteral("c"));
        QCOMPARE(model.row(5).listRow, 2);
        QCOMPARE(model.row(0).count, 1);
        QVERIFY(!model.data(untitled, SidebarRowModel::LastMessageAtRole).isValid());
        QVERIFY(qIsNaN(model.data(untitled, SidebarRowModel::LastMessageTimeRole).toDouble()));
    }

    // A row's time since its last message, from the times the view passes in
    // milliseconds; nothing without a last message.
    void rowTimes_data()
    {
        QTest::addColumn<double>("last");
        QTest::addColumn<QString>("text");
        const double now = 1'700'000'000'000.0;
        QTest::newRow("no message") << qQNaN() << QString();
        QTest::newRow("seconds ago") << now - 30'000 << QStringLiteral("now");
        QTest::newRow("five minutes") << now - 5 * 60'000 << QStringLiteral("5m ago");
        QTest::newRow("two days") << now - 2 * 86'400'000.0 << QStringLiteral("2d ago");
    }

    void rowTimes()
    {
        QFETCH(double, last);
        QFETCH(QString, text);
        QCOMPARE(SidebarController::timeText(last, 1'700'000'000'000.0), text);
        const QDateTime moment = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
        ChatSession dated = session("d", "Dated");
        dated.lastMessageAt = moment;
        QCOMPARE(sidebarRowModelTime(dated), 1'700'000'000'000.0);
    }

    // Each change reaches the view as the smallest edit: never a reset, and a
    // rename or a new conversation touches only its own rows.
    void changesTouchOnlyTheirRows_data()
    {
        QTest::addColumn<QStringList>("after");  // unfiled titles after the change
        QTest::addColumn<bool>("open");
        QTest::addColumn<QStringList>("edits");
        QTest::newRow("rename") << QStringList{"t0", "RENAMED", "t2", "t3"} << true << QStringList{"changed 2-2"};
        QTest::newRow("nothing") << QStringList{"t0", "t1", "t2", "t3"} << true << QStringList{};
        QTest::newRow("new at the top") << QStringList{"new", "t0", "t1", "t2", "t3"} << true
                                        << QStringList{"changed 0-0", "inserted 1-1"};
        QTest::newRow("deleted") << QStringList{"t0", "t2", "t3"} << true << QStringList{"changed 0-0", "removed 2-2"};
        QTest::newRow("group closed") << QStringList{"t0", "t1", "t2", "t3"} << false
                                      << QStringList{"changed 0-0", "removed 1-4"};
    }
    void changesTouchOnlyTheirRows()
    {
        QFETCH(QStringList, after);
        QFETCH(bool, open);
        QFETCH(QStringList, edits);
        const auto sessionsTitled = [](const QStringList &titles) {
            QList<ChatSession> sessions;
            for (const QString &title : titles)
                sessions.append(session(title == "RENAMED" ? "t1" : title, title));
            return sessions;
        };
        const auto rows = [](const QList<ChatSession> &sessions, bool isOpen) {
            return sidebarRows(sessions, {}, [isOpen](const QString &, bool) { return isOpen; });
        };
        // The first list's rows stay unread, so the change compares them read
        // from the model's own copy of that list, which the caller then changes.
        QList<ChatSession> before = sessionsTitled({"t0", "t1", "t2", "t3"});
        SidebarRowModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRows(rows(before, true), before);
        QVERIFY(anyPending(model));
        before[1].title = QStringLiteral("changed by the caller meanwhile");
        before.removeFirst();
        Signals spy(model);
        const QList<ChatSession> now = sessionsTitled(after);
        model.setRows(rows(now, open), now);
        QCOMPARE(spy.log, edits);
        SidebarRowModel expected;
        expected.setRows(rows(now, open), now);
        QCOMPARE(readRows(model), readRows(expected));
    }

    // A conversation's row reads its id, title and time when first asked for,
    // then holds them; with every row read, the model lets go of the list.
    void rowsAreReadWhenAskedFor()
    {
        ChatSession dated = session("b", "  Lease deed ");
        dated.lastMessageAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
        const QList<ChatSession> sessions{session("a", "Bail"), dated};
        SidebarRowModel model;
        model.setRows(sidebarRows(sessions, {}, [](const QString &, bool) { return true; }), sessions);
        QVERIFY(model.values()[1].pending && model.values()[2].pending);
        QVERIFY(model.values()[2].key.isEmpty());
        QCOMPARE(model.data(model.index(2), SidebarRowModel::TitleRole).toString(), QStringLiteral("Lease deed"));
        QVERIFY(!model.values()[2].pending);
        QCOMPARE(model.values()[2].key, QStringLiteral("b"));
        QCOMPARE(model.values()[2].lastMessageAt, dated.lastMessageAt);
        QVERIFY(model.values()[1].pending);
        model.resolveAll();
        QVERIFY(!anyPending(model));
        QCOMPARE(model.row(1).key, QStringLiteral("a"));
    }

    // The controller reads its rows before the session list changes: a
    // conversation renamed, or whose last message moved, shows its new text in
    // its own row, and a change leaves no row unread on a list that has changed.
    void controllerReadsItsRowsBeforeTheListChanges_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("minutes");  // since the last message of the second conversation
        QTest::newRow("renamed") << QStringLiteral("Renamed") << 10;
        QTest::newRow("new message") << QStringLiteral("Second") << 1;
    }
    void controllerReadsItsRowsBeforeTheListChanges()
    {
        QFETCH(QString, title);
        QFETCH(int, minutes);
        AppState app(nullptr);
        SidebarController controller;
        controller.setApp(&app);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QList<ChatSession> sessions;
        for (int i = 0; i < 3; ++i) {
            sessions.append(session(QStringLiteral("s%1").arg(i), i == 1 ? QStringLiteral("Second") : QStringLiteral("Other")));
            sessions.last().lastMessageAt = now.addSecs(-600 * (i + 1));
        }
        sessions[1].lastMessageAt = now.addSecs(-600);  // the same as the first: the order stays
        app.sessionList()->setSessions(sessions);
        SidebarRowModel &model = *controller.rows();
        QVERIFY(anyPending(model));

        Signals spy(model);
        sessions[1].title = title;
        sessions[1].lastMessageAt = now.addSecs(-60 * minutes);
        app.sessionList()->setSessions(sessions);
        QCOMPARE(spy.log, QStringList{"changed 2-2"});
        QVERIFY(!anyPending(model));
        QCOMPARE(model.row(2).key, QStringLiteral("s1"));
        QCOMPARE(model.row(2).title, title);
        QCOMPARE(model.row(2).lastMessageAt, sessions[1].lastMessageAt);
    }

    // A conversation filed elsewhere, or moved in the list by a new message,
    // changes its own rows and its groups' headings where the sidebar shows
    // them, and the rows end as the rows made anew from the changed lists:
    // groups in the matters' new order, counts, "No chats", Unfiled shown only
    // while it holds a conversation, the conversations in the list's order.
    // Each conversation is "id:matter:minutes since its last message"; the
    // matters m1 to m4 are active, m2 and `closed` are closed ("-" is Unfiled).
    void controllerAppliesOneConversationsChange_data()
    {
        QTest::addColumn<QStringList>("sessions");
        QTest::addColumn<QString>("change");  // "file" it under `to`, or a "message" now
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("to");      // a matter; empty for Unfiled
        QTest::addColumn<QString>("closed");  // a group closed beside m2
        QTest::addColumn<int>("rowsAddedOrRemoved");
        const auto add = [](const char *name, const QStringList &sessions, const char *change, const char *id,
                            const char *to, const char *closed, int rows) {
            QTest::newRow(name) << sessions << QString::fromLatin1(change) << QString::fromLatin1(id)
                                << QString::fromLatin1(to) << QString::fromLatin1(closed) << rows;
        };
        const QStringList practice{"u0::5", "a0:m1:10", "u1::20", "b0:m2:30", "u2::40", "a1:m1:50", "u3::60"};
        add("unfiled to a closed matter, which comes first", practice, "file", "u0", "m2", "m3", 1);
        add("unfiled to an open matter", practice, "file", "u1", "m1", "m3", 2);
        add("into an empty open matter", practice, "file", "u2", "m3", "m4", 3);
        add("the last one out of a matter: No chats", {"u0::5", "c0:m4:7", "u1::9"}, "file", "c0", "", "m3", 3);
        add("the last one out of a closed matter", practice, "file", "b0", "", "m3", 1);
        add("from one open matter to another", practice, "file", "a1", "m3", "m2", 3);
        add("the last unfiled one filed: Unfiled goes", {"a0:m1:3", "u0::5"}, "file", "u0", "m1", "m3", 3);
        add("the first unfiled one: Unfiled comes", {"a0:m1:3", "a1:m1:5"}, "file", "a1", "", "m3", 3);
        add("into closed Unfiled", practice, "file", "a0", "", "-", 1);
        add("under a matter that is not active", practice, "file", "u1", "m9", "m3", 1);
        add("a new message in a matter", practice, "message", "a1", "", "m3", 0);
        add("a new message in a closed matter", practice, "message", "b0", "", "m3", 0);
        add("a new message unfiled", practice, "message", "u3", "", "m3", 0);
        add("a new message in closed Unfiled", practice, "message", "u3", "", "-", 0);
    }
    void controllerAppliesOneConversationsChange()
    {
        QFETCH(QStringList, sessions);
        QFETCH(QString, change);
        QFETCH(QString, id);
        QFETCH(QString, to);
        QFETCH(QString, closed);
        QFETCH(int, rowsAddedOrRemoved);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QList<ChatSession> list;
        for (const QString &spec : sessions) {
            const QStringList parts = spec.split(u':');
            list.append(session(parts[0], QStringLiteral("Conversation ") + parts[0],
                                parts[1].isEmpty() ? std::nullopt : std::optional<QString>(parts[1])));
            list.last().lastMessageAt = now.addSecs(-60 * parts[2].toInt());
        }
        AppState app(nullptr);
        QList<Matter> matters;
        for (int i = 1; i <= 4; ++i) {
            matters.append(matter(QStringLiteral("m%1").arg(i), QStringLiteral("Matter %1").arg(i)));
            matters.last().status = QStringLiteral("active");
            matters.last().createdAt = now.addDays(-i);
        }
        app.matterStore()->setMatters(matters);
        app.sessionList()->setSessions(list);
        const auto open = [&](SidebarController &controller) {
            for (const QString &key : {QStringLiteral("m1"), QStringLiteral("m3"), QStringLiteral("m4")})
                controller.setExpanded(key, key != closed);
            controller.setUnfiledExpanded(closed != u"-");
        };
        SidebarController controller;
        open(controller);
        controller.setApp(&app);
        SidebarRowModel &model = *controller.rows();
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        readRows(model);

        Signals spy(model);
        if (change == u"file") {
            app.sessionList()->setMatter(id, to.isEmpty() ? std::nullopt : std::optional<QString>(to));
        } else {
            // The refreshed list: the conversation's new message takes it to the top.
            const qsizetype at =
                std::find_if(list.cbegin(), list.cend(), [&](const ChatSession &s) { return s.id == id; }) -
                list.cbegin();
            list[at].lastMessageAt = now;
            list.move(at, 0);
            app.sessionList()->setSessions(list);
        }
        int added = 0;
        for (const QString &entry : std::as_const(spy.log)) {
            QVERIFY2(entry != u"reset", qPrintable(spy.log.join(u", ")));
            if (!entry.startsWith(u"changed")) {
                const QStringList range = entry.section(u' ', 1).split(u'-');
                added += range[1].toInt() - range[0].toInt() + 1;
            }
        }
        QCOMPARE(added, rowsAddedOrRemoved);

        SidebarController fresh;
        open(fresh);
        fresh.setApp(&app);
        QCOMPARE(describe(model), describe(*fresh.rows()));
        QCOMPARE(readRows(model), readRows(*fresh.rows()));
        QCOMPARE(controller.showEmptyNote(), fresh.showEmptyNote());
    }
};

QTEST_GUILESS_MAIN(SidebarRowsTest)
#include "tst_sidebarrows.moc"
