#pragma once
// tavin::Writer_safe: write access to the value of a Reader_writer_safe,
// holding the holder's exclusive lock for the writer's whole lifetime.

#include <memory>
#include <utility>

#include <boost/thread/locks.hpp>
#include <boost/thread/shared_mutex.hpp>

namespace tavin {

template <typename T, typename Mutex = boost::shared_mutex, typename Exclusive_lock = boost::unique_lock<Mutex>>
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
