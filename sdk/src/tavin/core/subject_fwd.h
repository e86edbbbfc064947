#pragma once
// tavin::Subject for headers that hold, lock or read subjects: the signal
// type is declared here, not defined, so Boost.Signals2 stays out of every
// user of such a header. Connecting to a subject, emitting (the end of a
// Change_scope) and creating or destroying a subject need the signal's
// definition: include tavin/core/subject.h there.
//
// The subject owns its signal through a pointer for the same reason; the
// one allocation happens when the subject is made.

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include <condition_variable>
#include <mutex>
#include <shared_mutex>

#include <boost/function/function_fwd.hpp>

#include "tavin/core/catching_combiner.h"
#include "tavin/core/shared_mutex.h"

namespace boost::signals2 {
class connection;
class mutex;
template <typename Signature, typename Combiner, typename Group, typename GroupCompare, typename SlotFunction,
          typename ExtendedSlotFunction, typename Mutex>
class signal;
} // namespace boost::signals2

namespace tavin {

// The event sent for every change of a simple subject.
enum class Simple_subject_change_event : int {
    Changed = 0,
};

// A signal passing an event by constant reference, with receivers ordered by
// group and the catching combiner.
// Spelled out with the signal's own defaults for the remaining parameters
// (checked in tavin/core/subject.h), so it names the same type as
// boost::signals2::signal<void(const Event&), Catching_combiner<void>, Group>.
template <typename Event, typename Group = int>
using Subject_signal = boost::signals2::signal<void(const Event&), detail::Catching_combiner<void>, Group, std::less<Group>,
                                               boost::function<void(const Event&)>,
                                               boost::function<void(const boost::signals2::connection&, const Event&)>,
                                               boost::signals2::mutex>;

namespace detail {

// The event type of a signal, read off its signature so that the signal
// may still be incomplete.
template <typename Signal>
struct Subject_event {
    using type = std::decay_t<typename Signal::template arg<0>::type>;
};
template <typename Event, typename... Rest>
struct Subject_event<boost::signals2::signal<void(Event), Rest...>> {
    using type = std::decay_t<Event>;
};

} // namespace detail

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

    Subject_mixin() : signal_(std::make_unique<Signal>()) {}
    virtual ~Subject_mixin() = default;

    // Safe from any thread; receivers run on the thread that made a change.
    // Both return the boost::signals2::connection (deduced, as it is only
    // declared here).
    template <typename Receiver>
    auto connect(Receiver&& receiver) {
        ever_connected_.store(true, std::memory_order_release);
        return signal_->connect(std::forward<Receiver>(receiver));
    }
    // The group orders receivers (the signal's group type).
    template <typename Group, typename Receiver>
    auto connect(const Group& group, Receiver&& receiver) {
        ever_connected_.store(true, std::memory_order_release);
        return signal_->connect(group, std::forward<Receiver>(receiver));
    }

protected:
    // Whether a receiver was ever connected (through connect, the only way
    // in): a subject no one observes announces its changes for nothing, and
    // an emission costs the signal's own mutex.
    bool may_have_receivers() const noexcept { return ever_connected_.load(std::memory_order_acquire); }

    mutable Mutex mutex_;
    // Never null.
    const std::unique_ptr<Signal> signal_;

private:
    std::atomic<bool> ever_connected_{false};
};

template <typename Signal = Subject_signal<Simple_subject_change_event>, typename Mutex = Shared_mutex,
          typename Shared_lock = std::shared_lock<Mutex>, typename Exclusive_lock = std::lock_guard<Mutex>,
          typename Condition = std::condition_variable_any>
class Subject : public Subject_mixin<Signal, Mutex, Shared_lock, Exclusive_lock, Condition> {
    using Mixin = Subject_mixin<Signal, Mutex, Shared_lock, Exclusive_lock, Condition>;

public:
    using event_type = typename detail::Subject_event<Signal>::type;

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
                    (*subject_.signal_)(event_);
                } catch (...) {
                }
                return;
            }
            (*subject_.signal_)(event_);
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
