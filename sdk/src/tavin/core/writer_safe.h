#pragma once
// tavin::Writer_safe: write access to the value of a Reader_writer_safe,
// holding the holder's exclusive lock for the writer's whole lifetime.

#include <memory>
#include <utility>

#include <mutex>

#include "tavin/core/shared_mutex.h"

namespace tavin {

template <typename T, typename Mutex = Shared_mutex, typename Exclusive_lock = std::unique_lock<Mutex>>
class Writer_safe {
public:
    Writer_safe(Mutex& mutex, std::shared_ptr<T> value) : lock_(mutex), value_(std::move(value)) {}
    Writer_safe(Writer_safe&&) noexcept = default;
    Writer_safe& operator=(Writer_safe&&) noexcept = default;

    T& operator*() const noexcept { return *value_; }
    T* operator->() const noexcept { return value_.get(); }
    T* get() const noexcept { return value_.get(); }

private:
    // Members are destroyed in reverse order: the pointer copy goes first,
    // then the lock is released.
    Exclusive_lock lock_;
    std::shared_ptr<T> value_;
};

} // namespace tavin
