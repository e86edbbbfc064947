#pragma once
// tavin::ext::hwmon::CPU_monitor_base: reads the current load of the
// machine's processors. The base is the portable default: it measures
// nothing. A platform's monitor overrides sample.
//
// Failures of a monitor are thrown as a std::string that ends in a line
// feed, so that a caller can log the text as it is. A monitor has no state
// between samples; make one per measurement. Two monitors may sample at the
// same time on different threads.

#include "tavin/ext/hwmon/cpu_usage.h"

namespace tavin::ext::hwmon {

class CPU_monitor_base {
public:
    virtual ~CPU_monitor_base();

    // One sample, averaged over about `timestep` seconds where the monitor
    // measures over a window. The base waits the timestep (nothing when it
    // is 0 or below) and returns no entries and a total of 0.
    virtual Cpu_usage sample(double timestep);
};

} // namespace tavin::ext::hwmon
