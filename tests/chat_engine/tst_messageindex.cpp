// The chat store's index of its messages against a plain scan of the same list,
// after every kind of change the list allows, in long random sequences.
#include "messageindex.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

// What the index answers, found by scanning the list as the store once did.
struct Scan {
    QList<ChatMessage> list;

    std::optional<qsizetype> firstOfTurn(const QString &turn) const
    {
        for (qsizetype i = 0; i < list.size(); ++i)
            if (list[i].turnID == turn && list[i].role != MessageRole::user)
                return i;
        return std::nullopt;
    }
    std::optional<qsizetype> lastOfTurn(const QString &turn) const
    {
        for (qsizetype i = list.size() - 1; i >= 0; --i)
            if (list[i].turnID == turn && list[i].role != MessageRole::user)
                return i;
        return std::nullopt;
    }
    std::optional<qsizetype> lastAnswer() const
    {
        for (qsizetype i = list.size() - 1; i >= 0; --i)
            if (list[i].role == MessageRole::assistant)
                return i;
        return std::nullopt;
    }
    std::optional<qsizetype> holdingRun(const QString &scope) const
    {
        for (qsizetype i = 0; i < list.size(); ++i)
            for (const DelegateRun &run : list[i].delegateRuns)
                if (run.id == scope)
                    return i;
        return std::nullopt;
    }
    std::optional<qsizetype> showingVerification(const QString &id) const
    {
        for (qsizetype i = 0; i < list.size(); ++i)
            if (list[i].verification && list[i].verification->verificationId == id)
                return i;
        return std::nullopt;
    }
    bool hasRunningDelegates() const
    {
        for (const ChatMessage &m : list)
            for (const DelegateRun &run : m.delegateRuns)
                if (run.status == ToolStatus::running)
                    return true;
        return false;
    }
};

MessageList::Role contentRole()
{
    return {"content", [](const ChatMessage &m) { return QVariant(m.content); }};
}

class Mutator {
public:
    Mutator(MessageList &model, quint32 seed) : m_model(model), m_random(seed) {}

    QString turn() { return QStringLiteral("t%1").arg(m_random.bounded(6)); }
    QString scope() { return QStringLiteral("s%1").arg(m_random.bounded(4)); }

    ChatMessage message()
    {
        static const MessageRole roles[] = {MessageRole::user, MessageRole::assistant, MessageRole::system};
        ChatMessage m{.id = QString::number(++m_serial), .role = roles[m_random.bounded(3)]};
        if (m_random.bounded(5) != 0)
            m.turnID = turn();
        if (m_random.bounded(4) == 0)
            m.delegateRuns.append(run());
        if (m_random.bounded(6) == 0)
            m.verification = VerificationRun{.verificationId = QStringLiteral("v%1").arg(m_random.bounded(3))};
        m.isStreaming = m_random.bounded(4) == 0;  // kept whole by the list; the others packed
        return m;
    }

    DelegateRun run()
    {
        return DelegateRun{.id = scope(), .status = m_random.bounded(2) ? ToolStatus::running : ToolStatus::completed};
    }

    // One change, of the kinds the chat store makes and a few it never does.
    QString step()
    {
        const qsizetype size = m_model.size();
        const quint32 kind = size == 0 ? 0 : m_random.bounded(20);
        const qsizetype at = size == 0 ? 0 : qsizetype(m_random.bounded(quint32(size)));
        switch (kind) {
            case 0:
            case 1:
            case 2:
            case 3:
            case 4:
                m_model.append(message());
                return QStringLiteral("append");
            case 5:
            case 6:
                m_model.edit(at, [&](ChatMessage &m) { m.content += QStringLiteral("more "); });
                return QStringLiteral("edit text");
            case 7:
                m_model.edit(at, [&](ChatMessage &m) {
                    m.content += QStringLiteral("end");
                    m.isStreaming = false;
                });
                return QStringLiteral("end streaming");
            case 8:
            case 9:
                m_model.edit(at, [&](ChatMessage &m) { m.delegateRuns.append(run()); });
                return QStringLiteral("add run");
            case 10:
            case 11:
                m_model.edit(at, [&](ChatMessage &m) {
                    for (DelegateRun &r : m.delegateRuns)
                        r.status = m_random.bounded(2) ? ToolStatus::running : ToolStatus::failed;
                });
                return QStringLiteral("run status");
            case 12:
                m_model.edit(at, [&](ChatMessage &m) {
                    m.verification = VerificationRun{.verificationId = QStringLiteral("v%1").arg(m_random.bounded(3))};
                });
                return QStringLiteral("verification");
            case 13:
                m_model.edit(at, [&](ChatMessage &m) { m.turnID = turn(); });
                return QStringLiteral("move to another turn");
            case 14:
                m_model.edit(at, [&](ChatMessage &m) { m.delegateRuns.clear(); });
                return QStringLiteral("drop runs");
            case 15:
                m_model.insert(at, message());
                return QStringLiteral("insert");
            case 16:
                m_model.removeAt(at);
                return QStringLiteral("remove");
            case 17:
                m_model.editEachWithExtras([&](ChatMessage &m) {
                    bool changed = false;
                    for (DelegateRun &r : m.delegateRuns)
                        if (r.status == ToolStatus::running) {
                            r.status = ToolStatus::failed;
                            changed = true;
                        }
                    return changed;
                });
                return QStringLiteral("fail all runs");
            case 18: {
                // The same length, some rows different: rows change one by one.
                QList<ChatMessage> list = m_model.values();
                list[at] = message();
                m_model.assign(list);
                return QStringLiteral("assign same length");
            }
            default: {
                QList<ChatMessage> list;
                for (int i = int(m_random.bounded(8)); i > 0; --i)
                    list.append(message());
                m_model.assign(list);
                return QStringLiteral("assign");
            }
        }
    }

private:
    MessageList &m_model;
    QRandomGenerator m_random;
    int m_serial = 0;
};

}  // namespace

class MessageIndexTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void matchesAScan_data();
    void matchesAScan();
    void appendsStayIndexed();
};

void MessageIndexTest::matchesAScan_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed : {1u, 7u, 42u, 2025u, 90210u})
        QTest::addRow("seed %u", seed) << seed;
}

void MessageIndexTest::matchesAScan()
{
    QFETCH(quint32, seed);
    MessageList model({contentRole()});
    MessageIndex index(model);
    Mutator mutate(model, seed);
    for (int i = 0; i < 600; ++i) {
        const QString what = mutate.step();
        const Scan scan{model.values()};
        const auto where = [&](const QString &key) {
            return QStringLiteral("step %1 (%2), key %3, %4 messages").arg(i).arg(what, key).arg(model.size());
        };
        for (int t = 0; t < 6; ++t) {
            const QString turn = QStringLiteral("t%1").arg(t);
            QVERIFY2(index.firstOfTurn(turn) == scan.firstOfTurn(turn), qPrintable(where(turn)));
            QVERIFY2(index.lastOfTurn(turn) == scan.lastOfTurn(turn), qPrintable(where(turn)));
        }
        for (int s = 0; s < 4; ++s) {
            const QString scope = QStringLiteral("s%1").arg(s);
            QVERIFY2(index.holdingRun(scope) == scan.holdingRun(scope), qPrintable(where(scope)));
        }
        for (int v = 0; v < 3; ++v) {
            const QString id = QStringLiteral("v%1").arg(v);
            QVERIFY2(index.showingVerification(id) == scan.showingVerification(id), qPrintable(where(id)));
        }
        QVERIFY2(index.lastAnswer() == scan.lastAnswer(), qPrintable(where(QStringLiteral("last answer"))));
        QVERIFY2(index.hasRunningDelegates() == scan.hasRunningDelegates(),
                 qPrintable(where(QStringLiteral("running"))));
    }
}

// A streamed turn only appends messages and edits them: the index keeps up
// without ever going back over the list.
void MessageIndexTest::appendsStayIndexed()
{
    MessageList model({contentRole()});
    MessageIndex index(model);
    for (int i = 0; i < 1000; ++i) {
        const QString turn = QStringLiteral("turn-%1").arg(i);
        model.append(ChatMessage{.id = turn + "-q", .role = MessageRole::user, .turnID = turn});
        model.append(ChatMessage{.id = turn + "-a", .role = MessageRole::assistant, .turnID = turn});
    }
    model.edit(1999, [](ChatMessage &m) {
        m.delegateRuns.append(DelegateRun{.id = QStringLiteral("scope-1"), .status = ToolStatus::running});
    });
    QCOMPARE(index.firstOfTurn(QStringLiteral("turn-0")), qsizetype(1));
    QCOMPARE(index.firstOfTurn(QStringLiteral("turn-999")), qsizetype(1999));
    QCOMPARE(index.lastAnswer(), qsizetype(1999));
    QCOMPARE(index.holdingRun(QStringLiteral("scope-1")), qsizetype(1999));
    QVERIFY(index.hasRunningDelegates());
    QVERIFY(!index.firstOfTurn(QStringLiteral("turn-1000")));

    model.edit(1999, [](ChatMessage &m) { m.delegateRuns[0].status = ToolStatus::completed; });
    QVERIFY(!index.hasRunningDelegates());
}

QTEST_GUILESS_MAIN(MessageIndexTest)
#include "tst_messageindex.moc"
