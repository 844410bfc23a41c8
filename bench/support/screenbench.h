#pragma once

// What the screen benchmarks share: the heap in use, and a reporter that keeps
// each benchmark's time for the ratios printed at the end.

#include <QCoreApplication>
#include <QEvent>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <map>
#include <string>
#include <vector>

namespace screenbench {

// Heap bytes in use, large blocks included, once deleted objects are gone.
inline size_t heapInUse()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The console report, plus each benchmark's time per iteration in the unit it
// was declared with (milliseconds for the screens).
class Recorder : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace screenbench
