#pragma once
// tavin::run::Blocking_runnable_wrapper: makes a blocking runnable of a
// server whose loop blocks. The server offers
//   void run();    // its loop, returns when told to
//   void stop();   // tells the loop to return; never blocks
// A stop tells the server and waits until the wrapper's run has returned,
// telling it again every 10 ms meanwhile: a stop that came just before the
// server's loop began (and that the loop could not see) is not lost. A
// stop from inside the server's loop (its own thread) only tells it.

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "tavin/core/exception.h"
#include "tavin/run/blocking_runnable.h"
#include "tavin/run/runnable.h"

namespace tavin::run {

template <typename Server>
class Blocking_runnable_wrapper : public Runnable {
public:
    // Throws Invalid_pointer for an empty server.
    explicit Blocking_runnable_wrapper(std::shared_ptr<Server> server) : server_(check_pointer(std::move(server))) {}

    int type() const override { return Runnable::blocking; }

    // An exception from the server's loop ends it with a Warning line.
    void run() override {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (running_) return;
            running_ = true;
            run_thread_ = std::this_thread::get_id();
            started_.notify_all();
        }
        try {
            server_->run();
        } catch (const std::exception& e) {
            detail::log_run_failure(e.what());
        } catch (...) {
            detail::log_run_failure("unknown exception");
        }
        std::unique_lock<std::mutex> lock(mutex_);
        running_ = false;
        stopped_.notify_all();
    }

    void stop() override {
        server_->stop();
        std::unique_lock<std::mutex> lock(mutex_);
        if (running_ && run_thread_ == std::this_thread::get_id()) return;
        while (running_) {
            if (stopped_.wait_for(lock, std::chrono::milliseconds(10)) == std::cv_status::no_timeout) continue;
            lock.unlock();
            server_->stop();
            lock.lock();
        }
    }

    const std::shared_ptr<Server>& server() const noexcept { return server_; }

private:
    std::shared_ptr<Server> server_;
    std::mutex mutex_;
    bool running_ = false;
    std::thread::id run_thread_;
    std::condition_variable started_;
    std::condition_variable stopped_;
};

} // namespace tavin::run
