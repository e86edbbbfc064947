#pragma once
// tavin::run::Blocking_runnable_wrapper: makes a blocking runnable of a
// server whose loop blocks. The server offers
//   void run();                          // its loop, returns when told to
//   std::atomic<bool>& keep_going();     // the loop runs while it is true
// A stop clears the flag and waits until the loop has returned.

#include <atomic>
#include <exception>
#include <memory>
#include <utility>

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/locks.hpp>
#include <boost/thread/mutex.hpp>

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
            boost::unique_lock<boost::mutex> lock(mutex_);
            if (running_) return;
            running_ = true;
            started_.notify_all();
        }
        try {
            server_->run();
        } catch (const std::exception& e) {
            detail::log_run_failure(e.what());
        } catch (...) {
            detail::log_run_failure("unknown exception");
        }
        boost::unique_lock<boost::mutex> lock(mutex_);
        running_ = false;
        stopped_.notify_all();
    }

    void stop() override {
        server_->keep_going() = false;
        boost::unique_lock<boost::mutex> lock(mutex_);
        while (running_) stopped_.wait(lock);
    }

    const std::shared_ptr<Server>& server() const noexcept { return server_; }

private:
    std::shared_ptr<Server> server_;
    boost::mutex mutex_;
    bool running_ = false;
    boost::condition_variable started_;
    boost::condition_variable stopped_;
};

} // namespace tavin::run
