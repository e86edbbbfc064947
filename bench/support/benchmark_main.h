#pragma once
// The main function of a Google Benchmark program of ours. Before anything
// runs it installs a log sink writing Warning and up to standard error:
// without one the logging library prints every record on standard output,
// which is the benchmark's data ("--benchmark_format=json").

#include <iostream>

#include <benchmark/benchmark.h>

#include "tavin/log/logger.h"
#include "tavin/log/severity.h"

#define TAVIN_BENCHMARK_MAIN()                                                                         \
    int main(int argc, char** argv) {                                                                  \
        const auto sink = tavin::log::add_stdout_sink(std::cerr, tavin::log::Severity::Warning);       \
        benchmark::Initialize(&argc, argv);                                                            \
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;                              \
        benchmark::RunSpecifiedBenchmarks();                                                           \
        benchmark::Shutdown();                                                                         \
        return 0;                                                                                      \
    }                                                                                                  \
    static_assert(true, "")
