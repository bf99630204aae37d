#pragma once

#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

// The timing helpers the benchmarks share.
namespace BenchTiming {

// Nanoseconds per call of `f` over `repeat` calls. `f` returns a count that must add up
// to more than nothing, so that the work cannot be left out.
inline double nanosecondsPerCall(const std::function<qsizetype()>& f, int repeat) {
    QElapsedTimer timer;
    timer.start();
    qsizetype sink = 0;
    for (int i = 0; i < repeat; ++i)
        sink += f();
    if (sink <= 0) {
        std::fprintf(stderr, "nothing was built\n");
        std::exit(1);
    }
    return double(timer.nsecsElapsed()) / repeat;
}

inline double median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace BenchTiming
