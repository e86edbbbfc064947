#pragma once
// tavin::util::exec::detail::Task_queue: the queue of an executor. Do not
// include directly; use "tavin/util/exec/executor.h".
//
// Each task carries two keys and a kind; the policy uses the per-key counts
// of queued and running tasks to refuse pushes and to choose which task a
// worker may take. The queue is a non-blocking runnable: run opens it, stop
// closes it for good (pushes are refused, waiting workers get nothing).
//
// Thread-safe. One mutex guards the running flag, the task list and both
// counter maps; tasks run outside it.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "tavin/run/runnable.h"

namespace tavin::util::exec::detail {

template <typename First_key, typename Second_key, typename Policy>
class Task_queue final : public run::Runnable {
public:
    struct Task {
        std::function<void()> function;
        First_key first_key;
        Second_key second_key;
        std::int32_t kind;
    };

    struct Counters {
        std::uint32_t queued = 0;
        std::uint32_t running = 0;
    };

    int type() const override { return run::Runnable::non_blocking; }

    void run() override {
        std::lock_guard lock(mutex_);
        running_ = true;
    }

    void stop() override {
        {
            std::lock_guard lock(mutex_);
            running_ = false;
        }
        condition_.notify_all();
    }

    bool is_running() const {
        std::lock_guard lock(mutex_);
        return running_;
    }

    // True when the task was queued; false when the queue is not running or
    // the policy refused it (the function is then destroyed unrun).
    bool push(std::function<void()> function, First_key first_key, Second_key second_key, std::int32_t kind) {
        {
            std::lock_guard lock(mutex_);
            if (!running_) return false;
            const auto it = by_first_key_.find(first_key);
            if (it != by_first_key_.end() && !Policy::accepts(it->second.queued)) return false;
            tasks_.push_back(Task{std::move(function), first_key, second_key, kind});
            count_queued(by_first_key_, first_key);
            count_queued(by_second_key_, second_key);
        }
        condition_.notify_one();
        return true;
    }

    // Blocks until a task may be taken (then counts it as running) or the
    // queue stops (then gives nothing).
    std::optional<Task> pop() {
        std::unique_lock lock(mutex_);
        auto task = tasks_.end();
        while (running_) {
            task = find_takeable();
            if (task != tasks_.end()) break;
            condition_.wait(lock);
        }
        if (!running_) return std::nullopt;
        Task taken = std::move(*task);
        tasks_.erase(task);
        auto& first = by_first_key_.at(taken.first_key);
        --first.queued;
        ++first.running;
        auto& second = by_second_key_.at(taken.second_key);
        --second.queued;
        ++second.running;
        return taken;
    }

    // Ends the running count of a popped task and wakes a worker (a task of
    // the same second key may now be taken).
    void complete(const Task& task) {
        {
            std::lock_guard lock(mutex_);
            --by_first_key_.at(task.first_key).running;
            --by_second_key_.at(task.second_key).running;
        }
        condition_.notify_one();
    }

    // Tasks waiting (not running) in the queue.
    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return tasks_.size();
    }

private:
    template <typename Key>
    static void count_queued(std::map<Key, Counters>& counters, const Key& key) {
        ++counters[key].queued;
    }

    typename std::list<Task>::iterator find_takeable() {
        for (auto it = tasks_.begin(); it != tasks_.end(); ++it) {
            const auto second = by_second_key_.find(it->second_key);
            const std::uint32_t running = second == by_second_key_.end() ? 0 : second->second.running;
            if (Policy::may_take(it->kind, running)) return it;
        }
        return tasks_.end();
    }

    mutable std::mutex mutex_;  // guards everything below
    bool running_ = false;
    std::condition_variable condition_;
    std::list<Task> tasks_;  // in push order
    std::map<First_key, Counters> by_first_key_;
    std::map<Second_key, Counters> by_second_key_;
};

} // namespace tavin::util::exec::detail
