#include "tavin/ext/zmq/detail/client_socket.h"

#include <chrono>
#include <optional>
#include <thread>
#include <utility>

#include <zmq.hpp>

#include "tavin/log/entry.h"

namespace tavin::ext::zmq::detail {

namespace {

// Logs the failure, if any. Never under the socket's mutex: a log record
// may be published as an event through a socket of this kind, by a thread
// that holds the publishing node's lock.
void log_failure(const std::exception_ptr& failure) noexcept {
    if (!failure) return;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        try {
            log::write_exception(log::Entry(log::Severity::Warning), e);
        } catch (...) {
            // Nothing left to report it to.
        }
    } catch (...) {
        // Only standard exceptions come here (libzmq's and ours).
    }
}

} // namespace

struct Client_socket::Sockets {
    ::zmq::context_t context;
    std::optional<::zmq::socket_t> socket;  // closed before the context
};

Client_socket::Client_socket(int socket_kind, std::string endpoint, int connect_delay_ms,
                             Socket_hook on_socket_created, Socket_hook on_connected)
    : socket_kind_(socket_kind),
      endpoint_(std::move(endpoint)),
      on_socket_created_(std::move(on_socket_created)),
      on_connected_(std::move(on_connected)),
      sockets_(std::make_unique<Sockets>()) {
    sockets_->context.set(::zmq::ctxopt::io_threads, 1);
    sockets_->context.set(::zmq::ctxopt::max_sockets, 1023);
    open_socket();
    if (connect_delay_ms >= 1) std::this_thread::sleep_for(std::chrono::milliseconds(connect_delay_ms));
}

Client_socket::~Client_socket() = default;

void Client_socket::open_socket() {
    std::exception_ptr failure;
    {
        std::lock_guard lock(mutex_);
        failure = open_locked();
    }
    log_failure(failure);
}

bool Client_socket::connected() const {
    std::lock_guard lock(mutex_);
    return connected_ && !cancelled_.load(std::memory_order_acquire);
}

void Client_socket::cancel() noexcept {
    // Shutting the context down is the one call libzmq allows from another
    // thread: the poll under way returns with ETERM, and the socket's later
    // use fails the same way.
    if (cancelled_.exchange(true, std::memory_order_acq_rel)) return;
    sockets_->context.shutdown();
}

std::exception_ptr Client_socket::open_locked() noexcept {
    connected_ = false;
    if (cancelled_.load(std::memory_order_acquire)) return nullptr;
    try {
        // Closed first, so that a bound endpoint is free for the new socket.
        sockets_->socket.reset();
        auto& socket = sockets_->socket.emplace(sockets_->context, socket_kind_);
        // Unsent messages are dropped at close, unless a hook says otherwise.
        socket.set(::zmq::sockopt::linger, 0);
        on_socket_created_(socket);
        if (socket_kind_ == ZMQ_PUB || socket_kind_ == ZMQ_PULL)
            socket.bind(endpoint_);
        else
            socket.connect(endpoint_);
        on_connected_(socket);
        connected_ = true;
        return nullptr;
    } catch (...) {
        return std::current_exception();
    }
}

bool Client_socket::transmit(Frame_writer writer, const void* context) {
    std::lock_guard lock(mutex_);
    if (!connected_ || cancelled_.load(std::memory_order_acquire)) return false;
    return writer(context, *sockets_->socket);
}

bool Client_socket::exchange(Frame_writer writer, const void* writer_context, Frame_reader reader,
                             void* reader_context, int timeout_ms) noexcept {
    std::exception_ptr failure;
    bool taken = false;
    {
        std::lock_guard lock(mutex_);
        taken = exchange_locked(writer, writer_context, reader, reader_context, timeout_ms, failure);
    }
    log_failure(failure);
    return taken;
}

bool Client_socket::exchange_locked(Frame_writer writer, const void* writer_context, Frame_reader reader,
                                    void* reader_context, int timeout_ms, std::exception_ptr& failure) noexcept {
    if (!connected_ || cancelled_.load(std::memory_order_acquire)) return false;
    bool awaiting_answer = false;
    try {
        auto& socket = *sockets_->socket;
        if (!writer(writer_context, socket)) return false;
        awaiting_answer = true;
        ::zmq::pollitem_t item{socket.handle(), 0, ZMQ_POLLIN, 0};
        if (::zmq::poll(&item, 1, std::chrono::milliseconds(timeout_ms)) == 0) {
            failure = open_locked();
            return false;
        }
        ::zmq::message_t frame;
        if (!socket.recv(frame, ::zmq::recv_flags::dontwait)) {
            failure = open_locked();
            return false;
        }
        awaiting_answer = false;
        if (frame.more()) {
            while (frame.more() && socket.recv(frame, ::zmq::recv_flags::dontwait)) {
            }
            return false;
        }
        return reader(reader_context, frame.data(), frame.size());
    } catch (...) {
        // A cancel ends the wait with ETERM: not a failure.
        if (cancelled_.load(std::memory_order_acquire)) return false;
        failure = std::current_exception();
    }
    if (awaiting_answer) {
        if (auto reopened = open_locked()) failure = reopened;
    }
    return false;
}

} // namespace tavin::ext::zmq::detail
