#pragma once
// Do not include directly: the socket side of ext::zmq::Zmq_server (see
// tavin/ext/zmq/zmq_server.h), kept out of the template so that libzmq
// stays out of the headers its users include.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

#include "tavin/ext/zmq/socket_hook.h"

namespace tavin::ext::zmq::detail {

class Server_loop {
public:
    Server_loop(int socket_kind, std::string endpoint, int poll_timeout_ms, int idle_budget,
                Socket_hook on_socket_created, Socket_hook on_connected);
    virtual ~Server_loop();

    Server_loop(const Server_loop&) = delete;
    Server_loop& operator=(const Server_loop&) = delete;

    // The receive loop; blocks until stop(). Returns at once when the loop
    // already runs on another thread, or when stop() came before the first
    // run. The calling thread is the socket's only user.
    void run();

    // Ends the loop at once: a wait for input ends there, a message in hand
    // is finished (on a REP socket its answer may go unsent). Any thread;
    // never blocks. Before the first run it keeps that run from
    // looping; between two runs it has nothing to end and is ignored, so a
    // server that was stopped can run again. Pool runners (and
    // run::Blocking_runnable_wrapper) repeat their stop until run() has
    // returned, so a stop that races with a run about to begin is not lost.
    void stop();

    // Whether run() is between its start and its end.
    bool is_running() const;

    // The endpoint of the next run; a run keeps the one it started with.
    std::string endpoint() const;
    void set_endpoint(std::string endpoint);

    int socket_kind() const noexcept { return socket_kind_; }
    int poll_timeout() const noexcept { return poll_timeout_ms_; }
    int idle_budget() const noexcept { return idle_budget_; }

protected:
    // Called on the loop thread for each received message of one frame.
    // True when it was taken (on a REP socket: and answered on `socket`);
    // false when it is refused, which a REP socket answers with an empty
    // frame. A throw ends the cycle: the socket is closed and made again.
    virtual bool on_frame(const void* data, std::size_t size, ::zmq::socket_t& socket) = 0;

private:
    enum class State { fresh, stop_pending, running, ended };
    struct Limits;

    // One socket from creation to close; false when the cycle failed.
    bool run_cycle(const std::string& endpoint);
    void refuse(::zmq::socket_t& socket, const std::string& endpoint);
    void report_failure(const std::string& endpoint, const char* what);
    void pause_after_failure();
    void wait_for_stop(std::chrono::milliseconds pause);

    const int socket_kind_;
    const int poll_timeout_ms_;
    const int idle_budget_;
    const Socket_hook on_socket_created_;
    const Socket_hook on_connected_;

    mutable std::mutex mutex_;  // guards endpoint_, state_ and context_
    std::condition_variable stop_condition_;
    std::string endpoint_;
    // The context of the cycle under way, which stop() shuts down: that
    // ends its socket's wait at once.
    void* context_ = nullptr;
    State state_ = State::fresh;
    std::atomic<bool> running_{true};
    std::unique_ptr<Limits> limits_;  // loop thread only
};

} // namespace tavin::ext::zmq::detail
