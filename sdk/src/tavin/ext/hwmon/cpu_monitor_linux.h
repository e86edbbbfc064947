#pragma once
// tavin::ext::hwmon::CPU_monitor_linux: the processor load from the
// kernel's tick counters in /proc/stat, read twice, one timestep apart.
//
// Per "cpu" line, busy ticks are user + nice + system + irq + softirq +
// steal and idle ticks are idle + iowait (guest time is already counted in
// user). The load is the share of busy ticks among all ticks between the
// two reads, in percent; no ticks at all give 0. Each "cpuN" line gives an
// entry labelled "N", matched by label between the reads (a processor
// present in only one read has no entry); the "cpu" line gives the total.
//
// Failures (the file cannot be read, a line is malformed, there is no
// "cpu" line) are thrown as a std::string ending in a line feed.

#include <filesystem>
#include <string>

#include "tavin/ext/hwmon/cpu_monitor_base.h"

namespace tavin::ext::hwmon {

class CPU_monitor_linux : public CPU_monitor_base {
public:
    // Shortest window between the two reads, taken for a timestep of 0 or
    // below.
    static constexpr double minimum_timestep = 0.1;

    explicit CPU_monitor_linux(std::filesystem::path stat_file = "/proc/stat");

    // Reads, waits the timestep (at least minimum_timestep), reads again.
    Cpu_usage sample(double timestep) override;

    // The load between two contents of the stat file.
    Cpu_usage usage_between(const std::string& before, const std::string& after) const;

private:
    std::string read_stat_file() const;

    std::filesystem::path stat_file_;
};

} // namespace tavin::ext::hwmon
