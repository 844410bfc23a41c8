#include "activematters.h"

#include <QTest>

namespace {

const QDateTime kBase = QDateTime(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC);

// "m1@30" is a conversation filed under m1 whose last message came 30 minutes
// after the base time; "m1" has no last message; "@30" is unfiled.
QList<ChatSession> sessions(const QStringList &entries)
{
    QList<ChatSession> list;
    int n = 0;
    for (const QString &entry : entries) {
        ChatSession session{.id = QStringLiteral("s%1").arg(++n), .title = QStringLiteral("Chat")};
        const QStringList parts = entry.split(u'@');
        if (!parts[0].isEmpty())
            session.matterId = parts[0];
        if (parts.size() > 1)
            session.lastMessageAt = kBase.addSecs(parts[1].toInt() * 60);
        session.createdAt = kBase.addDays(100);  // never used for the order
        list.append(session);
    }
    return list;
}

// "m1:active:5" is matter m1 with that status, created 5 days after the base.
QList<Matter> matters(const QStringList &entries)
{
    QList<Matter> list;
    for (const QString &entry : entries) {
        const QStringList parts = entry.split(u':');
        list.append(Matter{.id = parts[0],
                           .title = parts[0].toUpper(),
                           .status = parts[1],
                           .createdAt = kBase.addDays(parts[2].toInt())});
    }
    return list;
}

QStringList ids(const QList<Matter> &list)
{
    QStringList out;
    for (const Matter &matter : list)
        out.append(matter.id);
    return out;
}

}  // namespace

class ActiveMattersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ordering_data()
    {
        QTest::addColumn<QStringList>("sessions");
        QTest::addColumn<QStringList>("matters");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("no matters") << QStringList{"m1@5"} << QStringList{} << QStringList{};
        QTest::newRow("no conversations: newest created first")
            << QStringList{} << QStringList{"a:active:1", "b:active:3", "c:active:2"} << QStringList{"b", "c", "a"};
        QTest::newRow("activity beats a later creation")
            << QStringList{"old@10"} << QStringList{"new:active:9", "old:active:1"} << QStringList{"old", "new"};
        QTest::newRow("later activity first; the latest of a matter's conversations counts")
            << QStringList{"a@10", "b@20", "a@30", "a@5"} << QStringList{"b:active:1", "a:active:1"}
            << QStringList{"a", "b"};
        QTest::newRow("conversations without a last message do not count")
            << QStringList{"a", "b@1"} << QStringList{"a:active:9", "b:active:1", "c:active:5"}
            << QStringList{"b", "a", "c"};
        QTest::newRow("unfiled conversations and unknown matters change nothing")
            << QStringList{"@50", "ghost@60", "x@70"} << QStringList{"a:active:1", "b:active:2", "x:archived:3"}
            << QStringList{"b", "a"};
        QTest::newRow("only exactly \"active\"")
            << QStringList{} << QStringList{"a:Active:1", "b:archived:2", "c::3", "d:active:4", "e:active :5"}
            << QStringList{"d"};
        QTest::newRow("equal activity keeps the matters' order")
            << QStringList{"b@10", "a@10", "c@10"} << QStringList{"c:active:1", "a:active:3", "b:active:2"}
            << QStringList{"c", "a", "b"};
        QTest::newRow("equal creation keeps the matters' order")
            << QStringList{} << QStringList{"z:active:2", "y:active:2", "x:active:2", "w:active:3"}
            << QStringList{"w", "z", "y", "x"};
        QTest::newRow("several without activity after all with activity")
            << QStringList{"a@1"} << QStringList{"b:active:9", "a:active:0", "c:active:8"}
            << QStringList{"a", "b", "c"};
    }

    void ordering()
    {
        QFETCH(QStringList, sessions);
        QFETCH(QStringList, matters);
        QFETCH(QStringList, expected);
        QCOMPARE(ids(activeMattersByRecency(::sessions(sessions), ::matters(matters))), expected);
    }

    // The matters come back whole, not just their ids.
    void keepsMatters()
    {
        const QList<Matter> list = ::matters({"a:active:1"});
        QCOMPARE(activeMattersByRecency({}, list), list);
    }
};

QTEST_GUILESS_MAIN(ActiveMattersTest)
#include "tst_activematters.moc"
