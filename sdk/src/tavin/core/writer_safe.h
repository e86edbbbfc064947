#pragma once
// tavin::Writer_safe: write access to the value of a Reader_writer_safe,
// holding the holder's exclusive lock for the writer's whole lifetime.
// Points at the holder's value without owning it, as Reader_safe does.

#include <mutex>

#include "tavin/core/shared_mutex.h"

namespace tavin {

template <typename T, typename Mutex = Shared_mutex, typename Exclusive_lock = std::unique_lock<Mutex>>
class Writer_safe {
public:
    Writer_safe(Mutex& mutex, T& value) : lock_(mutex), value_(&value) {}
    Writer_safe(Writer_safe&&) noexcept = default;
    Writer_safe& operator=(Writer_safe&&) noexcept = default;

    T& operator*() const noexcept { return *value_; }
    T* operator->() const noexcept { return value_; }
    T* get() const noexcept { return value_; }

private:
    Exclusive_lock lock_;
    T* value_;
};

} // namespace tavin
