/*
 * Spreads control messages to three outputs: the socket to the clients, the event signal and the
 * bus nodes in receivers_. Messages reach publish from bus requests through receive, from bare
 * event types through publish_event, and from log records through a Boost.Log sink. Publishing can
 * itself log, so a per-thread depth count drops records that arise inside publish, which would
 * otherwise loop. A gate shared with the sink's handler keeps late records away from a node being
 * destroyed. install_log_forwarding reads the minimum severity once, so log_events_option must
 * have its value before that call.
 */
#include "tavin/lyr/msg/system_v2/pimpl/events_service.h"

#include <exception>
#include <string>
#include <utility>

#include <boost/log/attributes/value_extraction.hpp>
#include <boost/log/core.hpp>
#include <boost/log/sinks/unlocked_frontend.hpp>
#include <boost/make_shared.hpp>

#include "tavin/ext/zmq/socket_hook.h"
#include "tavin/ext/zmq/socket_kind.h"
#include "tavin/ext/zmq/zmq_client.h"
#include "tavin/log/forwarding_backend.h"
#include "tavin/log/severity_attribute.h"
#include "tavin/msg/controlmessages/v1/response.h"
#include "tavin/msg/zmq/safe_transcoder.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/Events.pb.h"
#include "tavin/po/enum_option.h"

namespace tavin::lyr::msg::system_v2::pimpl {

namespace logging = boost::log;
namespace pbc = tavin::pb::controlmessages::v1;

namespace {

// Whether this thread is inside Events_service::publish.
thread_local int publish_depth = 0;

// A count and not a flag, because a slot of the event signal may call publish again on the same
// thread: the depth goes 1, 2, 1, and the outer publish stays marked until it ends. The destructor
// also restores the depth when publish throws. A copy would lower the count twice, so copying is
// deleted.
struct Publish_scope {
    Publish_scope() noexcept { ++publish_depth; }
    ~Publish_scope() { --publish_depth; }
    Publish_scope(const Publish_scope&) = delete;
    Publish_scope& operator=(const Publish_scope&) = delete;
};

using Log_sink = logging::sinks::unlocked_sink<log::Forwarding_backend>;
using Event_publisher =
    ext::zmq::Zmq_client<Control_message_safe, tavin::msg::zmq::Safe_transcoder<Control_message_safe>>;

pbc::events::LogMessageEventMessage::Severity to_protocol(log::Severity severity) {
    switch (severity) {
    case log::Severity::Debug: return pbc::events::LogMessageEventMessage::SEV_DEBUG;
    case log::Severity::Info: return pbc::events::LogMessageEventMessage::SEV_INFO;
    case log::Severity::Warning: return pbc::events::LogMessageEventMessage::SEV_WARNING;
    case log::Severity::Error: return pbc::events::LogMessageEventMessage::SEV_ERROR;
    case log::Severity::Fatal: return pbc::events::LogMessageEventMessage::SEV_FATAL;
    }
    // Reached only for a value outside the enumerators above; such a record goes out as Info.
    return pbc::events::LogMessageEventMessage::SEV_INFO;
}

// The LOG_MESSAGE event of a record: severity mapped one to one when
// present, multiplicity only when not 1.
Control_message_safe make_log_message_event(const log::Forwarded_record& record) {
    auto message = std::make_shared<pbc::MessageBase>();
    auto* event = message->add_events();
    event->set_type(pbc::events::LOG_MESSAGE);
    auto* log_message = event->mutable_logmessageevent();
    log_message->set_message(std::string(record.message));
    // A record without a severity leaves the field unset instead of claiming one.
    if (record.severity) log_message->set_severity(to_protocol(*record.severity));
    if (record.multiplicity != 1) log_message->set_multiplicity(record.multiplicity);
    return std::make_shared<Control_message_holder>(std::move(message));
}

} // namespace

// The socket to the clients.
struct Events_service::Publisher {
    // Binds at once and pauses briefly, so that subscribers can join.
    explicit Publisher(const std::string& events_url)
        : client(ext::zmq::socket_kind::pub, events_url, 250, ext::zmq::no_socket_hook(), ext::zmq::no_socket_hook()) {}
    Event_publisher client;
};

// Holds what connects the logging core to publish. The logging core shares ownership of the
// installed sink, and with it the backend and its handler, so these can outlive this struct; the
// node itself holds the only lasting strong reference to the gate.
struct Events_service::Log_forwarding {
    Log_forwarding(std::shared_ptr<sys::detail::Delivery_gate> gate_, log::Forwarding_backend::Handler handler)
        : gate(std::move(gate_)), backend(boost::make_shared<log::Forwarding_backend>(std::move(handler))) {}

