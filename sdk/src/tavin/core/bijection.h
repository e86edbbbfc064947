#pragma once
// tavin::Bijection: a two-way map that refuses duplicates on either side.
//
// Enumeration tables (tavin::Enum_info) are built on it, and subsystems use
// it for name tables of their own.

#include <unordered_map>
#include <utility>

#include "tavin/core/exception.h"

namespace tavin {

template <typename First, typename Second>
class Bijection {
public:
    // Adds the pair. Throws First_already_present when the first is present,
    // else Second_already_present when the second is; adds nothing then.
    void insert(const First& first, const Second& second) {
        if (first_to_second_.contains(first)) throw First_already_present();
        if (second_to_first_.contains(second)) throw Second_already_present();
        first_to_second_.emplace(first, second);
        try {
            second_to_first_.emplace(second, first);
        } catch (...) {
            first_to_second_.erase(first);
            throw;
        }
    }

    // Lookups; a missing key throws std::out_of_range.
    const Second& second(const First& first) const { return first_to_second_.at(first); }
    const First& first(const Second& second) const { return second_to_first_.at(second); }

    bool contains_first(const First& first) const { return first_to_second_.contains(first); }
    bool contains_second(const Second& second) const { return second_to_first_.contains(second); }

    std::size_t size() const noexcept { return first_to_second_.size(); }

private:
    std::unordered_map<First, Second> first_to_second_;
    std::unordered_map<Second, First> second_to_first_;
};

} // namespace tavin
