#pragma once
// tavin::Reader_safe: read access to the value of a Reader_writer_safe,
// holding the holder's shared lock for the reader's whole lifetime.

#include <memory>
#include <utility>

#include <shared_mutex>

#include "tavin/core/shared_mutex.h"

namespace tavin {

template <typename T, typename Mutex = Shared_mutex, typename Shared_lock = std::shared_lock<Mutex>>
class Reader_safe {
public:
    Reader_safe(Mutex& mutex, std::shared_ptr<const T> value) : lock_(mutex), value_(std::move(value)) {}
    Reader_safe(Reader_safe&&) noexcept = default;
    Reader_safe& operator=(Reader_safe&&) noexcept = default;

    const T& operator*() const noexcept { return *value_; }
    const T* operator->() const noexcept { return value_.get(); }
    const T* get() const noexcept { return value_.get(); }

private:
    Shared_lock lock_;  // released after the pointer copy is dropped
    std::shared_ptr<const T> value_;
};

} // namespace tavin
