#pragma once
// tavin::Reader_writer_safe: one shared value under a reader/writer lock.
// Control and data messages travel between threads as shared pointers to
// such holders, so producer and consumers share one holder.
//
//   auto holder = std::make_shared<Reader_writer_safe<Message>>(std::make_shared<Message>());
//   { auto w = holder->write(); w->set_x(1); }   // exclusive
//   { auto r = holder->read(); use(r->x()); }    // shared
//
// Locks are not recursive: a thread holding a reader or writer must not ask
// the same holder for a writer (or for a reader while it holds the writer).
// Keep accessors short-lived.

#include <memory>
#include <utility>

#include <mutex>
#include <shared_mutex>

#include "tavin/core/exception.h"
#include "tavin/core/reader_safe.h"
#include "tavin/core/shared_mutex.h"
#include "tavin/core/writer_safe.h"

namespace tavin {

template <typename T, typename Mutex = Shared_mutex, typename Shared_lock = std::shared_lock<Mutex>,
          typename Exclusive_lock = std::unique_lock<Mutex>,
          typename Reader = Reader_safe<T, Mutex, Shared_lock>,
          typename Writer = Writer_safe<T, Mutex, Exclusive_lock>>
class Reader_writer_safe {
public:
    using value_type = T;
    using reader_type = Reader;
    using writer_type = Writer;

    // Throws Invalid_pointer for an empty value.
    explicit Reader_writer_safe(std::shared_ptr<T> value) : value_(check_pointer(std::move(value))) {}

    Reader_writer_safe(const Reader_writer_safe&) = delete;
    Reader_writer_safe& operator=(const Reader_writer_safe&) = delete;

    // Blocks until a shared lock is granted; any number of readers at once.
    Reader read() { return Reader(mutex_, *value_); }
    // Blocks until no reader and no other writer holds the lock.
    Writer write() { return Writer(mutex_, *value_); }

private:
    Mutex mutex_;  // destroyed after the value
    std::shared_ptr<T> value_;
};

} // namespace tavin
