#pragma once
// tavin::Read_write_lockable: a base holding one reader/writer mutex, for
// classes that guard their state with shared and exclusive locking.

#include <boost/thread/locks.hpp>
#include <boost/thread/shared_mutex.hpp>

namespace tavin {

class Read_write_lockable {
public:
    virtual ~Read_write_lockable() = default;

protected:
    using Mutex = boost::shared_mutex;
    using Shared_lock = boost::shared_lock<Mutex>;
    using Exclusive_lock = boost::unique_lock<Mutex>;

    Shared_lock lock_shared() const { return Shared_lock(mutex_); }
    Exclusive_lock lock_exclusive() const { return Exclusive_lock(mutex_); }

private:
    mutable Mutex mutex_;
};

} // namespace tavin
