#pragma once

// The one check every benchmark's lines go through before they are printed: a
// line whose figures were not all measured (its cases filtered out with
// --benchmark_filter, or nothing timed) prints what it lacks in place of a
// ratio, and the run fails, so no line passes on figures it never had.
//
//     bench::Lines lines;
//     if (lines.measured("open at 5,000 vs the plain list", {open.first, open.second}))
//         std::printf("open at 5,000 …: %.2fx %s\n", …);
//     return lines.exitCode();

#include <cmath>
#include <cstdio>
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
                ++m_failed;
                return false;
            }
        }
        return true;
    }

    // What main returns: 0 when every line was measured, 1 otherwise (with a
    // last line saying how many were not).
    int exitCode() const
    {
        if (m_failed == 0)
            return 0;
        std::printf("\n%d line%s measured nothing: the run fails\n", m_failed, m_failed == 1 ? "" : "s");
        return 1;
    }

private:
    int m_failed = 0;
};

// The figure kept under `key`, or 0 (not measured) when there is none.
template <typename Map>
double figure(const Map &figures, const typename Map::key_type &key)
{
    const auto found = figures.find(key);
    return found == figures.end() ? 0 : double(found->second);
}

}  // namespace bench
