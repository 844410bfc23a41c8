// 10,000 answer deltas applied through the chat store, which commits them to the
// messages at most every 16 ms, against the same deltas committed one by one.
// Both run with an event loop turn after every delta, as deltas arrive from the
// stream, and with a consumer that reads the changed row as a view would.

#include "activechatstore.h"
#include "chatstoreinternals.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int kDeltas = 10'000;
const QString kSession = QStringLiteral("sess-bench");
const QString kTurn = QStringLiteral("turn-bench");

struct Result {
    double nsPerDelta = 0;
    double commits = 0;
};
Result coalesced, oneByOne, paced;

// A view's read of a changed row.
void watch(QAbstractItemModel *model, int *commits, qsizetype *seen)
{
    const int content = model->roleNames().key("content");
    QObject::connect(model, &QAbstractItemModel::dataChanged, model, [=](const QModelIndex &row) {
        ++*commits;
        *seen += model->data(row, content).toString().size();
    });
}

TransformedEvent delta(const QString &text)
{
    return TransformedEvent{.sessionID = kSession, .turnID = kTurn, .kind = varo::AssistantDelta{text}};
}

void BM_StoreWithFlush(benchmark::State &state)
{
    const QString piece = QStringLiteral("Section 438 CrPC ");
    for (auto _ : state) {
        ActiveChatStore store(nullptr, nullptr);
        store.setSessionID(kSession);
        store.handle(TransformedEvent{.sessionID = kSession, .turnID = kTurn, .kind = varo::Progress{"Drafting"}});
        int commits = 0;
        qsizetype seen = 0;
        watch(store.messageModel(), &commits, &seen);

        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < kDeltas; ++i) {
            store.handle(delta(piece));
            QCoreApplication::processEvents();
        }
        const qint64 applied = clock.nsecsElapsed();
        while (internals(store).flushScheduled())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        benchmark::DoNotOptimize(seen);
        if (store.messages()[0].content.size() != piece.size() * kDeltas)
            state.SkipWithError("answer text is incomplete");
        coalesced = {double(applied) / kDeltas, double(commits)};
        state.counters["commits"] = commits;
        state.counters["ns_per_delta"] = coalesced.nsPerDelta;
    }
}

void BM_CommitEveryDelta(benchmark::State &state)
{
    const QString piece = QStringLiteral("Section 438 CrPC ");
    for (auto _ : state) {
        ActiveChatStore store(nullptr, nullptr);
        store.setSessionID(kSession);
        store.handle(TransformedEvent{.sessionID = kSession, .turnID = kTurn, .kind = varo::Progress{"Drafting"}});
        int commits = 0;
        qsizetype seen = 0;
        watch(store.messageModel(), &commits, &seen);

        // The reference: each delta committed to the message at once.
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < kDeltas; ++i) {
            store.handle(delta(piece));
            internals(store).flushPendingAssistant();
            QCoreApplication::processEvents();
        }
        const qint64 applied = clock.nsecsElapsed();
        benchmark::DoNotOptimize(seen);
        oneByOne = {double(applied) / kDeltas, double(commits)};
        state.counters["commits"] = commits;
        state.counters["ns_per_delta"] = oneByOne.nsPerDelta;
    }
}

// The same deltas spread over one second, as a fast stream delivers them: the
// flush keeps the commits near 60 a second.
void BM_StoreWithFlushOverOneSecond(benchmark::State &state)
{
    const QString piece = QStringLiteral("Section 438 CrPC ");
    for (auto _ : state) {
        ActiveChatStore store(nullptr, nullptr);
        store.setSessionID(kSession);
        store.handle(TransformedEvent{.sessionID = kSession, .turnID = kTurn, .kind = varo::Progress{"Drafting"}});
        int commits = 0;
        qsizetype seen = 0;
        watch(store.messageModel(), &commits, &seen);

        QElapsedTimer clock;
        clock.start();
        qint64 busy = 0;
        for (int i = 0; i < kDeltas; ++i) {
            while (clock.nsecsElapsed() < qint64(i) * 100'000)
                QCoreApplication::processEvents();
            const qint64 before = clock.nsecsElapsed();
            store.handle(delta(piece));
            busy += clock.nsecsElapsed() - before;
        }
        while (internals(store).flushScheduled())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        benchmark::DoNotOptimize(seen);
        paced = {double(busy) / kDeltas, double(commits)};
        state.counters["commits"] = commits;
        state.counters["ns_per_delta"] = paced.nsPerDelta;
    }
}

BENCHMARK(BM_StoreWithFlush)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CommitEveryDelta)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StoreWithFlushOverOneSecond)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (coalesced.nsPerDelta > 0 && oneByOne.nsPerDelta > 0) {
        std::printf("\n%d answer deltas through the store: %.0f commits, %.0f ns per delta\n", kDeltas,
                    coalesced.commits, coalesced.nsPerDelta);
        std::printf("committing every delta:            %.0f commits, %.0f ns per delta\n", oneByOne.commits,
                    oneByOne.nsPerDelta);
        std::printf("cost per delta, 16 ms flush / every delta: %.3f\n", coalesced.nsPerDelta / oneByOne.nsPerDelta);
        std::printf("the same deltas over one second:   %.0f commits, %.0f ns per delta in the store\n", paced.commits,
                    paced.nsPerDelta);
    }
    return 0;
}
