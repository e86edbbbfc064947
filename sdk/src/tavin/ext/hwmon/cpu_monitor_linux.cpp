/*
 * Measures processor load by reading the kernel's tick counters twice and comparing them. A sample
 * takes one text, sleeps, takes another and gives both to usage_between, which parses each into a
 * snapshot and turns the tick differences into percentages. Nothing is kept between samples except
 * the path, and usage_between works on the given texts alone, without touching the file.
 */
#include "tavin/ext/hwmon/cpu_monitor_linux.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

namespace tavin::ext::hwmon {

namespace {

struct Ticks {
    std::uint64_t busy = 0;
    std::uint64_t idle = 0;
};

struct Cpu_line {
    std::string label;
    Ticks ticks;
};

struct Snapshot {
    std::optional<Ticks> total;
    std::vector<Cpu_line> cpus;
};

// The counters after the name: user nice system idle iowait irq softirq
// steal guest guest_nice. Older kernels give fewer; absent ones count 0.
Ticks parse_ticks(std::istringstream& fields, const std::string& line, const std::string& source) {
    std::uint64_t counters[8] = {};
    int count = 0;
    std::string word;
    // Stops after eight counters, so the guest columns are never read; user time already includes
    // them.
    while (count < 8 && fields >> word) {
        std::size_t used = 0;
        try {
            counters[count] = std::stoull(word, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        // stoull accepts a leading minus and stops quietly at trailing characters, so both are
        // refused here. Text that is no number, or one too large, arrives with used at 0 and fails
        // as well.
        if (used != word.size() || word.front() == '-')
            throw std::string("Malformed processor line in " + source + ": " + line + "\n");
        ++count;
    }
    // The first four counters are required. "cpu 10 0 5 80" passes and gives 15 busy and 80 idle
    // ticks.
    if (count < 4) throw std::string("Malformed processor line in " + source + ": " + line + "\n");
    const auto [user, nice, system, idle, iowait, irq, softirq, steal] = counters;
    return {user + nice + system + irq + softirq + steal, idle + iowait};
}

Snapshot parse(const std::string& text, const std::string& source) {
    Snapshot snapshot;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.compare(0, 3, "cpu") != 0) continue;
        std::istringstream fields(line);
        std::string name;
        fields >> name;
        if (name == "cpu") {
            snapshot.total = parse_ticks(fields, line, source);
        } else if (name.find_first_not_of("0123456789", 3) == std::string::npos) {
            snapshot.cpus.push_back({name.substr(3), parse_ticks(fields, line, source)});
        }
    }
    return snapshot;
}

// A counter that went backwards (a processor taken off line and back)
// counts as no ticks.
std::uint64_t delta(std::uint64_t before, std::uint64_t after) { return after > before ? after - before : 0; }

// Busy ticks going from 100 to 130 and idle ticks from 300 to 370 give 30 of 100, so 30 percent.
// Without any ticks the result is 0 instead of a division by zero.
double percent(const Ticks& before, const Ticks& after) {
    const double busy = static_cast<double>(delta(before.busy, after.busy));
    const double idle = static_cast<double>(delta(before.idle, after.idle));
    const double all = busy + idle;
    return all > 0.0 ? 100.0 * busy / all : 0.0;
}

} // namespace

CPU_monitor_linux::CPU_monitor_linux(std::filesystem::path stat_file) : stat_file_(std::move(stat_file)) {}

Cpu_usage CPU_monitor_linux::sample(double timestep) {
    // NaN fails the comparison too and gets the minimum window.
    const double window = timestep > 0.0 ? timestep : minimum_timestep;
    const std::string before = read_stat_file();
    // An infinite window cannot be slept, so the second read then follows at once.
    if (std::isfinite(window)) std::this_thread::sleep_for(std::chrono::duration<double>(window));
    return usage_between(before, read_stat_file());
}

Cpu_usage CPU_monitor_linux::usage_between(const std::string& before, const std::string& after) const {
    const std::string source = stat_file_.string();
    const Snapshot first = parse(before, source);
    const Snapshot second = parse(after, source);
    if (!first.total || !second.total) throw std::string("No total processor line in " + source + ".\n");
    Cpu_usage usage;
    usage.total = percent(*first.total, *second.total);
    // Entries follow the order of the second read.
    for (const auto& cpu : second.cpus) {
        for (const auto& earlier : first.cpus) {
            if (earlier.label != cpu.label) continue;
            usage.entries.push_back({cpu.label, percent(earlier.ticks, cpu.ticks)});
            break;
        }
    }
    return usage;
}

std::string CPU_monitor_linux::read_stat_file() const {
    // Files under /proc report no size: read to the end.
    std::ifstream in(stat_file_);
    if (!in.is_open()) throw std::string("Failed to read " + stat_file_.string() + ".\n");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace tavin::ext::hwmon
