#pragma once
// tavin::lyr::msg::system_v2::pimpl::Statistics_client_node: keeps the
// application supplied with the connection statistics of a running
// pipeline: while the system's pipeline runs it sends
// GET_CONNECTION_STATISTICS through the layer's network client every
// interval ("v2-request-statistics-interval", 5 s). It never reads the
// answers; they travel like every answer of the layer.
//
// Enabled by a GET_RUNNING_STATE answer or a NEW_PIPELINE_STATE event
// saying RUNNING; disabled by NO_PIPELINE (answer or event), by a STOPPED
// answer and by every layer event. The client layer makes it only when
// "v2-request-statistics" is on.
//
// Thread-safe: ticks, answers, events and layer events take the node
// mutex; requests are sent after it is released.

#include <cstdint>
#include <memory>
#include <mutex>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "tavin/lyr/msg/sys/node.h"
#include "tavin/lyr/msg/sys/timer_connection.h"
#include "tavin/lyr/msg/sys/pimpl/layer_event.h"
#include "tavin/lyr/msg/sys/system_bus.h"
#include "tavin/po/enable_option.h"
#include "tavin/po/option.h"

namespace tavin::lyr::msg::system_v2::pimpl {

class Statistics_client_node : public sys::Node<Statistics_client_node, sys::System_bus> {
public:
    Statistics_client_node();
    ~Statistics_client_node();

    // "request-statistics" (on) and "request-statistics-interval" (5 s).
    static po::Option<po::Enable_option> make_request_option();
    static po::Option<boost::posix_time::time_duration> make_interval_option();

    // Registers the node, without a name, for GET_RUNNING_STATE.
    void register_on(std::shared_ptr<sys::System_bus> bus);
    // Addresses the requests to the network client and ticks with the
    // timer (without one, the caller drives on_timer).
    void start(util::bus::Node_id network_client, const std::shared_ptr<util::Period_timer>& timer);
    void set_interval(boost::posix_time::time_duration interval);

    void on_layer_event(sys::pimpl::Layer_event event);
    void on_timer(const boost::posix_time::ptime& now);
    // GET_RUNNING_STATE answers, and events forwarded by the events client.
    void receive(const sys::Message_ptr& message);

    bool enabled() const;

    po::Option<po::Enable_option> request_option;
    po::Option<boost::posix_time::time_duration> interval_option;

private:
    mutable std::mutex mutex_;  // guards everything below
    bool enabled_ = false;
    boost::posix_time::ptime last_request_;
    std::int32_t request_counter_ = 0;
    util::bus::Node_id network_client_ = 0;
    boost::posix_time::time_duration interval_;
    sys::Timer_connection timer_;
};

} // namespace tavin::lyr::msg::system_v2::pimpl