    // Lets records into publish until the node goes; closing waits for a
    // record that is being published.
    std::shared_ptr<sys::detail::Delivery_gate> gate;
    // Must stay declared before the sink, whose initializer uses it.
    boost::shared_ptr<log::Forwarding_backend> backend;
    boost::shared_ptr<Log_sink> sink = boost::make_shared<Log_sink>(backend);
    std::atomic<std::uint64_t> failures{0};
    std::atomic<bool> installed{false};
};

Events_service::Events_service() : log_events_option(make_log_events_option()) {
    // Made first because two places need it: the struct owns it, while the handler has a weak
    // reference and so does not keep it alive after the node.
    auto gate = std::make_shared<sys::detail::Delivery_gate>();
    // The backend may still hand on a record after the node is gone (the
    // logging core keeps the sink until that record is done): the function
    // touches the node only through the open gate.
    log_forwarding_ = std::make_unique<Log_forwarding>(
        gate, [this, weak_gate = std::weak_ptr(gate)](const log::Forwarded_record& record) {
            // A record logged while this thread publishes would publish
            // inside publish: dropped.
            if (publish_depth > 0) return;
            // Fails once the node and its gate are destroyed. While the node is being destroyed
            // the gate still exists, and pass decides whether the record may enter.
            const auto open = weak_gate.lock();
            if (!open) return;
            open->pass([&] {
                try {
                    publish(make_log_message_event(record));
                } catch (...) {
                    // Logging it would come straight back here.
                    log_forwarding_->failures.fetch_add(1, std::memory_order_relaxed);
                }
            });
        });
}

// The order matters. Removing the sink stops the supply of new records, closing the gate waits for
// one that is still being published, and then the node leaves the bus. The socket goes last,
// because publish may use it until then.
Events_service::~Events_service() {
    if (log_forwarding_->installed.load()) logging::core::get()->remove_sink(log_forwarding_->sink);
    log_forwarding_->gate->close();
    detach();
    std::lock_guard lock(publisher_mutex_);
    publisher_.reset();
}

const std::string& Events_service::service_id() {
    static const std::string id = "EVENT_SERVICE";
    return id;
}

po::Option<log::Severity> Events_service::make_log_events_option() {
    return {"log-events", log::Severity::Info,
            po::enum_option_description<log::Severity>(Text("Minimum severity of log messages to send as events"))};
}

// The new publisher replaces the old one even when it could not bind; the result tells the caller
// which case it is.
bool Events_service::set_publisher(const std::string& events_url) {
    // Built before the lock is taken, because the constructor pauses and would hold up publish for
    // that time.
    auto publisher = std::make_unique<Publisher>(events_url);
    // Asked before the swap, since afterwards the local pointer holds the previous publisher.
    const bool bound = publisher->client.connected();
    std::lock_guard lock(publisher_mutex_);
    // The previous publisher is destroyed on return, after the lock is released, because the lock
    // was declared later than the pointer.
    publisher_.swap(publisher);
    return bound;
}

void Events_service::register_on(std::shared_ptr<sys::System_bus> bus) {
    attach(service_id(), std::move(bus), {pbc::DISCOVER_SYSTEMS});
}

void Events_service::install_log_forwarding() {
    auto& forwarding = *log_forwarding_;
    // The exchange lets exactly one caller go on, even when several arrive at once, so the sink is
    // added a single time.
    if (forwarding.installed.exchange(true)) return;
    // Copied into the filter, so changing the option afterwards has no effect on the installed
    // sink.
    const log::Severity minimum = log_events_option.value;
    forwarding.sink->set_filter([minimum](const logging::attribute_value_set& attributes) {
        const auto severity = log::severity_of(attributes);
        // A record without a severity is rejected as well.
        return severity && *severity >= minimum;
    });
    logging::core::get()->add_sink(forwarding.sink);
}

// Adds the exceptions caught in the handler to the failures the backend counts itself. A caught
// exception does not leave the handler. The two numbers are read one after the other, so under
// load the sum is not an exact snapshot.
std::uint64_t Events_service::log_event_failures() const noexcept {
    return log_forwarding_->failures.load(std::memory_order_relaxed) + log_forwarding_->backend->failures();
}

void Events_service::publish(const Control_message_safe& message) {
    if (!message) return;
    // Opened before anything that could log, so that the socket, the signal and the bus sends are
    // all covered.
    Publish_scope scope;
    {
        std::lock_guard lock(publisher_mutex_);
        // Not connected, or a full queue: the clients miss this one.
        if (publisher_) (void)publisher_->client.send(message);
    }
    // Emitted with neither mutex of the node held, so a slot may call set_publisher or
    // add_event_receiver.
    event_signal_(message);
    // One bus message is shared by all receivers; its type is extracted once, before the first
    // send.
    auto system_message = std::make_shared<sys::Message>(message);
    sys::Message_type_extractor::extract(*system_message);
    // Held across the sends, so a node added meanwhile waits and gets its first event with the
    // next publish.
    std::lock_guard lock(receivers_mutex_);
    for (const auto receiver : receivers_) send_to(receiver, system_message);
}

// The number is cast without a check, so the caller must pass a valid EventType value. The event
// carries its type and no further content.
void Events_service::publish_event(int event_type) {
    auto message = std::make_shared<pbc::MessageBase>();
    message->add_events()->set_type(static_cast<pbc::events::EventType>(event_type));
    publish(std::make_shared<Control_message_holder>(std::move(message)));
}

// Duplicates are not filtered: a node added twice is sent each event twice.
void Events_service::add_event_receiver(util::bus::Node_id node) {
    std::lock_guard lock(receivers_mutex_);
    receivers_.push_back(node);
}

void Events_service::receive(const sys::Message_ptr& message) {
    if (!message || !message->message) return;
    if (!message->is_response) {
        // Published before the write lock is taken, since those who get the message may lock it
        // themselves.
        publish(message->message);
        auto writer = message->message->write();
        // Called for its side effect: it gives the request a response with nothing further filled
        // in. A message without a request goes back unchanged.
        if (writer->has_request()) tavin::msg::controlmessages::v1::mutable_response_for_request(*writer);
    }
    reply(message);
}

} // namespace tavin::lyr::msg::system_v2::pimpl
