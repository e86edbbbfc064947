#pragma once
// tavin::lyr::msg::system_v2::pimpl::Events_service: "EVENT_SERVICE" on the
// server's system bus, the one way events leave a server. `publish` sends a
// control message to the clients over the PUB socket at the events address
// (the control port plus one), then to the in-process slots of the event
// signal, then to the system-bus nodes registered as event receivers. The
// node also answers DISCOVER_SYSTEMS (the request is published as it is and
// answered with an empty response) and forwards log records at or above
// "v2-log-events" as LOG_MESSAGE events.
//
// Thread-safe. `publish` runs in the caller's thread (for log records the
// thread that logged); the publisher lock serialises socket sends, the
// receivers lock guards the receiver list, and the signal is emitted with
// neither held, so a slot may publish or log again. A record logged by a
// thread that is already publishing is dropped, never published
// recursively.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tavin/core/control_message_safe.h"
#include "tavin/core/signal.h"
#include "tavin/log/severity.h"
#include "tavin/lyr/msg/sys/node.h"
#include "tavin/lyr/msg/sys/system_bus.h"
#include "tavin/po/option.h"

namespace tavin::lyr::msg::system_v2::pimpl {

class Events_service : public sys::Node<Events_service, sys::System_bus> {
public:
    using Event_signal = Signal<void(const Control_message_safe&)>;

    // Makes the option record, the signal and the log sink (not yet added
    // to the logging core).
    Events_service();
    // Removes the log sink from the logging core first, so no record
    // reaches the node afterwards.
    ~Events_service();

    // "EVENT_SERVICE".
    static const std::string& service_id();
    // Option "log-events" (default Info).
    static po::Option<log::Severity> make_log_events_option();

    // Binds a PUB socket at the events address, replacing any earlier one.
    // A socket that fails to open stays closed: events then reach the
    // signal and the receivers only. Answers whether the socket bound.
    bool set_publisher(const std::string& events_url);
    // Registers the node for DISCOVER_SYSTEMS.
    void register_on(std::shared_ptr<sys::System_bus> bus);
    // Adds the log sink to the logging core, passing records whose
    // "Severity" is at least the option's value. Once; later calls do
    // nothing.
    void install_log_forwarding();

    // Publishes the message (see above); an empty message is ignored. An
    // error of the socket (other than a full queue) is thrown.
    void publish(const Control_message_safe& message);
    // Publishes a message holding one event of the type and nothing else.
    void publish_event(int event_type);
    // Delivers every later publication to that system-bus node as well.
    void add_event_receiver(util::bus::Node_id node);

    // The DISCOVER_SYSTEMS handler.
    void receive(const sys::Message_ptr& message);

    Event_signal& event_signal() noexcept { return event_signal_; }
    // LOG_MESSAGE events that could not be published (socket errors).
    std::uint64_t log_event_failures() const noexcept;

    po::Option<log::Severity> log_events_option;

private:
    struct Publisher;
    struct Log_forwarding;

    Event_signal event_signal_;
    std::mutex publisher_mutex_;  // guards publisher_ and its sends
    std::unique_ptr<Publisher> publisher_;
    std::mutex receivers_mutex_;  // guards receivers_
    std::vector<util::bus::Node_id> receivers_;
    std::unique_ptr<Log_forwarding> log_forwarding_;
};

} // namespace tavin::lyr::msg::system_v2::pimpl
