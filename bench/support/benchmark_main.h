#pragma once
// The main function of a Google Benchmark program of ours. Before anything
// runs it installs a log sink writing Warning and up to standard error:
// without one the logging library prints every record on standard output,
// which is the benchmark's data ("--benchmark_format=json").
//
// "--busy-machine" runs every benchmark beside as many busy threads as
// there are cores (support/busy_machine.h). TAVIN_BENCHMARK_MAIN_WITH_RATIOS
// also prints, after the console table, one line per pair of (ours,
// baseline) benchmark names measured in the run:
//
//   ratio <ours> <our items/s> <baseline> <baseline items/s> <ours/baseline>
//
// With "--benchmark_repetitions=N" the figures are the medians of the N
// runs ("--benchmark_enable_random_interleaving=true" mixes ours and the
// baseline's runs, so a noisy machine weighs on both alike).

#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "support/busy_machine.h"
#include "tavin/log/logger.h"
#include "tavin/log/severity.h"

namespace tavin::bench {

using Ratio_pairs = std::vector<std::pair<std::string, std::string>>;

// The console table, keeping each run's items per second for the ratios.
class Ratio_reporter : public benchmark::ConsoleReporter {
public:
    explicit Ratio_reporter(Ratio_pairs pairs) : pairs_(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            const auto rate = run.counters.find("items_per_second");
            if (rate == run.counters.end()) continue;
            // With repetitions, the median of each benchmark's runs.
            if (run.run_type == Run::RT_Iteration && !medians_.count(run.run_name.str()))
                rates_[run.run_name.str()] = rate->second.value;
            else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                rates_[run.run_name.str()] = medians_[run.run_name.str()] = rate->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void print_ratios() const {
        for (const auto& [ours, baseline] : pairs_) {
            const auto a = rates_.find(ours);
            const auto b = rates_.find(baseline);
            if (a == rates_.end() || b == rates_.end() || b->second <= 0) continue;
            std::printf("ratio %s %.0f %s %.0f %.2f\n", ours.c_str(), a->second, baseline.c_str(), b->second,
                        a->second / b->second);
        }
        std::fflush(stdout);
    }

private:
    Ratio_pairs pairs_;
    std::map<std::string, double> rates_;
    std::map<std::string, double> medians_;
};

inline int run_benchmarks(int argc, char** argv, const Ratio_pairs& pairs) {
    const auto sink = tavin::log::add_stdout_sink(std::cerr, tavin::log::Severity::Warning);
    const bool busy = take_busy_machine_flag(argc, argv);
    bool console = true;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_format=", 19) == 0 && std::strcmp(argv[i], "--benchmark_format=console") != 0)
            console = false;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::optional<Busy_machine> machine;
    if (busy) machine.emplace();
    print_mode(busy, machine ? machine->threads() : 0);
    if (console && !pairs.empty()) {
        Ratio_reporter reporter(pairs);
        benchmark::RunSpecifiedBenchmarks(&reporter);
        reporter.print_ratios();
    } else {
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    return 0;
}

} // namespace tavin::bench

#define TAVIN_BENCHMARK_MAIN()                                                                    \
    int main(int argc, char** argv) { return tavin::bench::run_benchmarks(argc, argv, {}); }   \
    static_assert(true, "")

#define TAVIN_BENCHMARK_MAIN_WITH_RATIOS(...)                                                                \
    int main(int argc, char** argv) { return tavin::bench::run_benchmarks(argc, argv, __VA_ARGS__); }     \
    static_assert(true, "")
