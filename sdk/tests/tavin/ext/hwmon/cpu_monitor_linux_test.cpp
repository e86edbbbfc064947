#include "tavin/ext/hwmon/cpu_monitor_linux.h"

#include <chrono>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

namespace tavin::ext::hwmon {
namespace {

// Counters: user nice system idle iowait irq softirq steal guest guest_nice.
const char* const before = "cpu  200 0 100 1600 100 0 0 0 0 0\n"
                           "cpu0 100 0 50 800 50 0 0 0 0 0\n"
                           "cpu1 100 0 50 800 50 0 0 0 0 0\n"
                           "intr 123456 0 0\n"
                           "ctxt 98765\n";

std::string thrown_text(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::string& text) {
        return text;
    }
    return "(nothing thrown)";
}

TEST(CpuMonitorLinux, SharesOfBusyTicksBetweenTwoSnapshots) {
    struct Case {
        const char* name;
        const char* after;
        std::vector<Cpu_usage_entry> entries;
        double total;
    };
    const Case cases[] = {
        {"idle only", "cpu  200 0 100 1800 100 0 0 0 0 0\ncpu0 100 0 50 900 50 0 0 0 0 0\n"
                      "cpu1 100 0 50 900 50 0 0 0 0 0\n",
         {{"0", 0.0}, {"1", 0.0}}, 0.0},
        {"busy only", "cpu  300 0 100 1600 100 0 0 0 0 0\ncpu0 200 0 50 800 50 0 0 0 0 0\n"
                      "cpu1 100 0 50 800 50 0 0 0 0 0\n",
         {{"0", 100.0}, {"1", 0.0}}, 100.0},
        {"iowait counts as idle", "cpu  250 0 100 1600 150 0 0 0 0 0\ncpu0 150 0 50 800 100 0 0 0 0 0\n"
                                  "cpu1 100 0 50 800 50 0 0 0 0 0\n",
         {{"0", 50.0}, {"1", 0.0}}, 50.0},
        // nice, system, irq, softirq and steal are busy; guest time is in
        // user already and is not counted again.
        {"every busy counter", "cpu  210 10 110 1640 100 10 10 10 500 500\ncpu0 110 10 60 840 50 10 10 10 500 500\n"
                               "cpu1 100 0 50 800 50 0 0 0 0 0\n",
         {{"0", 60.0}, {"1", 0.0}}, 60.0},
        {"a processor gone", "cpu  300 0 100 1700 100 0 0 0 0 0\ncpu1 200 0 50 900 50 0 0 0 0 0\n",
         {{"1", 50.0}}, 50.0},
        {"a processor new", "cpu  300 0 100 1700 100 0 0 0 0 0\ncpu0 200 0 50 900 50 0 0 0 0 0\n"
                            "cpu1 100 0 50 800 50 0 0 0 0 0\ncpu2 5 0 0 5 0 0 0 0 0 0\n",
         {{"0", 50.0}, {"1", 0.0}}, 50.0},
        {"equal snapshots", before, {{"0", 0.0}, {"1", 0.0}}, 0.0},
        {"counters gone back", "cpu  100 0 50 800 50 0 0 0 0 0\ncpu0 50 0 25 900 25 0 0 0 0 0\n",
         {{"0", 0.0}}, 0.0},
        {"four counters of an old kernel", "cpu  300 0 100 1800\ncpu0 150 0 50 900\ncpu1 150 0 50 900\n",
         {{"0", 50.0}, {"1", 50.0}}, 50.0},
    };
    const CPU_monitor_linux monitor("fixture");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto usage = monitor.usage_between(before, c.after);
        EXPECT_EQ(usage.entries, c.entries);
        EXPECT_DOUBLE_EQ(usage.total, c.total);
    }
}

TEST(CpuMonitorLinux, FailuresAreTextsEndingInALineFeed) {
    const CPU_monitor_linux monitor("fixture");
    EXPECT_EQ(thrown_text([&] { monitor.usage_between(before, "cpu0 1 2 3 4\n"); }),
              "No total processor line in fixture.\n");
    EXPECT_EQ(thrown_text([&] { monitor.usage_between("", before); }), "No total processor line in fixture.\n");
    EXPECT_EQ(thrown_text([&] { monitor.usage_between(before, "cpu  1 2 x 4\n"); }),
              "Malformed processor line in fixture: cpu  1 2 x 4\n");
    EXPECT_EQ(thrown_text([&] { monitor.usage_between(before, "cpu  1 2 3\n"); }),
              "Malformed processor line in fixture: cpu  1 2 3\n");
    EXPECT_EQ(thrown_text([&] { monitor.usage_between(before, "cpu  1 2 -3 4\n"); }),
              "Malformed processor line in fixture: cpu  1 2 -3 4\n");
    EXPECT_EQ(thrown_text([] { CPU_monitor_linux("/nonexistent/stat").sample(0.01); }),
              "Failed to read /nonexistent/stat.\n");
}

TEST(CpuMonitorLinux, SamplesEveryProcessorOfThisMachine) {
    std::ifstream stat("/proc/stat");
    std::string line;
    std::vector<std::string> labels;
    while (std::getline(stat, line))
        if (line.rfind("cpu", 0) == 0 && line[3] != ' ') labels.push_back(line.substr(3, line.find(' ') - 3));

    CPU_monitor_linux monitor;
    const auto start = std::chrono::steady_clock::now();
    const auto usage = monitor.sample(0.0);  // the minimum window
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(elapsed, CPU_monitor_linux::minimum_timestep);
    EXPECT_LT(elapsed, 2.0);
    ASSERT_EQ(usage.entries.size(), labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
        EXPECT_EQ(usage.entries[i].label, labels[i]);
        EXPECT_GE(usage.entries[i].percent, 0.0);
        EXPECT_LE(usage.entries[i].percent, 100.0);
    }
    EXPECT_GE(usage.total, 0.0);
    EXPECT_LE(usage.total, 100.0);
}

TEST(CpuMonitorBase, WaitsTheTimestepAndMeasuresNothing) {
    CPU_monitor_base monitor;
    for (const double timestep : {0.0, -1.0}) {
        const auto start = std::chrono::steady_clock::now();
        const auto usage = monitor.sample(timestep);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
        EXPECT_TRUE(usage.entries.empty());
        EXPECT_EQ(usage.total, 0.0);
    }
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(monitor.sample(0.05).entries.empty());
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
}

} // namespace
} // namespace tavin::ext::hwmon
