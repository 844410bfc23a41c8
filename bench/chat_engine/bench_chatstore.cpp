// The chat store applying a streamed turn, measured in CPU time of the main
// thread: the events, the store's 16 ms flushes and a consumer that reads every
// changed row as a view would all count; the sleeps until a flush is due do not.
//
// - "store, 16 ms flush": answer deltas arriving in 16 ms frames, each frame
//   committed by the store's own flush, against the reference "commit every
//   delta", the same deltas each committed at once. The flush makes one commit a
//   frame instead of one a delta, for no more CPU per delta in the store.
// - "over one second": the same deltas spread over a second; the flush keeps the
//   commits near 60.
// - "turn events/N": a turn's mix of events (tool, progress, thinking and answer
//   deltas) in a conversation that already holds N messages. The cost per event
//   must not grow with the conversation: at 10,000 messages within 1.5x of the
//   cost at 0.
//
// Each case runs three times; the ratios use each case's least disturbed run
// (the least CPU per event), as a busy machine only ever adds to a run.

#include "activechatstore.h"
#include "chatstoreinternals.h"
#include "lines.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <string>

namespace {

constexpr int kDeltas = 10'000;
constexpr int kDeltasPerFrame = 100;  // a fast stream: about 6,000 deltas a second
constexpr int kTurnEvents = 8'000;
constexpr int kEventsPerFrame = 100;
const QString kSession = QStringLiteral("sess-bench");
const QString kTurn = QStringLiteral("turn-bench");
const QString kPiece = QStringLiteral("Section 438 CrPC ");

// CPU time of this thread, in nanoseconds.
qint64 cpuNow()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Sleeps until the waiting flush is due, then lets it run: returns the CPU time
// of the flush, without the sleep.
qint64 runFlush(ActiveChatStore &store)
{
    qint64 cpu = 0;
    while (internals(store).flushScheduled()) {
        QThread::msleep(StreamBuffer::flushIntervalMs + 1);
        const qint64 before = cpuNow();
        QCoreApplication::processEvents();
        cpu += cpuNow() - before;
    }
    return cpu;
}

// A view's read of every changed row.
struct Watch {
    int commits = 0;
    qsizetype seen = 0;
    explicit Watch(QAbstractItemModel *model)
    {
        const int content = model->roleNames().key("content");
        QObject::connect(model, &QAbstractItemModel::dataChanged, model, [=, this](const QModelIndex &row) {
            ++commits;
            seen += model->data(row, content).toString().size();
        });
    }
};

TransformedEvent event(VaroEvent kind)
{
    return TransformedEvent{.sessionID = kSession, .turnID = kTurn, .kind = std::move(kind)};
}

// An open conversation with `earlier` messages of finished turns.
void openConversation(ActiveChatStore &store, int earlier)
{
    store.setSessionID(kSession);
    QList<ChatMessage> messages;
    messages.reserve(earlier);
    for (int i = 0; i < earlier; ++i) {
        const QString turn = QStringLiteral("old-%1").arg(i / 2);
        messages.append(ChatMessage{
            .id = QStringLiteral("m-%1").arg(i),
            .role = i % 2 ? MessageRole::assistant : MessageRole::user,
            .content = QStringLiteral("An earlier message of the conversation, number %1.").arg(i),
            .turnID = turn,
            .sessionID = kSession,
        });
    }
    store.setMessages(std::move(messages));
    store.handle(event(varo::Progress{QStringLiteral("Drafting")}));
}

struct Result {
    double nsPerEvent = 0;
    double commits = 0;
};
std::map<std::string, Result> results;

// Each case keeps its least disturbed run: the one with the least CPU per event.
void report(benchmark::State &state, const std::string &name, qint64 cpu, int events, int commits)
{
    const Result result{double(cpu) / events, double(commits)};
    const auto known = results.find(name);
    if (known == results.end() || result.nsPerEvent < known->second.nsPerEvent)
        results[name] = result;
    state.counters["commits"] = commits;
    state.counters["ns_per_event"] = double(cpu) / events;
}

void BM_StoreWithFlush(benchmark::State &state)
{
    for (auto _ : state) {
        ActiveChatStore store(nullptr, nullptr);
        openConversation(store, 0);
        Watch watch(store.messageModel());

        qint64 cpu = 0;
        for (int frame = 0; frame < kDeltas / kDeltasPerFrame; ++frame) {
            const qint64 before = cpuNow();
            for (int i = 0; i < kDeltasPerFrame; ++i) {
                store.handle(event(varo::AssistantDelta{kPiece}));
                QCoreApplication::processEvents();
            }
            cpu += cpuNow() - before;
            cpu += runFlush(store);
        }
        benchmark::DoNotOptimize(watch.seen);
        if (store.message(0).content.size() != kPiece.size() * kDeltas)
            state.SkipWithError("answer text is incomplete");
        report(state, "flush", cpu, kDeltas, watch.commits);
    }
}

void BM_CommitEveryDelta(benchmark::State &state)
{
    for (auto _ : state) {
        ActiveChatStore store(nullptr, nullptr);
        openConversation(store, 0);
        Watch watch(store.messageModel());

        // The reference: each delta committed to the message at once.
        const qint64 before = cpuNow();
        for (int i = 0; i < kDeltas; ++i) {
            store.handle(event(varo::AssistantDelta{kPiece}));
            internals(store).flushPendingAssistant();
            QCoreApplication::processEvents();
        }
        const qint64 cpu = cpuNow() - before;
        runFlush(store);
        benchmark::DoNotOptimize(watch.seen);
        if (store.message(0).content.size() != kPiece.size() * kDeltas)
            state.SkipWithError("answer text is incomplete");
        report(state, "every delta", cpu, kDeltas, watch.commits);
    }
}

// The same deltas spread over one second, as a fast stream delivers them.
void BM_StoreWithFlushOverOneSecond(benchmark::State &state)
{
    for (auto _ : state) {
        ActiveChatStore store(nullptr, nullptr);
        openConversation(store, 0);
        Watch watch(store.messageModel());

        QElapsedTimer clock;
        clock.start();
        const qint64 before = cpuNow();
        for (int i = 0; i < kDeltas; ++i) {
            while (clock.nsecsElapsed() < qint64(i) * 100'000)
                QCoreApplication::processEvents();
            store.handle(event(varo::AssistantDelta{kPiece}));
        }
        // The spin between deltas is the benchmark's own: this case counts commits;
        // what the store spends is measured by the other cases.
        const qint64 cpu = cpuNow() - before;
        runFlush(store);
        benchmark::DoNotOptimize(watch.seen);
        if (store.message(0).content.size() != kPiece.size() * kDeltas)
            state.SkipWithError("answer text is incomplete");
        report(state, "one second", cpu, kDeltas, watch.commits);
    }
}

// A turn's events, in a conversation of state.range(0) earlier messages.
void BM_TurnEvents(benchmark::State &state)
{
    const int earlier = int(state.range(0));
    static const QString tools[] = {QStringLiteral("search_case_law"), QStringLiteral("read_statute"),
                                    QStringLiteral("find_citations"), QStringLiteral("check_limitation")};
    for (auto _ : state) {
        ActiveChatStore store(nullptr, nullptr);
        openConversation(store, earlier);
        Watch watch(store.messageModel());

        qint64 cpu = 0;
        for (int frame = 0; frame < kTurnEvents / kEventsPerFrame; ++frame) {
            const qint64 before = cpuNow();
            for (int i = 0; i < kEventsPerFrame; ++i) {
                switch (i % 4) {
                    case 0: {
                        const ToolEvent tool{.name = tools[(i / 4) % 4],
                                             .rawName = tools[(i / 4) % 4],
                                             .phase = (i / 16) % 2 ? ToolPhase::end : ToolPhase::start,
                                             .status = (i / 16) % 2 ? ToolStatus::completed : ToolStatus::running};
                        store.handle(event(varo::Tool{tool}));
                        break;
                    }
                    case 1:
                        store.handle(event(varo::Progress{QStringLiteral("Reading the judgments")}));
                        break;
                    case 2:
                        store.handle(event(varo::Thinking{QStringLiteral("Weighing the precedents. "), true}));
                        break;
                    default:
                        store.handle(event(varo::AssistantDelta{kPiece}));
                }
                QCoreApplication::processEvents();
            }
            cpu += cpuNow() - before;
            cpu += runFlush(store);
        }
        benchmark::DoNotOptimize(watch.seen);
        if (store.messageCount() != earlier + 1)
            state.SkipWithError("the turn's events did not land on one message");
        report(state, "turn events/" + std::to_string(earlier), cpu, kTurnEvents, watch.commits);
    }
}

BENCHMARK(BM_StoreWithFlush)->Name("store, 16 ms flush")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CommitEveryDelta)->Name("commit every delta")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StoreWithFlushOverOneSecond)->Name("over one second")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TurnEvents)->Name("turn events")->Arg(0)->Arg(10'000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const auto perEvent = [](const char *name) { return results.count(name) ? results[name].nsPerEvent : 0.0; };
    bench::Lines lines;
    if (lines.measured("16 ms flush vs every delta", {perEvent("flush"), perEvent("every delta")})) {
        const Result &flush = results["flush"];
        const Result &every = results["every delta"];
        std::printf("\n%d answer deltas, 16 ms flush: %.0f commits, %.0f ns CPU per delta\n", kDeltas, flush.commits,
                    flush.nsPerEvent);
        std::printf("committing every delta:       %.0f commits, %.0f ns CPU per delta\n", every.commits,
                    every.nsPerEvent);
        // The flush is there for the views: one commit a frame instead of one a
        // delta. The store's own cost per delta must not grow for it.
        std::printf(
            "commits, 16 ms flush / every delta: %.4f; CPU per delta, 16 ms flush / every delta: %.2f "
            "(line: 1.5, %s)\n",
            flush.commits / every.commits, flush.nsPerEvent / every.nsPerEvent,
            lines.hold(flush.nsPerEvent / every.nsPerEvent, 1.5));
    }
    if (lines.measured("the same deltas over one second", {perEvent("one second")}))
        std::printf("the same deltas over one second: %.0f commits (about 60 expected)\n",
                    results["one second"].commits);
    if (lines.measured("cost per turn event", {perEvent("turn events/0"), perEvent("turn events/10000")})) {
        const double empty = results["turn events/0"].nsPerEvent;
        const double full = results["turn events/10000"].nsPerEvent;
        std::printf(
            "cost per turn event: %.0f ns with no earlier messages, %.0f ns with 10,000: "
            "10,000/0 = %.2f (line: 1.5, %s)\n",
            empty, full, full / empty, lines.hold(full / empty, 1.5));
    }
    return lines.exitCode();
}
