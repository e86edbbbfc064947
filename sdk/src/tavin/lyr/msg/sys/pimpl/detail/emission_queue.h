#pragma once
// Do not include directly: used by the client nodes of a layer.
//
// Lets a node decide what to emit under its own mutex and emit it after
// releasing that mutex, still in the order decided: items are queued
// under the mutex; `flush`, called with the mutex held, emits every queued
// item with the mutex released. A thread that finds another one flushing
// leaves its items to that thread, which emits them before it returns.
//
// Not thread-safe by itself: every call is made under the owner's mutex.

#include <mutex>
#include <utility>
#include <vector>

namespace tavin::lyr::msg::sys::pimpl::detail {

template <typename Item>
class Emission_queue {
public:
    void push(Item item) { pending_.push_back(std::move(item)); }

    // `lock` holds the owner's mutex on entry and on return. An exception
    // of `emit` reaches the caller; the rest of that batch is dropped.
    template <typename Emit>
    void flush(std::unique_lock<std::mutex>& lock, Emit&& emit) {
        if (flushing_) return;
        flushing_ = true;
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{flushing_};
        while (!pending_.empty()) {
            std::vector<Item> batch;
            batch.swap(pending_);
            lock.unlock();
            struct Relock {
                std::unique_lock<std::mutex>& lock;
                ~Relock() { lock.lock(); }
            } relock{lock};
            for (auto& item : batch) emit(item);
        }
    }

private:
    std::vector<Item> pending_;
    bool flushing_ = false;
};

} // namespace tavin::lyr::msg::sys::pimpl::detail
