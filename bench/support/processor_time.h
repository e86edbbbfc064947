#pragma once
// Processor time for the benchmarks' "processor ms a frame" figures: what a
// run costs whatever else the machine runs, which load disturbs less than
// wall time.

#include <sys/resource.h>

namespace tavin::bench {

// Seconds of user and system time used so far by this process (every
// thread, RUSAGE_SELF) or by its waited-for children (RUSAGE_CHILDREN).
inline double processor_seconds(int who = RUSAGE_SELF) {
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace tavin::bench
