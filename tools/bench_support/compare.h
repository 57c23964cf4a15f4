// How the benchmarks compare two (or more) sides fairly and say what they found: the sides run
// in turn over several rounds, each round starting with a different side, so that neither one
// always runs first (right after a fill, or on a cache the other warmed); each figure is shown
// as its minimum, median and maximum over the rounds, beside its target, with "missed" when the
// median misses it.
#pragma once

#include <time.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace bench {

struct Spread {
    double min = 0, median = 0, max = 0;
};

// The spread of `values` (at least one); the median of an even count is the mean of the middle two.
inline Spread spread(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double mid = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {values.front(), mid, values.back()};
}

// Runs each of `sides` once a round for `rounds` rounds, round r starting with side r (modulo
// their count) and going on in order. Each side returns the seconds it measured; the result
// holds each side's seconds in round order.
inline std::vector<std::vector<double>> alternate(int rounds, const std::vector<std::function<double()>>& sides) {
    std::vector<std::vector<double>> times(sides.size());
    for (int r = 0; r < rounds; ++r)
        for (std::size_t k = 0; k < sides.size(); ++k) {
            const std::size_t s = (static_cast<std::size_t>(r) + k) % sides.size();
            times[s].push_back(sides[s]());
        }
    return times;
}

// Round by round, `over`[i] / `under`[i]: each ratio compares two runs made side by side.
inline std::vector<double> ratios(const std::vector<double>& over, const std::vector<double>& under) {
    std::vector<double> r;
    for (std::size_t i = 0; i < over.size() && i < under.size(); ++i) r.push_back(over[i] / under[i]);
    return r;
}

// Seconds of processor time used by every thread of this process so far: what a run costs on
// one processor, whatever threads it spread over.
inline double processorSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// "label   min 1.234  median 1.345  max 1.456 ms", the seconds shown scaled by `scale`
// (1000 for milliseconds) with `unit`.
inline void printTimes(const std::string& label, const std::vector<double>& seconds, double scale = 1000,
                       const char* unit = "ms", int decimals = 2) {
    const Spread s = spread(seconds);
    std::printf("  %-40s min %.*f  median %.*f  max %.*f %s\n", label.c_str(), decimals, s.min * scale, decimals,
                s.median * scale, decimals, s.max * scale, unit);
}

enum class Goal { AtMost, AtLeast };

// "label   min 1.10  median 1.16  max 1.30  (target at most 1.2)", followed by "missed" when
// the median is on the wrong side of `target`; returns whether the median meets it.
inline bool printFigure(const std::string& label, const std::vector<double>& values, double target, int decimals = 2,
                        Goal goal = Goal::AtMost) {
    const Spread s = spread(values);
    const bool met = goal == Goal::AtMost ? s.median <= target : s.median >= target;
    std::printf("  %-40s min %.*f  median %.*f  max %.*f  (target %s %g)%s\n", label.c_str(), decimals, s.min, decimals,
                s.median, decimals, s.max, goal == Goal::AtMost ? "at most" : "at least", target, met ? "" : "  missed");
    return met;
}

// "label   min 1.10  median 1.16  max 1.30  (no target)": a figure shown for what it tells,
// with nothing set for it to reach.
inline void printUntargeted(const std::string& label, const std::vector<double>& values, int decimals = 2) {
    const Spread s = spread(values);
    std::printf("  %-40s min %.*f  median %.*f  max %.*f  (no target)\n", label.c_str(), decimals, s.min, decimals,
                s.median, decimals, s.max);
}

}  // namespace bench
