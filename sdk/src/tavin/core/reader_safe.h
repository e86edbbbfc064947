#pragma once
// tavin::Reader_safe: read access to the value of a Reader_writer_safe,
// holding the holder's shared lock for the reader's whole lifetime.
//
// Points at the holder's value without owning it: the reader holds a lock
// of the holder's mutex, so it cannot outlive the holder, which owns the
// value for its own lifetime. (A shared pointer copy would cost two atomic
// operations per read of every message.)

#include <shared_mutex>

#include "tavin/core/shared_mutex.h"

namespace tavin {

template <typename T, typename Mutex = Shared_mutex, typename Shared_lock = std::shared_lock<Mutex>>
class Reader_safe {
public:
    Reader_safe(Mutex& mutex, const T& value) : lock_(mutex), value_(&value) {}
    Reader_safe(Reader_safe&&) noexcept = default;
    Reader_safe& operator=(Reader_safe&&) noexcept = default;

    const T& operator*() const noexcept { return *value_; }
    const T* operator->() const noexcept { return value_; }
    const T* get() const noexcept { return value_; }

private:
    Shared_lock lock_;
    const T* value_;
};

} // namespace tavin
