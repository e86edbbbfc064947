/*
 * Passes messages from pushing threads to one pool thread through a vector with a read index, both
 * guarded by one mutex. The owner and the pool's runnable share this state, so it outlives
 * whichever goes first. push() appends, take() moves the next message out, and the handler then
 * runs without the mutex, so pushes go on during an exchange. An atomic flag mirrors the queue for
 * the spin alone; whether to sleep is decided under the mutex.
 */
#include "tavin/lyr/msg/sys/pimpl/detail/exchange_worker.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "tavin/core/exception.h"
#include "tavin/ext/bst/asio/io_service_context.h"
#include "tavin/ext/bst/asio/io_service_context_singleton.h"
#include "tavin/log/entry.h"
#include "tavin/run/runnable.h"
#include "tavin/run/runnable_runner.h"

namespace tavin::lyr::msg::sys::pimpl::detail {

struct Exchange_worker::State {
    State(Handler h, std::chrono::microseconds s, std::size_t m) : handler(std::move(h)), spin(s), max_waiting(m) {}

    struct Entry {
        Message_ptr message;
        Coalescing coalescing = Coalescing::none;
    };

    const Handler handler;
    const std::chrono::microseconds spin;
    const std::size_t max_waiting;

    mutable std::mutex mutex;  // guards the queue, the counts and the flags below
    std::condition_variable wake;
    std::vector<Entry> queue;
    std::size_t next = 0;  // the first message not yet taken
    std::size_t waiting_plain = 0;  // waiting messages that are not coalesced
    // True from the push of a PING until take() hands it out, so a PING whose exchange is under
    // way does not keep the next one from being queued.
    bool ping_waits = false;
    bool statistics_waits = false;
    bool sleeping = false;
    bool stopping = false;
    std::atomic<bool> ready{false};  // a message waits or the worker stops; read by the spin

    bool* slot_of(Coalescing coalescing) noexcept {
        switch (coalescing) {
        case Coalescing::ping: return &ping_waits;
        case Coalescing::statistics: return &statistics_waits;
        case Coalescing::none: break;
        }
        return nullptr;
    }

    Push_result push(Message_ptr message, Coalescing coalescing) {
        bool notify = false;
        {
            std::lock_guard lock(mutex);
            if (stopping) return Push_result::stopped;
            if (bool* slot = slot_of(coalescing)) {
                if (*slot) return Push_result::coalesced;
                *slot = true;
            } else {
                // The periodic requests are outside this limit: with max_waiting at 64, up to 66
                // messages can wait.
                if (waiting_plain >= max_waiting) return Push_result::full;
                ++waiting_plain;
            }
            queue.push_back({std::move(message), coalescing});
            ready.store(true, std::memory_order_release);
            // Read under the mutex that take() holds when it sets the flag: either take() sees the
            // new message before it waits, or this push sees the sleeper and notifies.
            notify = sleeping;
        }
        if (notify) wake.notify_one();
        return Push_result::queued;
    }

    std::size_t waiting() const {
        std::lock_guard lock(mutex);
        return queue.size() - next;
    }

    void stop() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
            ready.store(true, std::memory_order_release);
        }
        wake.notify_one();
    }

    // The next message, waiting for one; empty once stopping.
    Message_ptr take(bool spin_first) {
        // Spins without the mutex so that pushes can get in. The flag only ends the spin early;
        // the queue is checked again below.
        if (spin_first) {
            const auto end = std::chrono::steady_clock::now() + spin;
            while (!ready.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < end)
                std::this_thread::yield();
        }
        std::unique_lock lock(mutex);
        if (next == queue.size() && !stopping) {
            sleeping = true;
            wake.wait(lock, [this] { return next < queue.size() || stopping; });
            sleeping = false;
        }
        // Stopping wins over waiting messages: they are dropped even if some could still be taken.
        if (stopping) {
            queue.clear();
            next = 0;
            waiting_plain = 0;
            ping_waits = statistics_waits = false;
            return nullptr;
        }
        auto& entry = queue[next++];
        if (bool* slot = slot_of(entry.coalescing))
            *slot = false;
        else
            --waiting_plain;
        Message_ptr message = std::move(entry.message);
        // Taken entries stay in the vector until it is drained: after three pushes and two takes
        // the size is 3, next is 2 and one message waits.
        if (next == queue.size()) {
            // Keeps the room for the next pushes.
            queue.clear();
            next = 0;
            ready.store(false, std::memory_order_relaxed);
        }
        return message;
    }

    void run() {
        bool spin_first = false;
        // A null pointer ends the loop, so pushed messages must not be null.
        while (const auto message = take(spin_first)) {
            try {
                handler(message);
            } catch (const std::exception& error) {
                log::write_exception(log::Entry(log::Severity::Warning), error);
            }
            spin_first = true;
        }
    }
};

class Exchange_worker::Loop final : public run::Runnable {
public:
    explicit Loop(std::shared_ptr<State> state) : state_(std::move(state)) {}
    int type() const override { return run::Runnable::blocking; }
    void run() override { state_->run(); }
    void stop() override { state_->stop(); }

private:
    std::shared_ptr<State> state_;
};

Exchange_worker::Exchange_worker(Handler handler, std::chrono::microseconds spin, std::size_t max_waiting)
    : pool_(check_pointer(ext::bst::asio::Io_service_context_singleton::instance())),
      state_(std::make_shared<State>(std::move(handler), spin, max_waiting)) {
    runner_ = pool_->make_runner(std::make_shared<Loop>(state_), 1);
}

Exchange_worker::~Exchange_worker() { stop(); }

Exchange_worker::Push_result Exchange_worker::push(Message_ptr message, Coalescing coalescing) {
    return state_->push(std::move(message), coalescing);
}

std::size_t Exchange_worker::waiting() const { return state_->waiting(); }

// The flag must be set before the runner goes, or the loop would not end. A second call finds no
// runner, and the state stays to refuse later pushes.
void Exchange_worker::stop() {
    state_->stop();
    runner_.reset();
}

} // namespace tavin::lyr::msg::sys::pimpl::detail
