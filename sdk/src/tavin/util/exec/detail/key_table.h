#pragma once
// tavin::util::exec::detail::Key_table: the per-key records of a task
// queue. Do not include directly; use "tavin/util/exec/executor.h".
//
// Keys are node ids, handed out from 0 upwards: small integer keys live in
// chunks of records found without a lock, anything else (the "no sender"
// id, other key types) in a hash map. A record never moves: a reference
// stays valid as long as the table.
//
// Records are made under the owner's lock (operator[]); `find` may run
// without it and sees a small key's record once its chunk is published.

#include <array>
#include <atomic>
#include <cstddef>
#include <optional>
#include <type_traits>
#include <unordered_map>

namespace tavin::util::exec::detail {

template <typename Key, typename Value>
class Key_table {
public:
    Key_table() = default;
    Key_table(const Key_table&) = delete;
    Key_table& operator=(const Key_table&) = delete;
    ~Key_table() {
        for (auto& chunk : chunks_) delete[] chunk.load(std::memory_order_relaxed);
    }

    // The record of `key`, value-initialised on first use. Under the
    // owner's lock.
    Value& operator[](const Key& key) {
        if (const auto index = small_index(key)) {
            auto& slot = chunks_[*index / chunk_size];
            Value* chunk = slot.load(std::memory_order_relaxed);
            if (!chunk) {
                chunk = new Value[chunk_size]();
                slot.store(chunk, std::memory_order_release);
            }
            return chunk[*index % chunk_size];
        }
        return sparse_[key];
    }

    // Calls `visit` with every record made. Under the owner's lock.
    template <typename Visit>
    void for_each(Visit&& visit) const {
        for (const auto& slot : chunks_)
            if (const Value* chunk = slot.load(std::memory_order_relaxed))
                for (std::size_t i = 0; i < chunk_size; ++i) visit(chunk[i]);
        for (const auto& [key, value] : sparse_) visit(value);
    }

    // The record of a small key already made, or null. Any thread.
    Value* find(const Key& key) const noexcept {
        const auto index = small_index(key);
        if (!index) return nullptr;
        Value* chunk = chunks_[*index / chunk_size].load(std::memory_order_acquire);
        return chunk ? &chunk[*index % chunk_size] : nullptr;
    }

private:
    static constexpr std::size_t chunk_size = 64;
    static constexpr std::size_t chunk_count = 64;  // keys below 4096

    // The index of a small key, or nothing.
    static std::optional<std::size_t> small_index(const Key& key) noexcept {
        if constexpr (std::is_integral_v<Key>) {
            if constexpr (std::is_signed_v<Key>)
                if (key < 0) return std::nullopt;
            if (static_cast<std::size_t>(key) < chunk_size * chunk_count) return static_cast<std::size_t>(key);
        }
        return std::nullopt;
    }

    std::array<std::atomic<Value*>, chunk_count> chunks_{};
    std::unordered_map<Key, Value> sparse_;
};

} // namespace tavin::util::exec::detail
