// A file name made from a text the service sent without limit (a vault
// document's title, an export's conversation title): localfiles::cleanName
// keeps at most 255 bytes, so its cost must not follow the rest of the text.
//
// - "cleanName/<characters>": the name of a text of 80,000 characters and of
//   8,000,000 (a mix of ASCII, accented letters, Devanagari with a joiner,
//   separators, reserved and control characters), against the reference,
//   the same text's first 255 characters copied. The line: 8,000,000 characters within 2x of 80,000.
//
// The ratio uses each case's best repetition, as a busy machine only ever adds
// to a run.

#include "lines.h"
#include "localfiles.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>

namespace {

constexpr qsizetype kShort = 80'000;
constexpr qsizetype kLong = 8'000'000;

QString text(qsizetype characters)
{
    const QString piece = QStringLiteral("Sale deed: Mālik/Rao\u0007 — क्\u200Dष? ");
    return piece.repeated(characters / piece.size() + 1).left(characters);
}

std::map<qsizetype, double> best;  // ns per name
std::map<qsizetype, double> reference;

void BM_CleanName(benchmark::State &state)
{
    const QString title = text(state.range(0));
    double fastest = 1e18;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const QString name = localfiles::cleanName(title);
        benchmark::DoNotOptimize(name.constData());
        const auto t1 = std::chrono::steady_clock::now();
        fastest = std::min(fastest, double(std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count()));
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    best[state.range(0)] = fastest;
}

void BM_Left(benchmark::State &state)
{
    const QString title = text(state.range(0));
    double fastest = 1e18;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        QString name = title.left(localfiles::kMaxNameBytes);
        name.detach();
        benchmark::DoNotOptimize(name.constData());
        const auto t1 = std::chrono::steady_clock::now();
        fastest = std::min(fastest, double(std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count()));
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    reference[state.range(0)] = fastest;
}

BENCHMARK(BM_CleanName)
    ->Name("cleanName")
    ->Arg(kShort)
    ->Arg(kLong)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(20);
BENCHMARK(BM_Left)
    ->Name("left")
    ->Arg(kShort)
    ->Arg(kLong)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(20);

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench::Lines lines;
    if (!lines.measured("a file name from a title",
                        {bench::figure(best, kShort), bench::figure(best, kLong), bench::figure(reference, kShort),
                         bench::figure(reference, kLong)}))
        return lines.exitCode();
    std::printf("\na file name from a title (best of 20):\n");
    for (const qsizetype size : {kShort, kLong})
        std::printf("  %lld characters: cleanName %.1f us, first 255 copied %.1f us\n", static_cast<long long>(size),
                    best[size] / 1000, reference[size] / 1000);
    const double ratio = best[kLong] / best[kShort];
    std::printf("  %lld/%lld characters: %.2f (line: 2, %s)\n", static_cast<long long>(kLong),
                static_cast<long long>(kShort), ratio, lines.hold(ratio, 2));
    return lines.exitCode();
}
