#pragma once
// The context handed to the initialisation of every component of one
// scheduler engine: values of any type by key, under a reader/writer lock.
// The engine stores its connection-information interface under
// connection_information_key(); components must tolerate keys they do not
// know.

#include <any>
#include <map>
#include <optional>
#include <string>

#include <shared_mutex>

namespace tavin::cmp {

class Initialization_context {
public:
    // "connection_information"
    static const std::string& connection_information_key();

    // Stores or replaces the value under the key.
    void set(const std::string& key, std::any value);
    // The value under the key; empty when there is none.
    std::any get(const std::string& key) const;

    // The value under the key when it holds a T; empty otherwise.
    template <typename T>
    std::optional<T> get_as(const std::string& key) const {
        const auto value = get(key);
        if (const T* typed = std::any_cast<T>(&value)) return *typed;
        return std::nullopt;
    }

private:
    mutable std::shared_mutex mutex_;
    std::map<std::string, std::any> values_;
};

} // namespace tavin::cmp
