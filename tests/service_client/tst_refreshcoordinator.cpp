#include "awaittask.h"
#include "refreshcoordinator.h"

#include <QCoroTimer>
#include <QTest>

class TestRefreshCoordinator : public QObject {
    Q_OBJECT
private slots:
    void callersJoinTheRefreshInFlight_data();
    void callersJoinTheRefreshInFlight();
    void immediateAnswer();
};

namespace {

// A refresher that answers `answer` once `release` is set.
QCoro::Task<bool> gated(const bool *release, bool answer)
{
    while (!*release)
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    co_return answer;
}

}  // namespace

void TestRefreshCoordinator::callersJoinTheRefreshInFlight_data()
{
    QTest::addColumn<bool>("answer");
    QTest::newRow("refreshed") << true;
    QTest::newRow("refused") << false;
}

void TestRefreshCoordinator::callersJoinTheRefreshInFlight()
{
    QFETCH(bool, answer);
    RefreshCoordinator coordinator;
    int calls = 0;
    bool release = false;
    const auto refresher = [&]() -> QCoro::Task<bool> {
        ++calls;
        return gated(&release, answer);
    };

    std::vector<std::shared_ptr<testing::Outcome<bool>>> waiting;
    for (int i = 0; i < 5; ++i)
        waiting.push_back(testing::start(coordinator.refresh(refresher)));
    QVERIFY(coordinator.isRefreshing());
    QCOMPARE(calls, 1);

    release = true;
    QTRY_VERIFY(std::all_of(waiting.begin(), waiting.end(), [](auto &o) { return o->done; }));
    for (const auto &o : waiting)
        QCOMPARE(*o->value, answer);
    QVERIFY(!coordinator.isRefreshing());

    // The next caller starts a new refresh.
    QCOMPARE(testing::await(coordinator.refresh(refresher)), answer);
    QCOMPARE(calls, 2);
}

void TestRefreshCoordinator::immediateAnswer()
{
    RefreshCoordinator coordinator;
    const auto refresher = []() -> QCoro::Task<bool> { return []() -> QCoro::Task<bool> { co_return true; }(); };
    QCOMPARE(testing::await(coordinator.refresh(refresher)), true);
    QVERIFY(!coordinator.isRefreshing());
}

QTEST_GUILESS_MAIN(TestRefreshCoordinator)
#include "tst_refreshcoordinator.moc"
