#pragma once

// Things a test waits for in place of a sleep, when what it checks is that
// something does NOT happen: it waits until the event that would have caused it
// has certainly been handled, then asserts.
//
//     testing::ReplyCounter replies(&server.api);
//     store.openSession("slow");
//     store.startNewChat();
//     QVERIFY(replies.waitFor(1));   // the slow reply has landed and been acted on
//     QVERIFY(store.messages().isEmpty());
//
//     feed("user_workflow_complete");
//     QVERIFY(testing::drainPostedEvents());   // whatever it queued has run
//     QCOMPARE(log, expected);

#include <QCoreApplication>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <memory>

namespace testing {

// Returns once every event posted before the call has been delivered: a sentinel
// queued behind them has run. Work that the sentinel's predecessors queue in
// turn comes after it; call it again for each such hop.
inline bool drainPostedEvents(int timeoutMs = 5000)
{
    auto reached = std::make_shared<bool>(false);
    QObject context;
    QMetaObject::invokeMethod(
        &context, [reached] { *reached = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([&] { return *reached; }, timeoutMs);
}

// Counts the replies that the network access managers owned by `client` (an
// APIClient, a service holding one) have received in full, aborted ones too.
// The client's own code resumes on the reply's finished signal, in the same
// delivery, so by the time waitFor() returns the client has acted on the reply.
class ReplyCounter {
public:
    explicit ReplyCounter(QObject *client)
    {
        const auto managers = client->findChildren<QNetworkAccessManager *>();
        QTest::qVerify(!managers.isEmpty(), "!managers.isEmpty()", "the client owns a network access manager", __FILE__,
                       __LINE__);
        for (QNetworkAccessManager *manager : managers)
            QObject::connect(manager, &QNetworkAccessManager::finished, &m_context, [this] { ++m_count; });
        m_managers = managers;
        m_unfinishedAtStart = unfinished();
    }

    // Replies finished since the counter was made.
    int count() const { return m_count; }

    // Requests the client has sent since the counter was made: the finished ones
    // and those still open (a reply is its manager's child until it is deleted).
    // Exact at any moment, so "nothing was sent" needs no wait for the network.
    int sent() const { return m_count + unfinished() - m_unfinishedAtStart; }

    // Waits until `n` replies in all have finished, then until what they queued has run.
    bool waitFor(int n, int timeoutMs = 5000)
    {
        return QTest::qWaitFor([&] { return m_count >= n; }, timeoutMs) && drainPostedEvents(timeoutMs);
    }

private:
    int unfinished() const
    {
        int open = 0;
        for (const QNetworkAccessManager *manager : m_managers)
            for (const QNetworkReply *reply : manager->findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly))
                open += reply->isFinished() ? 0 : 1;
        return open;
    }

    QObject m_context;  // ends the connections with the counter
    QList<QNetworkAccessManager *> m_managers;
    int m_count = 0;
    int m_unfinishedAtStart = 0;
};

}  // namespace testing
