#pragma once
// tavin::util::exec::detail::Key_table: the per-key records of a task
// queue. Do not include directly; use "tavin/util/exec/executor.h".
//
// Keys are node ids, handed out from 0 upwards: small integer keys index a
// vector, anything else (the "no sender" id, other key types) goes to a
// hash map. A reference stays valid until the next insertion.

#include <cstddef>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace tavin::util::exec::detail {

template <typename Key, typename Value>
class Key_table {
public:
    // The record of `key`, value-initialised on first use.
    Value& operator[](const Key& key) {
        if constexpr (std::is_integral_v<Key>) {
            bool small = true;
            if constexpr (std::is_signed_v<Key>) small = key >= 0;
            if (small && static_cast<std::size_t>(key) < dense_limit) {
                const auto index = static_cast<std::size_t>(key);
                if (index >= dense_.size()) dense_.resize(index + 1);
                return dense_[index];
            }
        }
        return sparse_[key];
    }

private:
    static constexpr std::size_t dense_limit = 4096;

    std::vector<Value> dense_;
    std::unordered_map<Key, Value> sparse_;
};

} // namespace tavin::util::exec::detail
