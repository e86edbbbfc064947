#pragma once
// The "busy machine" mode of our benchmarks: "--busy-machine" starts as
// many busy-looping threads as there are cores for the whole run, beside
// both our code and the baseline, at the default nice value (0) as
// ordinary work runs. It shows what the window, the video decoders and
// the services competing for the cores leave of a hot path. The load
// average at the start is printed on the error stream, so figures of runs
// on a machine shared with other work can be told apart.

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace tavin::bench {

class Busy_machine {
public:
    explicit Busy_machine(unsigned threads = std::thread::hardware_concurrency()) {
        threads_.reserve(threads);
        for (unsigned i = 0; i < threads; ++i)
            threads_.emplace_back([this] {
                std::uint64_t spins = 0;
                while (!stop_.load(std::memory_order_relaxed)) ++spins;
                sink_.fetch_add(spins, std::memory_order_relaxed);
            });
    }
    ~Busy_machine() {
        stop_.store(true, std::memory_order_relaxed);
        for (auto& thread : threads_) thread.join();
    }
    Busy_machine(const Busy_machine&) = delete;
    Busy_machine& operator=(const Busy_machine&) = delete;

    std::size_t threads() const noexcept { return threads_.size(); }

private:
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> sink_{0};  // keeps the loops from being optimised away
    std::vector<std::thread> threads_;
};

// The 1, 5 and 15 minute load averages, as /proc/loadavg gives them.
inline std::string load_average() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// Removes "--busy-machine" from the arguments; whether it was given.
inline bool take_busy_machine_flag(int& argc, char** argv) {
    bool found = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--busy-machine") == 0)
            found = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return found;
}

inline void print_mode(bool busy, std::size_t threads) {
    if (busy)
        std::fprintf(stderr, "mode busy machine: %zu busy threads beside the run; load average before: %s\n", threads,
                     load_average().c_str());
    else
        std::fprintf(stderr, "mode quiet; load average before: %s\n", load_average().c_str());
}

} // namespace tavin::bench
