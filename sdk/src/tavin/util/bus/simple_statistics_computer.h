#pragma once
// tavin::util::bus::Simple_statistics_computer: the statistics policy of a
// bus that counts every keyed delivery per path in time windows of a set
// length. Windows are driven by ticks (on_tick, connected to the process
// period timer by the owner): the first tick opens a window; the first tick
// more than one interval after a window's start closes it, keeps it as the
// last window and opens the next. Only the last closed window is reported.
//
// Thread-safe: deliveries are counted from any sending thread and ticks
// arrive on the timer's thread. Each path has counters of its own, made the
// first time the path is looked up and kept for the computer's life; a
// sender that looked its paths up once (`path_counter`, when the graph is
// built) counts with two atomic additions and no lock. Closing a window
// takes the counts of every path. A message counted while its window
// closes may leave its bytes in the closing window and its count in the
// next; no count and no byte is lost or counted twice.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <unordered_map>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <boost/container_hash/hash.hpp>

#include "tavin/util/bus/path_based_statistics.h"

namespace tavin::util::bus {

template <typename Statistics>
class Simple_statistics_computer {
public:
    using Statistics_type = Statistics;
    using Path_element = typename Statistics::Path_element_type;
    using Path_statistics = typename Statistics::Path_statistics_type;
    using Size_computer = typename Path_statistics::Size_computer_type;

    // True for computers that count deliveries (the owner reports them).
    static constexpr bool computes_statistics = true;

    Simple_statistics_computer() = default;
    Simple_statistics_computer(const Simple_statistics_computer&) = delete;
    Simple_statistics_computer& operator=(const Simple_statistics_computer&) = delete;

    // The window length; 5 s until set. The owner passes a strictly
    // positive duration.
    void set_interval(const boost::posix_time::time_duration& interval) {
        std::lock_guard lock(mutex_);
        interval_ = interval;
    }
    boost::posix_time::time_duration interval() const {
        std::lock_guard lock(mutex_);
        return interval_;
    }

    // The counters of one path in the open window.
    class Path_counter {
    public:
        Path_counter(Path_element sender, Path_element receiver) : sender_(sender), receiver_(receiver) {}
        Path_counter(const Path_counter&) = delete;
        Path_counter& operator=(const Path_counter&) = delete;

    private:
        friend class Simple_statistics_computer;

        const Path_element sender_;
        const Path_element receiver_;
        std::atomic<std::uint64_t> messages_{0};
        std::atomic<std::uint64_t> bytes_{0};
    };

    // The window clock: opens the first window, and closes the open window
    // once more than one interval has passed since it opened.
    void on_tick(const boost::posix_time::ptime& now) {
        std::lock_guard lock(mutex_);
        if (!current_start_) {
            current_start_ = now;
            counting_.store(true, std::memory_order_release);
            return;
        }
        if (now - *current_start_ <= interval_) return;
        auto window = make_path_statistics<Statistics>(*current_start_);
        window->end = now;
        {
            std::shared_lock paths(paths_mutex_);
            for (Path_counter& path : counters_) {
                // Every message counted here has its bytes added before.
                const std::uint64_t messages = path.messages_.exchange(0, std::memory_order_acquire);
                if (messages == 0) continue;
                const std::uint64_t bytes = path.bytes_.exchange(0, std::memory_order_relaxed);
                window->paths[{path.sender_, path.receiver_}].add(messages, bytes);
            }
        }
        last_ = std::move(window);
        current_start_ = now;
    }

    // Counts one delivery of the message on the path (sender, receiver) in
    // the open window; nothing before the first tick.
    template <typename Message>
    void count(Path_element sender, Path_element receiver, const Message& message) {
        count_measured(sender, receiver, measure(message));
    }

    // The size of a message, once for all the receivers of one send.
    template <typename Message>
    std::uint64_t measure(const Message& message) const {
        return Size_computer{}(message);
    }

    // Counts one delivery of a message of the measured size.
    void count_measured(Path_element sender, Path_element receiver, std::uint64_t size) {
        if (!counting_.load(std::memory_order_acquire)) return;
        count_measured(path_counter(sender, receiver), size);
    }

    // The same for a path looked up before; no lock.
    void count_measured(Path_counter* path, std::uint64_t size) noexcept {
        if (!counting_.load(std::memory_order_acquire)) return;
        path->bytes_.fetch_add(size, std::memory_order_relaxed);
        path->messages_.fetch_add(1, std::memory_order_release);
    }

    // The counters of the path (sender, receiver), made on the first call;
    // valid for the computer's life.
    Path_counter* path_counter(Path_element sender, Path_element receiver) {
        const Path key{sender, receiver};
        {
            std::shared_lock lock(paths_mutex_);
            const auto found = path_index_.find(key);
            if (found != path_index_.end()) return found->second;
        }
        std::unique_lock lock(paths_mutex_);
        auto [position, inserted] = path_index_.try_emplace(key, nullptr);
        if (inserted) position->second = &counters_.emplace_back(sender, receiver);
        return position->second;
    }

    // The most recently closed window, or empty before the first one closed.
    std::shared_ptr<const Statistics> last_statistics() const {
        std::lock_guard lock(mutex_);
        return last_;
    }

private:
    using Path = std::pair<Path_element, Path_element>;

    // Guards the interval and the windows.
    mutable std::mutex mutex_;
    boost::posix_time::time_duration interval_ = boost::posix_time::microseconds(5'000'000);
    std::shared_ptr<const Statistics> last_;
    std::optional<boost::posix_time::ptime> current_start_;
    std::atomic<bool> counting_{false};
    // Guards the path table; the counters themselves are atomic.
    mutable std::shared_mutex paths_mutex_;
    std::deque<Path_counter> counters_;  // never moves an element
    std::unordered_map<Path, Path_counter*, boost::hash<Path>> path_index_;
};

} // namespace tavin::util::bus
