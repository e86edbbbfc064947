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
    State(Handler h, std::chrono::microseconds s) : handler(std::move(h)), spin(s) {}

    const Handler handler;
    const std::chrono::microseconds spin;

    std::mutex mutex;  // guards the queue and the flags below
    std::condition_variable wake;
    std::vector<Message_ptr> queue;
    std::size_t next = 0;  // the first message not yet taken
    bool sleeping = false;
    bool stopping = false;
    std::atomic<bool> ready{false};  // a message waits or the worker stops; read by the spin

    bool push(Message_ptr message) {
        bool notify = false;
        {
            std::lock_guard lock(mutex);
            if (stopping) return false;
            queue.push_back(std::move(message));
            ready.store(true, std::memory_order_release);
            notify = sleeping;
        }
        if (notify) wake.notify_one();
        return true;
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
        if (stopping) {
            queue.clear();
            next = 0;
            return nullptr;
        }
        Message_ptr message = std::move(queue[next++]);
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

Exchange_worker::Exchange_worker(Handler handler, std::chrono::microseconds spin)
    : pool_(check_pointer(ext::bst::asio::Io_service_context_singleton::instance())),
      state_(std::make_shared<State>(std::move(handler), spin)) {
    runner_ = pool_->make_runner(std::make_shared<Loop>(state_), 1);
}

Exchange_worker::~Exchange_worker() { stop(); }

bool Exchange_worker::push(Message_ptr message) { return state_->push(std::move(message)); }

void Exchange_worker::stop() {
    state_->stop();
    runner_.reset();
}

} // namespace tavin::lyr::msg::sys::pimpl::detail
