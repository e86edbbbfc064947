#pragma once
// The state behind one process-singleton accessor: a mutex that serialises
// creation and lookup, and a weak reference to the living object.
//
// Accessor classes (log::Logger_singleton, util::Period_timer_singleton, ...)
// keep one slot each. The slot never owns its object: what keeps a singleton
// alive is tavin::Singleton_holder (or any other owner), so a singleton that
// nobody holds is gone, and the next instance() makes a new one.
//
// A slot is constant-initialised, so accessors can be used during static
// initialisation of other translation units. Thread-safe.

#include <memory>
#include <mutex>
#include <utility>

#include "tavin/core/exception.h"

namespace tavin {

template <typename T>
class Singleton_slot {
public:
    constexpr Singleton_slot() noexcept = default;
    Singleton_slot(const Singleton_slot&) = delete;
    Singleton_slot& operator=(const Singleton_slot&) = delete;

    // The living object, or a new one made by `make` (which returns a
    // std::shared_ptr<T>). Two threads asking at once get the same object,
    // made once. Never returns an empty pointer: an empty result of `make`
    // throws Invalid_pointer; whatever `make` throws propagates.
    template <typename Make>
    std::shared_ptr<T> instance(Make&& make) {
        std::lock_guard lock(mutex_);
        if (auto living = weak_.lock()) return living;
        std::shared_ptr<T> created = std::forward<Make>(make)();
        if (!created) throw_invalid_pointer();
        weak_ = created;
        return created;
    }

    // The living object, or an empty pointer; never creates one.
    std::shared_ptr<T> peek() {
        std::lock_guard lock(mutex_);
        return weak_.lock();
    }

private:
    std::mutex mutex_;
    std::weak_ptr<T> weak_;
};

} // namespace tavin
