#pragma once
// tavin::Shared_mutex: the reader/writer mutex of messages, components and
// subjects. An uncontended shared lock costs one atomic operation (the Boost
// shared mutex takes an internal mutex and a condition variable for each).
// A waiting writer goes before new readers, so a steady stream of readers
// cannot starve it; in turn a thread holding a shared lock must not ask for
// a second one on the same mutex (it would wait behind a waiting writer).
//
// Meets the standard SharedMutex requirements: lock it through
// std::shared_lock, std::unique_lock or std::lock_guard.

#include <cerrno>
#include <system_error>

#include <pthread.h>

namespace tavin {

class Shared_mutex {
public:
    Shared_mutex() {
        pthread_rwlockattr_t attributes;
        pthread_rwlockattr_init(&attributes);
        pthread_rwlockattr_setkind_np(&attributes, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
        const int error = pthread_rwlock_init(&lock_, &attributes);
        pthread_rwlockattr_destroy(&attributes);
        if (error != 0) throw std::system_error(error, std::system_category(), "pthread_rwlock_init");
    }
    ~Shared_mutex() { pthread_rwlock_destroy(&lock_); }

    Shared_mutex(const Shared_mutex&) = delete;
    Shared_mutex& operator=(const Shared_mutex&) = delete;

    void lock() { check(pthread_rwlock_wrlock(&lock_)); }
    bool try_lock() noexcept { return pthread_rwlock_trywrlock(&lock_) == 0; }
    void unlock() noexcept { pthread_rwlock_unlock(&lock_); }

    void lock_shared() {
        int error;
        // EAGAIN: the reader count is at its maximum for a moment.
        while ((error = pthread_rwlock_rdlock(&lock_)) == EAGAIN) {
        }
        check(error);
    }
    bool try_lock_shared() noexcept { return pthread_rwlock_tryrdlock(&lock_) == 0; }
    void unlock_shared() noexcept { pthread_rwlock_unlock(&lock_); }

private:
    static void check(int error) {
        if (error != 0) throw std::system_error(error, std::system_category(), "pthread_rwlock");
    }

    pthread_rwlock_t lock_;
};

} // namespace tavin
