#pragma once
// tavin::Subject: an observable object. Changes of the observed state are
// made under the subject's exclusive lock and announced to the receivers
// after the lock is released, so receivers may read the subject or even
// change it again (a nested notification).
//
//   class Volume : public Subject<> {
//   public:
//       void set(int v) { Change_scope change(*this); level_ = v; }  // emits after unlock
//       int get() { Read_scope read(*this); return level_; }
//   private:
//       int level_ = 0;
//   };

#include <atomic>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include <condition_variable>
#include <mutex>
#include <shared_mutex>

#include <boost/signals2/signal.hpp>

#include "tavin/core/catching_combiner.h"
#include "tavin/core/shared_mutex.h"

namespace tavin {

// The event sent for every change of a simple subject.
enum class Simple_subject_change_event : int {
    Changed = 0,
};

// A signal passing an event by constant reference, with receivers ordered by
// group and the catching combiner.
template <typename Event, typename Group = int>
using Subject_signal =
    boost::signals2::signal<void(const Event&), detail::Catching_combiner<void>, Group>;

// The lock and the signal of a subject.
template <typename Signal = Subject_signal<Simple_subject_change_event>, typename Mutex = Shared_mutex,
          typename Shared_lock = std::shared_lock<Mutex>, typename Exclusive_lock = std::lock_guard<Mutex>,
          typename Condition = std::condition_variable_any>
class Subject_mixin {
public:
    using signal_type = Signal;
    using mutex_type = Mutex;
    using shared_lock_type = Shared_lock;
    using exclusive_lock_type = Exclusive_lock;
    using condition_type = Condition;

    virtual ~Subject_mixin() = default;

    // Safe from any thread; receivers run on the thread that made a change.
    template <typename Receiver>
    boost::signals2::connection connect(Receiver&& receiver) {
        ever_connected_.store(true, std::memory_order_release);
        return signal_.connect(std::forward<Receiver>(receiver));
    }
    template <typename Receiver>
    boost::signals2::connection connect(const typename Signal::group_type& group, Receiver&& receiver) {
        ever_connected_.store(true, std::memory_order_release);
        return signal_.connect(group, std::forward<Receiver>(receiver));
    }

protected:
    // Whether a receiver was ever connected (through connect, the only way
    // in): a subject no one observes announces its changes for nothing, and
    // an emission costs the signal's own mutex.
    bool may_have_receivers() const noexcept { return ever_connected_.load(std::memory_order_acquire); }

    mutable Mutex mutex_;
    Signal signal_;

private:
    std::atomic<bool> ever_connected_{false};
};

template <typename Signal = Subject_signal<Simple_subject_change_event>, typename Mutex = Shared_mutex,
          typename Shared_lock = std::shared_lock<Mutex>, typename Exclusive_lock = std::lock_guard<Mutex>,
          typename Condition = std::condition_variable_any>
class Subject : public Subject_mixin<Signal, Mutex, Shared_lock, Exclusive_lock, Condition> {
    using Mixin = Subject_mixin<Signal, Mutex, Shared_lock, Exclusive_lock, Condition>;

public:
    using event_type = std::decay_t<typename Signal::template arg<0>::type>;

    // Holds the exclusive lock while the state is changed; on leaving the
    // scope releases it, then emits the event.
    class Change_scope {
    public:
        explicit Change_scope(Subject& subject, event_type event = event_type{})
            : subject_(subject), event_(std::move(event)), exceptions_(std::uncaught_exceptions()) {
            lock_.emplace(subject_.mutex_);
        }
        Change_scope(const Change_scope&) = delete;
        Change_scope& operator=(const Change_scope&) = delete;

        ~Change_scope() noexcept(false) {
            lock_.reset();
            if (!subject_.may_have_receivers()) return;
            if (std::uncaught_exceptions() > exceptions_) {
                // The change is being left by an exception: announce what was
                // done, but nothing may escape while that exception unwinds.
                try {
                    subject_.signal_(event_);
                } catch (...) {
                }
                return;
            }
            subject_.signal_(event_);
        }

    private:
        Subject& subject_;
        event_type event_;
        int exceptions_;
        std::optional<Exclusive_lock> lock_;
    };

    // Holds the shared lock while the state is read.
    class Read_scope {
    public:
        explicit Read_scope(const Subject& subject) : lock_(subject.mutex_) {}
        Read_scope(const Read_scope&) = delete;
        Read_scope& operator=(const Read_scope&) = delete;

    private:
        Shared_lock lock_;
    };
};

} // namespace tavin
