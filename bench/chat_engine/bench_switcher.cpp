// One keystroke in the quick switcher at 5,000 conversations: the switcher's
// list for a query (matching title and matter title, accents and case
// ignored, ranking, sorting, the model's new rows) against the reference, a
// plain case-insensitive `contains` filter over the same titles.
//
// - "switcher/<query>" and "contains/<query>" for a short query that matches
//   many conversations, a longer one that matches a few, and one that
//   matches none. The line: the switcher within 2x of the reference.
//
// Each case runs many keystrokes; the ratio uses each case's best repetition,
// as a busy machine only ever adds to a run.

#include "conversationswitcher.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr int kConversations = 5000;
const char *const kQueries[] = {"se", "bail appl", "zzqx"};

QList<ChatSession> practice()
{
    static const QStringList subjects{"Anticipatory bail under section 438",
                                      "Mālik v. State of Punjab",
                                      "Cheque bounce limitation",
                                      "Writ petition on land acquisition",
                                      "Arbitration clause review",
                                      "कानून की धारा 302",
                                      "Lease deed for Café premises",
                                      "Bail application before the Sessions Court",
                                      "Section 34 common intention",
                                      "Service matter: pension arrears"};
    static const QStringList matters{"Criminal appeals", "Estate of Rao", "Mehta Industries", "", "Sharma v. Union"};
    QList<ChatSession> out;
    const QDateTime start(QDate(2024, 1, 1), QTime(9, 0), QTimeZone::utc());
    for (int i = 0; i < kConversations; ++i) {
        ChatSession s;
        s.id = QStringLiteral("s%1").arg(i);
        s.title = subjects.at(i % subjects.size()) + QStringLiteral(" #%1").arg(i);
        const QString matter = matters.at(i % matters.size());
        if (!matter.isEmpty())
            s.matterTitle = matter;
        s.createdAt = start;
        s.lastMessageAt = start.addSecs(qint64(i) * 977 % 8'000'000);
        out.append(s);
    }
    return out;
}

std::map<std::string, double> best;  // ns per keystroke

void BM_Switcher(benchmark::State &state)
{
    const QString query = QString::fromUtf8(kQueries[state.range(0)]);
    ConversationSwitcherModel model;
    model.setSessionList(practice());
    double fastest = 1e18;
    int rows = 0;
    for (auto _ : state) {
        // A keystroke: from the query one character shorter to the full one.
        model.setQuery(query.left(query.size() - 1));
        const auto t0 = std::chrono::steady_clock::now();
        model.setQuery(query);
        rows = model.rowCount();
        const auto t1 = std::chrono::steady_clock::now();
        fastest = std::min(fastest, double(std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count()));
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    state.counters["rows"] = rows;
    best["switcher/" + std::string(kQueries[state.range(0)])] = fastest;
}

void BM_Contains(benchmark::State &state)
{
    const QString query = QString::fromUtf8(kQueries[state.range(0)]);
    QStringList titles;
    for (const ChatSession &s : practice())
        titles.append(s.title);
    double fastest = 1e18;
    qsizetype rows = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        QList<int> found;
        for (int i = 0; i < titles.size(); ++i)
            if (titles.at(i).contains(query, Qt::CaseInsensitive))
                found.append(i);
        rows = found.size();
        benchmark::DoNotOptimize(found.data());
        const auto t1 = std::chrono::steady_clock::now();
        fastest = std::min(fastest, double(std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count()));
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    state.counters["rows"] = double(rows);
    best["contains/" + std::string(kQueries[state.range(0)])] = fastest;
}

BENCHMARK(BM_Switcher)
    ->Name("switcher")
    ->DenseRange(0, 2)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200);
BENCHMARK(BM_Contains)
    ->Name("contains")
    ->DenseRange(0, 2)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200);

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\none keystroke at %d conversations (best of 200):\n", kConversations);
    for (const char *query : kQueries) {
        const std::string q(query);
        if (!best.count("switcher/" + q) || !best.count("contains/" + q))
            continue;
        const double ours = best["switcher/" + q], plain = best["contains/" + q];
        std::printf("  \"%s\": switcher %.0f us, contains %.0f us: switcher/contains = %.2f (line: 2, %s)\n", query,
                    ours / 1000, plain / 1000, ours / plain, ours <= 2 * plain ? "within" : "OVER");
    }
    return 0;
}
