#pragma once
// tavin::ext::zmq::Zmq_server: a blocking receive loop over one ZeroMQ
// socket that hands every message to a processor. Every ZeroMQ socket that
// receives in this system is one: the control server (REP, bound; the
// processor's answer goes back on the same socket), event clients and data
// streams (SUB, connected, subscribed to everything) and the discovery
// answers (PULL, bound). One message is one frame, read and made by the
// Transcoder the user names (the protobuf encoding of one message:
// msg::zmq::Safe_transcoder); this layer knows no message form.
//
//   using Processor = Simple_processor<Control_message_safe>;
//   auto processor = std::make_shared<Processor>(on_event);
//   auto server = std::make_shared<Zmq_server<Control_message_safe, Processor,
//                                             msg::zmq::Safe_transcoder<Control_message_safe>>>(
//       socket_kind::sub, events_url, processor, 1000, -1, no_socket_hook(), no_socket_hook());
//   auto runner = pool.make_runner(
//       std::make_shared<run::Runnable_wrapper_with_type<decltype(server)::element_type, run::Runnable::blocking>>(server), 0);
//
// Data streams run under run::Blocking_runnable_wrapper instead, whose stop
// waits until the loop has left.
//
// Each cycle of run() makes a context (one I/O thread) and a socket, calls
// the on-socket-created hook, binds (SUB: subscribes and connects), calls
// the on-connected hook and waits for input up to the poll timeout at a
// time (the loop owns ZMQ_RCVTIMEO). After `idle_budget` waits in a row
// without input it prints "Reconnecting zmq socket" and
// starts a new cycle (-1: never). A failed cycle prints the endpoint, logs
// "Exception: <what>" at Warning (both at most once per 5 s) and waits one
// poll timeout, at least 100 ms, before the next one; stop cuts that wait.
// A run whose endpoint is empty opens nothing and only waits for stop.
//
// A message that does not decode, or has more than one frame, never
// reaches the processor: SUB and PULL drop it; REP answers an empty frame
// (an empty message: no Response, which clients read as failure), logs a
// Warning at most once per 5 s and takes the next request. A processor
// exception ends the cycle (a REP peer then gets no answer).
//
// Threads: run() occupies its thread; the processor runs there, one message
// at a time. stop(), endpoint() and set_endpoint() may come from any
// thread. Cost per message: one receive (it is also the wait), the
// decode (message and holder allocated, parsed in place), the processor,
// and for REP one encode straight into the reply frame; no lock is taken.
//
// Transcoder: `static bool encode(const Holder&, ::zmq::socket_t&)` sends one
// frame, `static bool decode(const void* data, std::size_t size, Holder&)`
// fills a new holder; each false when the message cannot be sent or read.
//
// Processor: `process(const Holder&)`; when it returns a Holder, that is
// the answer sent back (REP). An empty answer is refused as above.

#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "tavin/core/exception.h"
#include "tavin/ext/zmq/detail/server_loop.h"
#include "tavin/ext/zmq/socket_hook.h"

namespace tavin::ext::zmq {

template <typename Holder, typename Processor, typename Transcoder>
class Zmq_server final : public detail::Server_loop {
    using Answer = decltype(std::declval<Processor&>().process(std::declval<const Holder&>()));
    static constexpr bool answers = !std::is_void_v<Answer>;

public:
    // Stores everything and opens nothing. The processor is shared with the
    // caller; an empty one throws Invalid_pointer.
    Zmq_server(int socket_kind, std::string endpoint, std::shared_ptr<Processor> processor, int poll_timeout_ms,
               int idle_budget, Socket_hook on_socket_created, Socket_hook on_connected)
        : Server_loop(socket_kind, std::move(endpoint), poll_timeout_ms, idle_budget, std::move(on_socket_created),
                      std::move(on_connected)),
          processor_(check_pointer(std::move(processor))) {}

    const std::shared_ptr<Processor>& processor() const noexcept { return processor_; }

protected:
    bool on_frame(const void* data, std::size_t size, ::zmq::socket_t& socket) override {
        Holder message;
        if (!Transcoder::decode(data, size, message)) return false;
        if constexpr (answers) {
            const Holder answer = processor_->process(message);
            return answer && Transcoder::encode(answer, socket);
        } else {
            processor_->process(message);
            return true;
        }
    }

private:
    std::shared_ptr<Processor> processor_;
};

} // namespace tavin::ext::zmq
