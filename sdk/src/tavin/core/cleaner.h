#pragma once
// tavin::Cleaner: the first process singleton created and the last released.
// Its destruction runs the registered clean-up functions in ascending key
// order, so it brackets the lives of all other singletons. A function that
// throws is skipped; the others still run.

#include <functional>
#include <memory>
#include <string>

namespace tavin {

class Cleaner {
public:
    Cleaner() = default;
    ~Cleaner();
    Cleaner(const Cleaner&) = delete;
    Cleaner& operator=(const Cleaner&) = delete;

    // The living cleaner, or a new one. Thread-safe.
    static std::shared_ptr<Cleaner> instance();
    // The living cleaner, or an empty pointer; never creates one. Thread-safe.
    static std::shared_ptr<Cleaner> peek();

    // Registers a function to run when a cleaner is destroyed; a second
    // function under the same key replaces the first. A function registered
    // while the clean-up runs is kept for the next cleaner. Thread-safe.
    static void add_cleanup_function(const std::string& key, std::function<void()> function);
};

} // namespace tavin
