#pragma once
// Do not include directly: the socket side of ext::zmq::Zmq_client (see
// tavin/ext/zmq/zmq_client.h), kept out of the template so that libzmq
// stays out of the headers its users include.

#include <atomic>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <string>

#include "tavin/ext/zmq/socket_hook.h"

namespace tavin::ext::zmq::detail {

class Client_socket {
public:
    // Makes the context (one I/O thread), opens the socket and sleeps for
    // the connect delay (none below 1 ms). A context that cannot be made
    // throws zmq::error_t; a failed open is logged and leaves the client
    // not connected for good.
    Client_socket(int socket_kind, std::string endpoint, int connect_delay_ms, Socket_hook on_socket_created,
                  Socket_hook on_connected);
    ~Client_socket();

    Client_socket(const Client_socket&) = delete;
    Client_socket& operator=(const Client_socket&) = delete;

    // Closes the socket and makes it again with ZMQ_LINGER 0 (a hook may
    // set another): PUB and PULL bind, the other kinds connect. Never
    // throws: a failure is logged at Warning and leaves the client not
    // connected.
    void open_socket();

    // Whether the last open succeeded.
    bool connected() const;

    // Ends the exchange under way at once (it returns false) and makes the
    // client silent for good: later sends and exchanges fail at once. Any
    // thread; never blocks.
    void cancel() noexcept;

    int socket_kind() const noexcept { return socket_kind_; }
    const std::string& endpoint() const noexcept { return endpoint_; }

protected:
    using Frame_writer = bool (*)(const void* context, ::zmq::socket_t& socket);
    using Frame_reader = bool (*)(void* context, const void* data, std::size_t size);

    // Under the mutex: false when not connected, else the writer's result.
    // Exceptions of the writer reach the caller.
    bool transmit(Frame_writer writer, const void* context);

    // Under the mutex for the whole exchange: writes, waits up to the
    // timeout for one answer and reads it. True only when the reader took
    // the answer. A request that was sent but got no answer (timeout or
    // error) re-opens the socket, since a REQ socket that lost its answer
    // cannot send again. Never throws; errors are logged at Warning.
    bool exchange(Frame_writer writer, const void* writer_context, Frame_reader reader, void* reader_context,
                  int timeout_ms) noexcept;

private:
    struct Sockets;

    // Under the mutex. They return (or set) a failure instead of logging
    // it: the caller logs once the mutex is released.
    std::exception_ptr open_locked() noexcept;
    bool exchange_locked(Frame_writer writer, const void* writer_context, Frame_reader reader, void* reader_context,
                         int timeout_ms, std::exception_ptr& failure) noexcept;

    const int socket_kind_;
    const std::string endpoint_;
    const Socket_hook on_socket_created_;
    const Socket_hook on_connected_;
    std::unique_ptr<Sockets> sockets_;
    mutable std::mutex mutex_;  // serialises open, send and request
    bool connected_ = false;
    std::atomic<bool> cancelled_{false};
};

} // namespace tavin::ext::zmq::detail
