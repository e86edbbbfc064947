/*
 * Broadcasts discovery requests in a loop and passes the answers on to the control pipe. The loop
 * in run() drives two discoverers, both given the address at which the pull server from
 * get_runnables() receives; that server hands each message to forward(), which filters it. The
 * broadcast loop and the server are separate, so pausing stops the broadcasts but not the
 * forwarding of answers. The running, paused and pending-stop flags share state_mutex_, and layer
 * events are raised after it is released.
 */
#include "tavin/lyr/msg/sys/discovery_layer.h"

#include "tavin/ext/zmq/simple_processor.h"
#include "tavin/ext/zmq/socket_hook.h"
#include "tavin/ext/zmq/socket_kind.h"
#include "tavin/ext/zmq/zmq_server.h"
#include "tavin/log/entry.h"
#include "tavin/lyr/msg/sys/service_addresses.h"
#include "tavin/msg/zmq/safe_transcoder.h"
#include "tavin/net/discover/discoverer.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/Events.pb.h"
#include "tavin/po/options.h"
#include "tavin/run/runnable_wrapper_with_type.h"

namespace tavin::lyr::msg::sys {

namespace pbc = pb::controlmessages::v1;

namespace {

using Forwarder = ext::zmq::Simple_processor<Control_message_safe>;
using Pull_server =
    ext::zmq::Zmq_server<Control_message_safe, Forwarder, tavin::msg::zmq::Safe_transcoder<Control_message_safe>>;

// Whether the message is a discovery answer and nothing else.
bool only_discovered_systems(const pbc::MessageBase& message) {
    // One foreign event is enough to refuse the whole message: two DISCOVERED_SYSTEM events plus
    // one of another type give false. A message without events is refused too, since the loop
    // below would otherwise accept it.
    if (message.has_request() || message.has_response() || message.events_size() == 0) return false;
    for (const auto& event : message.events())
        if (event.type() != pbc::events::DISCOVERED_SYSTEM) return false;
    return true;
}

} // namespace

Discovery_layer::Discovery_layer(Cycle cycle)
    : cycle_(cycle),
      address_(default_discoverer_url()),
      control_pipe_(contracts::make_control_message_pipe("control_pipe", 4)),
      drop_limiter_(boost::posix_time::minutes(1)) {
    // The address must be settled before the add_service calls below, as both discoverers and the
    // later pull server have to name the same one.
    if (const auto url = read_discoverer_url(po::variables())) address_ = *url;
    log::Entry(log::Severity::Debug)
        .write(format(Text::format("The address of the discoverer service is %s."), address_));
    container_.add_pipe(control_pipe_, 2);
    discoverer_5555_ = std::make_shared<net::discover::Discoverer>(2);
    discoverer_5555_->add_service(address_);
    discoverer_4444_ = std::make_shared<net::discover::Discoverer>(1);
    discoverer_4444_->add_service(address_);
}

Discovery_layer::~Discovery_layer() { stop(); }

std::vector<std::shared_ptr<run::Runnable>> Discovery_layer::get_runnables() {
    // The callback holds a plain `this`, so the runnable must have stopped before the layer is
    // destroyed.
    auto forwarder = std::make_shared<Forwarder>([this](const Control_message_safe& message) { forward(message); });
    // Poll 500 ms, never re-created for lack of traffic.
    auto server = std::make_shared<Pull_server>(ext::zmq::socket_kind::pull, address_, std::move(forwarder), 500, -1,
                                                ext::zmq::max_message_size_hook(ext::zmq::discovery_answer_size_limit),
                                                ext::zmq::no_socket_hook());
    return {std::make_shared<run::Runnable_wrapper_with_type<Pull_server, run::Runnable::blocking>>(std::move(server))};
}

void Discovery_layer::forward(const Control_message_safe& message) {
    if (!message) return;
    bool pass = false;
    {
        // The reader's scope ends before the message is sent, so this function holds no read
        // access while receivers handle it.
        auto reader = message->read();
        // An empty message is dropped silently, without the warning below.
        if (reader->ByteSizeLong() == 0) return;
        pass = only_discovered_systems(*reader);
    }
    if (pass) {
        control_pipe_->flow_model()->send(message);
        return;
    }
    log::Entry entry(log::Severity::Warning);
    {
        // The limiter keeps state between calls, hence the mutex; the entry is written after it is
        // released.
        std::lock_guard lock(drop_mutex_);
        drop_limiter_.apply(entry);
    }
    entry.write(Text("Discovery_layer: dropped a pushed message that is not a discovered-system event"));
}

void Discovery_layer::run() {
    {
        std::lock_guard lock(state_mutex_);
        // A stop() that came before run() cancels this run: it returns without a Start event or a
        // broadcast and uses up the flag, so the next run() can proceed.
        if (stop_pending_) {
            stop_pending_ = false;
            return;
        }
        running_ = true;
        paused_ = false;
    }
    layer_events_(pimpl::Layer_event::Start);
    // The first broadcast goes out at once, before any wait. While paused the cycles keep their
    // pace and just skip the broadcast.
    do {
        if (!paused()) {
            discoverer_5555_->broadcast();
            discoverer_4444_->broadcast();
        }
    } while (wait_while_running());
    std::lock_guard lock(state_mutex_);
    // The stop() that ended the loop also set this flag; left set, it would cancel the next run().
    stop_pending_ = false;
}

// Sleeps for one cycle in slices and tells whether to go on. With waits = 3 and wait = 2 s, a
// cycle lasts about 6 s, unless stop() ends it early; with waits = 0 it returns at once.
bool Discovery_layer::wait_while_running() {
    std::unique_lock lock(state_mutex_);
    for (int i = 0; i < cycle_.waits && running_; ++i)
        state_changed_.wait_for(lock, cycle_.wait, [this] { return !running_; });
    return running_;
}

// Wakes the loop but does not wait for run() to return. The Stop event is raised on each call,
// even when nothing runs.
void Discovery_layer::stop() {
    {
        std::lock_guard lock(state_mutex_);
        running_ = false;
        paused_ = false;
        stop_pending_ = true;
    }
    state_changed_.notify_all();
    layer_events_(pimpl::Layer_event::Stop);
}

void Discovery_layer::pause() {
    {
        std::lock_guard lock(state_mutex_);
        paused_ = true;
    }
    layer_events_(pimpl::Layer_event::Pause);
}

// Does not wake the loop, so broadcasting starts again at the next cycle.
void Discovery_layer::resume() {
    {
        std::lock_guard lock(state_mutex_);
        paused_ = false;
    }
    layer_events_(pimpl::Layer_event::Resume);
}

bool Discovery_layer::running() const {
    std::lock_guard lock(state_mutex_);
    return running_;
}

bool Discovery_layer::paused() const {
    std::lock_guard lock(state_mutex_);
    return paused_;
}

} // namespace tavin::lyr::msg::sys
