#pragma once

// The one check every benchmark's lines go through before they are printed:
// a line whose figures were not all measured (its cases filtered out with
// --benchmark_filter, or nothing timed) prints what it lacks in place of a
// ratio, and a line whose figure is over its bound prints "OVER"; either fails
// the run, so a benchmark over a line exits non-zero as one that measured
// nothing does.
//
//     bench::Lines lines;
//     if (lines.measured("open at 5,000 vs the plain list", {open.first, open.second}))
//         std::printf("open at 5,000 …: %.2fx (%s)\n", open.ratio, lines.hold(open.ratio, 3));
//     return lines.exitCode();
//
// BENCH_LINES_SCALE in the environment multiplies every bound (0 puts every
// measured line over): the suite runs a benchmark so to show that a line over
// fails the run (`<name>_over_a_line_fails`).

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

namespace bench {

class Lines {
public:
    // Whether every figure of the line named `line` was measured: a time, a
    // size or a count above zero. When one was not, prints
    // "<line>: NOTHING MEASURED …" and counts the line as failed.
    bool measured(const std::string &line, std::initializer_list<double> figures)
    {
        for (const double figure : figures) {
            if (!(std::isfinite(figure) && figure > 0)) {
                std::printf("%s: NOTHING MEASURED (its cases were filtered out or did not run): FAILED\n",
                            line.c_str());
                ++m_unmeasured;
                return false;
            }
        }
        return true;
    }

    // "within" when `figure` is at most `bound`, else "OVER", and the line
    // counts as over. The verdict every line prints.
    const char *hold(double figure, double bound)
    {
        if (std::isfinite(figure) && figure <= bound * scale())
            return "within";
        return over();
    }
    // A line whose figure could not be had at all (the file it measures was
    // not made): over, and the run fails.
    const char *over()
    {
        ++m_over;
        return "OVER";
    }

    // What main returns: 0 when every line was measured and held, 1 otherwise
    // (with a last line saying how many did not).
    int exitCode() const
    {
        if (m_unmeasured == 0 && m_over == 0)
            return 0;
        std::printf("\n");
        if (m_unmeasured > 0)
            std::printf("%d line%s measured nothing: the run fails\n", m_unmeasured, m_unmeasured == 1 ? "" : "s");
        if (m_over > 0)
            std::printf("%d line%s OVER: the run fails\n", m_over, m_over == 1 ? "" : "s");
        return 1;
    }

private:
    static double scale()
    {
        const char *text = std::getenv("BENCH_LINES_SCALE");
        return text && *text ? std::strtod(text, nullptr) : 1.0;
    }

    int m_unmeasured = 0;
    int m_over = 0;
};

// The figure kept under `key`, or 0 (not measured) when there is none.
template <typename Map>
double figure(const Map &figures, const typename Map::key_type &key)
{
    const auto found = figures.find(key);
    return found == figures.end() ? 0 : double(found->second);
}

}  // namespace bench
