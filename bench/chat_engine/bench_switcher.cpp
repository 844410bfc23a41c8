// One keystroke in the quick switcher at 5,000 conversations: the switcher's
// list for a query (matching title and matter title, accents and case
// ignored, ranking, sorting, the model's new rows) against the reference, a
// plain case-insensitive `contains` filter over the same titles.
//
// - "switcher/<query>" and "contains/<query>" for a short query that matches
//   many conversations, a longer one that matches a few, and one that
//   matches none. The line: the switcher within 2x of the reference.
//
// - "change/<title length>": a change of the list the switcher shows (one
//   conversation renamed, the store's whole list handed in again) while it
//   shows the recent conversations, at 5,000 conversations whose titles are
//   80 characters long and the same with titles of 8,000. The line: the long
//   titles within 2x of the short ones, as only the renamed conversation's
//   titles are folded again (folding every title at every change grew with
//   the length of all of them).
//
// Each case runs many keystrokes; the ratio uses each case's best repetition,
// as a busy machine only ever adds to a run.

#include "conversationswitcher.h"
#include "lines.h"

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

// The practice's conversations; with a title length, each title (and matter
// title) is its subject repeated to that many characters.
QList<ChatSession> practice(int titleLength = 0)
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
        const QString number = QStringLiteral(" #%1").arg(i);
        const QString subject = subjects.at(i % subjects.size());
        s.title =
            titleLength > 0
                ? (subject + u' ').repeated(titleLength / (subject.size() + 1) + 1).left(titleLength - number.size()) +
                      number
                : subject + number;
        QString matter = matters.at(i % matters.size());
        if (titleLength > 0 && !matter.isEmpty())
            matter = (matter + u' ').repeated(titleLength / (matter.size() + 1) + 1).left(titleLength);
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

constexpr int kShortTitle = 80;
constexpr int kLongTitle = 8000;

void BM_ListChange(benchmark::State &state)
{
    const int titleLength = int(state.range(0));
    QList<ChatSession> sessions = practice(titleLength);
    ConversationSwitcherModel model;
    model.setSessionList(sessions);
    double fastest = 1e18;
    int round = 0;
    for (auto _ : state) {
        // One conversation renamed and back, in turns: the list as the store has it next.
        ChatSession &renamed = sessions[(round * 7919) % sessions.size()];
        if (round++ % 2 == 0)
            renamed.title.replace(0, 1, u'Z');
        else
            renamed.title.replace(0, 1, u'A');
        const auto t0 = std::chrono::steady_clock::now();
        model.setSessionList(sessions);
        const auto t1 = std::chrono::steady_clock::now();
        fastest = std::min(fastest, double(std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count()));
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    state.counters["rows"] = model.rowCount();
    best["change/" + std::to_string(titleLength)] = fastest;
}

BENCHMARK(BM_ListChange)
    ->Name("change")
    ->Arg(kShortTitle)
    ->Arg(kLongTitle)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(100);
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
    bench::Lines lines;
    std::printf("\none keystroke at %d conversations (best of 200):\n", kConversations);
    for (const char *query : kQueries) {
        const std::string q(query);
        const double ours = bench::figure(best, "switcher/" + q), plain = bench::figure(best, "contains/" + q);
        if (!lines.measured("  \"" + q + "\"", {ours, plain}))
            continue;
        std::printf("  \"%s\": switcher %.0f us, contains %.0f us: switcher/contains = %.2f (line: 2, %s)\n", query,
                    ours / 1000, plain / 1000, ours / plain, lines.hold(ours / plain, 2));
    }
    const double shortTitles = bench::figure(best, "change/" + std::to_string(kShortTitle));
    const double longTitles = bench::figure(best, "change/" + std::to_string(kLongTitle));
    std::printf("\none conversation renamed at %d conversations, the recent list shown (best of 100):\n",
                kConversations);
    if (lines.measured("  long titles vs short", {shortTitles, longTitles}))
        std::printf("  titles of %d characters %.0f us, of %d characters %.0f us: long/short = %.2f (line: 2, %s)\n",
                    kLongTitle, longTitles / 1000, kShortTitle, shortTitles / 1000, longTitles / shortTitles,
                    lines.hold(longTitles / shortTitles, 2));
    return lines.exitCode();
}
