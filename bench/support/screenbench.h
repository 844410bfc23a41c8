#pragma once

// What the screen benchmarks share: one rule for the allocator, their stage
// made once, the check that their components compiled, the heap in use, a reporter that keeps each
// benchmark's time, and two ways of one task timed in turns, for the ratios
// printed at the end.

#include <QCoreApplication>
#include <QEvent>
#include <QQmlComponent>
#include <QString>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace screenbench {

// Holds glibc's allocator to one rule for the whole run; call it first in main.
// By default it hands a large freed block back to the system and raises the
// size it maps afresh to that of the block freed last, so whether a window's
// next picture reuses memory or is mapped and faulted in anew depends on what
// happened to be freed before: one side of a pair could pay for the other's
// history (an unrelated change once gave one side ten times the page faults).
// Fixed thresholds reuse the memory, as a running application that keeps its
// window does.
inline void steadyAllocator()
{
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

// What a benchmark sets up once (engine, components, windows): made at first
// use, after the application, and let go with reset() before main returns,
// while the application still stands.
//
//     screenbench::MadeOnce<Stage> stage;
//     ... stage().engine ...
//     stage.reset();
template <class T>
class MadeOnce {
public:
    T &operator()()
    {
        if (!m_made)
            m_made = std::make_unique<T>();
        return *m_made;
    }
    void reset() { m_made.reset(); }

private:
    std::unique_ptr<T> m_made;
};

// A copy of `text` that shares nothing with it, as a list decoded anew from
// the service's answer shares no text with the one a store holds.
inline QString fresh(const QString &text)
{
    return QString(text.constData(), text.size());
}
inline std::optional<QString> fresh(const std::optional<QString> &text)
{
    return text ? std::optional<QString>(fresh(*text)) : std::nullopt;
}

// Ends the run with QML's own words when a component did not compile.
inline void exitUnlessCompiled(std::initializer_list<const QQmlComponent *> components)
{
    for (const QQmlComponent *component : components) {
        if (component->isError()) {
            std::fprintf(stderr, "%s\n", qPrintable(component->errorString()));
            std::exit(1);
        }
    }
}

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

using Clock = std::chrono::steady_clock;

inline double millisecondsSince(Clock::time_point began)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - began).count();
}

// The median of `values` (which it reorders).
inline double median(std::vector<double> &values)
{
    if (values.empty())
        return 0;
    const auto middle = values.begin() + values.size() / 2;
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// Two ways of doing one task, timed in turns: `rounds` rounds of one run of
// each. A machine that slows down or speeds up for a while (a shared host does)
// weighs on both alike, where cases run one after the other can each meet a
// different stretch of it. Each run reports its own milliseconds (what it does
// untimed before and after is its own business).
struct Paired {
    double first = 0;   // median milliseconds
    double second = 0;  // median milliseconds
    double ratio = 0;   // median of the rounds' first / second
};

template <typename First, typename Second>
Paired paired(int rounds, First first, Second second)
{
    std::vector<double> a, b, ratios;
    for (int round = 0; round < rounds; ++round) {
        const double one = first();
        const double two = second();
        a.push_back(one);
        b.push_back(two);
        if (two > 0)
            ratios.push_back(one / two);
    }
    return Paired{.first = median(a), .second = median(b), .ratio = median(ratios)};
}

}  // namespace screenbench
