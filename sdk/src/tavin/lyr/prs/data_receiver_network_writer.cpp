/*
 * Runs a ZeroMQ receive loop on the process pool and passes each decoded message to the base's
 * enqueue; the base's send runnable later takes it from the queue and delivers it. connect starts
 * the loop before the base's send runnable, and disconnect ends them in the same order. The loop
 * captures a bare this, so its runner must be gone before the receiver is.
 */
#include "tavin/lyr/prs/data_receiver_network_writer.h"

#include <utility>

#include "tavin/core/exception.h"
#include "tavin/ext/bst/asio/io_service_context.h"
#include "tavin/ext/zmq/simple_processor.h"
#include "tavin/ext/zmq/socket_hook.h"
#include "tavin/ext/zmq/socket_kind.h"
#include "tavin/ext/zmq/zmq_server.h"
#include "tavin/log/entry.h"
#include "tavin/msg/zmq/safe_transcoder.h"
#include "tavin/pb/container/v1/BaseType.pb.h"
#include "tavin/run/blocking_runnable_wrapper.h"
#include "tavin/run/runnable_runner.h"

namespace tavin::lyr::prs {
namespace {

const std::string class_name = "tavin::lyr::prs::Data_receiver_network_writer";

using Processor = ext::zmq::Simple_processor<Data_receiver::Data_ptr>;
using Server =
    ext::zmq::Zmq_server<Data_receiver::Data_ptr, Processor, tavin::msg::zmq::Safe_transcoder<Data_receiver::Data_ptr>>;

} // namespace

std::shared_ptr<Data_receiver_network_writer> Data_receiver_network_writer::create(
    const Settings& settings, Data_receiver_description description, std::shared_ptr<Message_bus> bus,
    Callback callback, Playback_status status, std::string endpoint) {
    std::shared_ptr<Data_receiver_network_writer> receiver(new Data_receiver_network_writer(
        settings, std::move(description), check_pointer(std::move(bus)), std::move(callback), status,
        std::move(endpoint)));
    // listen takes weak_from_this for the bus slot, so it has to run once the shared pointer owns
    // the receiver; inside the constructor that weak pointer would still be empty.
    receiver->listen();
    return receiver;
}

Data_receiver_network_writer::Data_receiver_network_writer(const Settings& settings,
                                                           Data_receiver_description description,
                                                           std::shared_ptr<Message_bus> bus, Callback callback,
                                                           Playback_status status, std::string endpoint)
    : Data_receiver_writer(settings, std::move(description), std::move(bus), std::move(callback), status),
      endpoint_(std::move(endpoint)) {
    warn_unused_class_settings(this->settings(), class_name);
}

// Called here because virtual calls reach this class's disconnect only until this destructor body
// ends.
Data_receiver_network_writer::~Data_receiver_network_writer() { stop(); }

bool Data_receiver_network_writer::connect() {
    log::Entry(log::Severity::Debug)
        .write(format(Text::format("%s: Connect to network writer '%s'."), description().owner_name, sink_name()));
    // The runner goes before the receiver does, so the loop may use `this`.
    auto processor = std::make_shared<Processor>([this](const Data_ptr& message) { enqueue(message); });
    auto server = std::make_shared<Server>(ext::zmq::socket_kind::sub, endpoint_, std::move(processor),
                                           poll_timeout_ms, -1, ext::zmq::no_socket_hook(),
                                           ext::zmq::no_socket_hook());
    auto runner = ext::bst::asio::Io_service_context::instance()->make_runner(
        std::make_shared<run::Blocking_runnable_wrapper<Server>>(std::move(server)), 1);
    std::unique_ptr<run::Runnable_runner> previous;
    {
        std::lock_guard lock(loop_mutex_);
        previous = std::exchange(loop_runner_, std::move(runner));
    }
    // Destroying the old runner can wait up to one poll timeout for its loop, so it happens after
    // loop_mutex_ is released.
    previous.reset();
    // Messages that arrive before the send runnable starts wait in the base's queue of three: if
    // five come, the two oldest are dropped and counted as skipped.
    return Data_receiver_writer::connect();
}

void Data_receiver_network_writer::disconnect() {
    std::unique_ptr<run::Runnable_runner> runner;
    {
        std::lock_guard lock(loop_mutex_);
        // The move leaves loop_runner_ null, so a repeated call skips the loop part and goes
        // straight to the base.
        runner = std::move(loop_runner_);
    }
    if (runner) {
        log::Entry(log::Severity::Debug)
            .write(format(Text::format("%s: Disconnect from network writer '%s'"), description().owner_name,
                          sink_name()));
        // Ended before the base disconnects, so the loop no longer enqueues once the send runnable
        // stops.
        runner.reset();
    }
    Data_receiver_writer::disconnect();
}

} // namespace tavin::lyr::prs
