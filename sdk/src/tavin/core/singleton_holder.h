#pragma once
// tavin::Singleton_holder: keeps the process singletons alive for the whole
// run. The entry point builds it before anything else, from the list of
// singletons the application names (gui::app::process_singletons), and
// destroys it last. It acquires them in list order, releases them in
// reverse order, and then reports on standard output every singleton that
// somebody else still holds:
//
//   Error: tavin::util::Period_timer_singleton use count is not zero but 2.
//
// The count includes the report's own temporary reference, so one extra
// owner shows as 2. A reported singleton is left alive.
//
// Build and destroy on one thread (the main thread).

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tavin {

// One singleton of the holder: its name in the report and its accessor.
struct Singleton_entry {
    std::string name;
    // Returns the living object or a new one; never empty.
    std::function<std::shared_ptr<void>()> instance;
    // Returns the living object or an empty pointer; never creates.
    std::function<std::shared_ptr<void>()> peek;
};

// Makes the entry of an accessor class with static instance() and peek().
template <typename Accessor>
Singleton_entry make_singleton_entry(std::string name) {
    return Singleton_entry{std::move(name),
                           [] { return std::shared_ptr<void>(Accessor::instance()); },
                           [] { return std::shared_ptr<void>(Accessor::peek()); }};
}

class Singleton_holder {
public:
    // Acquires every entry with `instance`, strictly in order. When one
    // fails, those acquired so far are released in reverse order, the
    // report runs, and the exception propagates.
    explicit Singleton_holder(std::vector<Singleton_entry> entries);
    // Releases in reverse order, then reports.
    ~Singleton_holder();

    Singleton_holder(const Singleton_holder&) = delete;
    Singleton_holder& operator=(const Singleton_holder&) = delete;

private:
    // Its destruction runs the exit-time report; built first, destroyed last.
    class Checker {
    public:
        explicit Checker(const std::vector<Singleton_entry>& entries) : entries_(entries) {}
        ~Checker();
        Checker(const Checker&) = delete;
        Checker& operator=(const Checker&) = delete;

    private:
        const std::vector<Singleton_entry>& entries_;
    };

    void release() noexcept;

    std::vector<Singleton_entry> entries_;
    std::unique_ptr<Checker> checker_;
    std::vector<std::shared_ptr<void>> singletons_;
};

} // namespace tavin
