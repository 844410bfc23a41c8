// The event stream's line reader on one 4 MiB "data:" line (a long drafted answer
// in a single event), fed in 1 KiB pieces as a slow connection delivers it,
// against the same line fed in one piece. The reader scans each byte once, so the
// pieces cost about what the one piece costs.
//
// Line: the pieces cost within 5x of the one piece (kLine).

#include "lines.h"
#include "sseparser.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr qsizetype kLineBytes = 4 * 1024 * 1024;
constexpr qsizetype kPieceBytes = 1024;
// A reader that scanned the buffered line again at each piece would cost
// about 2,000 times the one piece here (4,096 pieces). What the pieces add is
// the buffer's growth: QByteArray::append goes through insert, which grows the
// buffer by doubling into a fresh block each time (13 blocks for 4 MiB), so
// the line is copied about twice more and each new block's pages are faulted
// in fresh (perf: memcpy in append 24% of the pieces' samples, the kernel's
// page handling 26%), where the one piece is copied once. Linear, and measured
// 2.7x in processor time, 2.8x-4.2x in real time at a load of 22-25.
constexpr double kLine = 5.0;

const QByteArray &body()
{
    static const QByteArray bytes = [] {
        QByteArray line = "id: 7-1\ndata: {\"type\":\"message\",\"data\":{\"content\":\"";
        const QByteArray text = "The Court held that anticipatory bail under Section 438 may be granted. ";
        while (line.size() < kLineBytes)
            line += text;
        line += "\"}}\n\n";
        return line;
    }();
    return bytes;
}

double onePieceNs = 0;
double piecesNs = 0;

void read(benchmark::State &state, qsizetype piece)
{
    const QByteArray &bytes = body();
    qsizetype payload = 0;
    for (auto _ : state) {
        SSELineReader reader;
        const auto sink = [&payload](const SSEDataLine &line) { payload += line.payload.size(); };
        for (qsizetype at = 0; at < bytes.size(); at += piece)
            reader.feed(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)), sink);
        benchmark::DoNotOptimize(payload);
    }
    if (payload == 0)
        state.SkipWithError("no line was read");
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_OnePiece(benchmark::State &state)
{
    read(state, kLineBytes * 2);
}

void BM_OneKiBPieces(benchmark::State &state)
{
    read(state, kPieceBytes);
}

BENCHMARK(BM_OnePiece)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneKiBPieces)->Unit(benchmark::kMillisecond);

// Keeps the real time per iteration of each run, for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            const double ns = run.GetAdjustedRealTime() * 1e6;  // reported in milliseconds
            if (run.benchmark_name() == "BM_OnePiece")
                onePieceNs = ns;
            else if (run.benchmark_name() == "BM_OneKiBPieces")
                piecesNs = ns;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    bench::Lines lines;
    if (!lines.measured("4 MiB data line", {onePieceNs, piecesNs}))
        return lines.exitCode();
    const double ratio = piecesNs / onePieceNs;
    std::printf("\n4 MiB data line: 1 KiB pieces %.1f ms, one piece %.1f ms, ratio %.2f (line: within %.0fx) %s\n",
                piecesNs / 1e6, onePieceNs / 1e6, ratio, kLine, lines.hold(ratio, kLine));
    return lines.exitCode();
}
