#pragma once
// tavin::contracts::Forward_historian_pipe_flow_model (direction 6): a
// Forward pipe with a memory. Every message that passes (from upstream or
// from the owner) is emitted and then recorded in a historian; a receiver
// that connects later is first given the recorded history, then connected,
// both under one lock, so it sees every message exactly once: replayed or
// live.
//
// Emission, recording, replay and connecting a receiver all run under one
// non-recursive mutex, held while the receivers run. A receiver must
// therefore not send on, connect to or install a receiver on the same pipe
// from inside its receive call: that is caught (a debug assertion, and in
// every build a logged `Reentrant_historian_call` instead of a deadlock).
//
// The historian is not owned: its creator keeps it alive longer than the
// pipe. It needs `add(message)` and `get_history()` (messages in recording
// order).

#include <atomic>
#include <cassert>
#include <mutex>
#include <thread>

#include "tavin/contracts/pipe_flow_model.h"
#include "tavin/core/exception.h"

namespace tavin::contracts {

class Reentrant_historian_call : public Exception {
public:
    Reentrant_historian_call();
};

namespace detail {
// Logs the misuse at Error and throws Reentrant_historian_call.
[[noreturn]] void report_reentrant_historian_call();
} // namespace detail

template <typename Implementation, typename Historian>
class Forward_historian_pipe_flow_model final : public Pipe_flow_model<Implementation> {
public:
    using Base = Pipe_flow_model<Implementation>;
    using typename Base::Message;
    using typename Base::Slot;

    explicit Forward_historian_pipe_flow_model(Historian& historian) : historian_(historian) {}

    Connection connect_receiver(Slot slot) override {
        Lock lock(*this);
        replay(slot);
        return signal_.connect(downstream_group, std::move(slot));
    }

    // Not under this model's lock: the source takes its own lock here, and a
    // historian source holds that lock while it forwards into this model, so
    // holding both would order them both ways.
    Connection connect_from(Implementation& source) override {
        return this->connect_tracked_from(source, [this](const Message& message) { forward(message); });
    }

    void forward(const Message& message) override {
        Lock lock(*this);
        signal_(message);
        historian_.add(message);
    }

    void send(const Message& message) override {
        Lock lock(*this);
        signal_.emit_excluding(owner_connection_.id(), message);
        historian_.add(message);
    }

    bool set_receiver(Slot slot) override {
        Lock lock(*this);
        replay(slot);
        owner_connection_ = signal_.connect(owner_group, std::move(slot));
        return true;
    }

    std::int32_t direction() const override { return forward_direction; }

private:
    static constexpr int owner_group = 0;
    static constexpr int downstream_group = 1;

    // The model's mutex, with the holding thread remembered so that a
    // receiver calling back into the pipe is reported instead of deadlocking.
    class Lock {
    public:
        explicit Lock(Forward_historian_pipe_flow_model& model) : model_(model) {
            if (model_.holder_.load(std::memory_order_relaxed) == std::this_thread::get_id()) {
                assert(!"a receiver of a historian pipe called back into that pipe");
                detail::report_reentrant_historian_call();
            }
            model_.mutex_.lock();
            model_.holder_.store(std::this_thread::get_id(), std::memory_order_relaxed);
        }
        ~Lock() {
            model_.holder_.store(std::thread::id(), std::memory_order_relaxed);
            model_.mutex_.unlock();
        }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        Forward_historian_pipe_flow_model& model_;
    };

    // Hands the history to the receiver directly: an exception it throws
    // leaves the caller, and the receiver is then not connected.
    void replay(const Slot& slot) {
        for (const auto& message : historian_.get_history()) slot.function()(message);
    }

    Historian& historian_;
    std::mutex mutex_;
    // Only this thread can store its own id, so a relaxed load that sees it
    // proves that this thread holds the mutex.
    std::atomic<std::thread::id> holder_{};
    Signal<void(const Message&)> signal_;
    Scoped_connection owner_connection_;  // guarded by mutex_
};

} // namespace tavin::contracts
