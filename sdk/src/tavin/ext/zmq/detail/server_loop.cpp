#include "tavin/ext/zmq/detail/server_loop.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <utility>

#include <zmq.hpp>

#include "tavin/core/text.h"
#include "tavin/log/entry.h"
#include "tavin/log/rate_limiter.h"

namespace tavin::ext::zmq::detail {

namespace {

constexpr int min_failure_pause_ms = 100;

// Repeated failures of one server fold into one line per interval.
boost::posix_time::time_duration limit_interval() { return boost::posix_time::seconds(5); }

::zmq::context_t make_context() {
    ::zmq::context_t context;
    context.set(::zmq::ctxopt::io_threads, 1);
    context.set(::zmq::ctxopt::max_sockets, 1023);
    return context;
}

void drain(::zmq::socket_t& socket, ::zmq::message_t& part) {
    while (part.more()) {
        if (!socket.recv(part, ::zmq::recv_flags::dontwait)) return;
    }
}

} // namespace

struct Server_loop::Limits {
    log::Rate_limiter failures{limit_interval()};
    log::Rate_limiter refusals{limit_interval()};
};

Server_loop::Server_loop(int socket_kind, std::string endpoint, int poll_timeout_ms, int idle_budget,
                         Socket_hook on_socket_created, Socket_hook on_connected)
    : socket_kind_(socket_kind),
      poll_timeout_ms_(poll_timeout_ms),
      idle_budget_(idle_budget),
      on_socket_created_(std::move(on_socket_created)),
      on_connected_(std::move(on_connected)),
      endpoint_(std::move(endpoint)),
      limits_(std::make_unique<Limits>()) {}

Server_loop::~Server_loop() = default;

void Server_loop::run() {
    std::string endpoint;
    {
        std::lock_guard lock(mutex_);
        if (state_ == State::running) return;
        if (state_ == State::stop_pending) {
            state_ = State::ended;
            return;
        }
        state_ = State::running;
        running_ = true;
        endpoint = endpoint_;
    }
    struct End_guard {
        Server_loop& loop;
        ~End_guard() {
            std::lock_guard lock(loop.mutex_);
            loop.state_ = State::ended;
        }
    } end_guard{*this};
    while (running_.load(std::memory_order_acquire)) {
        // Nothing to open: wait for stop, one poll timeout at a time.
        if (endpoint.empty())
            wait_for_stop(std::chrono::milliseconds(std::max(poll_timeout_ms_, min_failure_pause_ms)));
        else if (!run_cycle(endpoint))
            pause_after_failure();
    }
}

void Server_loop::stop() {
    {
        std::lock_guard lock(mutex_);
        if (state_ == State::fresh) state_ = State::stop_pending;
        running_.store(false, std::memory_order_release);
        // Thread-safe and never blocking; the cycle closes the context.
        if (context_) zmq_ctx_shutdown(context_);
    }
    stop_condition_.notify_all();
}

bool Server_loop::is_running() const {
    std::lock_guard lock(mutex_);
    return state_ == State::running;
}

std::string Server_loop::endpoint() const {
    std::lock_guard lock(mutex_);
    return endpoint_;
}

void Server_loop::set_endpoint(std::string endpoint) {
    std::lock_guard lock(mutex_);
    endpoint_ = std::move(endpoint);
}

bool Server_loop::run_cycle(const std::string& endpoint) {
    try {
        auto context = make_context();
        {
            std::lock_guard lock(mutex_);
            // A stop from here on shuts the context down; one before is seen now.
            if (!running_.load(std::memory_order_acquire)) return true;
            context_ = context.handle();
        }
        struct Context_guard {
            Server_loop& loop;
            ~Context_guard() {
                std::lock_guard lock(loop.mutex_);
                loop.context_ = nullptr;
            }
        } context_guard{*this};
        ::zmq::socket_t socket(context, socket_kind_);
        // An answer still queued for a peer must not hold up the close.
        socket.set(::zmq::sockopt::linger, 0);
        on_socket_created_(socket);
        if (socket_kind_ == ZMQ_SUB) {
            socket.set(::zmq::sockopt::subscribe, "");
            socket.connect(endpoint);
        } else {
            socket.bind(endpoint);
        }
        on_connected_(socket);

        // The wait for input is the receive itself, bounded by the poll
        // timeout: one call per message. Set last, so that no hook can
        // make the loop deaf to stop.
        socket.set(::zmq::sockopt::rcvtimeo, poll_timeout_ms_);

        const bool idle_forever = idle_budget_ == -1;
        const int full = idle_forever ? 1 : idle_budget_;
        int countdown = full;
        ::zmq::message_t frame;
        while (running_.load(std::memory_order_acquire) && countdown > 0) {
            if (!socket.recv(frame)) {
                if (!idle_forever) --countdown;
                continue;
            }
            if (frame.more()) {
                drain(socket, frame);
                refuse(socket, endpoint);
            } else if (!on_frame(frame.data(), frame.size(), socket)) {
                refuse(socket, endpoint);
            }
            countdown = full;
        }
        if (countdown <= 0 && running_.load(std::memory_order_acquire))
            std::cout << "Reconnecting zmq socket" << std::endl;
        return true;
    } catch (const ::zmq::error_t& e) {
        // ETERM is how stop() ends a wait.
        if (e.num() == ETERM && !running_.load(std::memory_order_acquire)) return true;
        report_failure(endpoint, e.what());
    } catch (const std::exception& e) {
        report_failure(endpoint, e.what());
    } catch (...) {
        report_failure(endpoint, "unknown exception");
    }
    return false;
}

void Server_loop::refuse(::zmq::socket_t& socket, const std::string& endpoint) {
    // Any other kind drops what it cannot read, as the peer expects nothing.
    if (socket_kind_ != ZMQ_REP) return;
    // A REP socket takes no further request before it has answered.
    if (!socket.send(::zmq::message_t(), ::zmq::send_flags::none))
        throw ::zmq::error_t();
    log::Entry entry(log::Severity::Warning);
    limits_->refusals.apply(entry);
    entry.write(format(Text::format("Zmq server %s: refused a request that is not one whole message."), endpoint));
}

void Server_loop::report_failure(const std::string& endpoint, const char* what) {
    log::Entry entry(log::Severity::Warning);
    limits_->failures.apply(entry);
    if (!entry.enabled) return;
    try {
        std::cout << endpoint << std::endl;
        entry.write(prefix_message(Text::format("Exception"), Text(what)));
    } catch (...) {
        // Logging must not end the loop.
    }
}

void Server_loop::pause_after_failure() {
    wait_for_stop(std::chrono::milliseconds(std::max(poll_timeout_ms_, min_failure_pause_ms)));
}

void Server_loop::wait_for_stop(std::chrono::milliseconds pause) {
    std::unique_lock lock(mutex_);
    stop_condition_.wait_for(lock, pause, [this] { return !running_.load(std::memory_order_acquire); });
}

} // namespace tavin::ext::zmq::detail
