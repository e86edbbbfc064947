#pragma once
// tavin::sch::eng::Builder_parameters: the named settings handed to an
// engine builder: values of any type by text key, each key set once.
//
// Keys in use: "connection_statistics_interval" (a time duration, the
// length of one statistics window) and "output_cache_capacity" (unsigned
// 64-bit, must not be 0).
//
// Thread-safe: insert takes the lock exclusively, get shares it.

#include <any>
#include <map>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>

namespace tavin::sch::eng {

class Builder_parameters {
public:
    // Adds the pair when the key is absent; true when it did.
    template <typename Value>
    bool insert(const std::string& key, Value value) {
        std::unique_lock lock(mutex_);
        return values_.try_emplace(key, std::move(value)).second;
    }

    // The value under the key; empty when the key is absent or its value
    // has another type.
    template <typename Value>
    std::optional<Value> get(const std::string& key) const {
        std::shared_lock lock(mutex_);
        const auto position = values_.find(key);
        if (position == values_.end()) return std::nullopt;
        if (const auto* value = std::any_cast<Value>(&position->second)) return *value;
        return std::nullopt;
    }

private:
    mutable std::shared_mutex mutex_;
    std::map<std::string, std::any> values_;
};

} // namespace tavin::sch::eng
