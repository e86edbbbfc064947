#pragma once
// tavin::Read_write_lockable: a base holding one reader/writer mutex, for
// classes that guard their state with shared and exclusive locking.

#include <mutex>
#include <shared_mutex>

#include "tavin/core/shared_mutex.h"

namespace tavin {

class Read_write_lockable {
public:
    virtual ~Read_write_lockable() = default;

protected:
    using Mutex = Shared_mutex;
    using Shared_lock = std::shared_lock<Mutex>;
    using Exclusive_lock = std::unique_lock<Mutex>;

    Shared_lock lock_shared() const { return Shared_lock(mutex_); }
    Exclusive_lock lock_exclusive() const { return Exclusive_lock(mutex_); }

private:
    mutable Mutex mutex_;
};

} // namespace tavin
