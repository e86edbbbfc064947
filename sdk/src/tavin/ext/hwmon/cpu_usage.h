#pragma once
// tavin::ext::hwmon::Cpu_usage: one sample of the processor load, in
// percent: an entry per processor, in the order the monitor found them,
// and the load of all processors together.

#include <string>
#include <vector>

namespace tavin::ext::hwmon {

struct Cpu_usage_entry {
    std::string label;
    double percent = 0.0;

    friend bool operator==(const Cpu_usage_entry&, const Cpu_usage_entry&) = default;
};

struct Cpu_usage {
    std::vector<Cpu_usage_entry> entries;
    double total = 0.0;
};

} // namespace tavin::ext::hwmon
