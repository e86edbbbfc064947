#pragma once
// tavin::util::bus::Key_node_id_provider: node ids from one counter, with a
// two-way table between keys and ids. Receiver nodes take plain ids from the
// counter (`next_id`); a key asked for (`id_of`) gets the id recorded for it
// or the next value of the same counter, so ids of keys and of receiver
// nodes never collide. A node that names itself records its key against the
// id it already has (`record`).
//
// Thread-safe.

#include <atomic>
#include <cstdint>
#include <mutex>

#include "tavin/core/bijection.h"

namespace tavin::util::bus {

template <typename Key>
class Key_node_id_provider {
public:
    std::uint32_t next_id() noexcept { return counter_.fetch_add(1, std::memory_order_relaxed); }

    // The id recorded for the key, or a new one that is recorded for it.
    std::uint32_t id_of(const Key& key) {
        std::lock_guard lock(mutex_);
        if (table_.contains_first(key)) return table_.second(key);
        const std::uint32_t id = next_id();
        table_.insert(key, id);
        return id;
    }

    // Records the key against an id. A key or an id already recorded throws
    // First_already_present or Second_already_present.
    void record(const Key& key, std::uint32_t id) {
        std::lock_guard lock(mutex_);
        table_.insert(key, id);
    }

    // The key recorded for the id; std::out_of_range when there is none.
    Key key_of(std::uint32_t id) const {
        std::lock_guard lock(mutex_);
        return table_.first(id);
    }

    bool has_key(const Key& key) const {
        std::lock_guard lock(mutex_);
        return table_.contains_first(key);
    }

private:
    std::atomic<std::uint32_t> counter_{0};
    mutable std::mutex mutex_;
    Bijection<Key, std::uint32_t> table_;
};

} // namespace tavin::util::bus
