#pragma once
// tavin::lyr::msg::system_v2::pimpl::Device_discovery_node:
// "DEVICE_DISCOVERY_SERVICE" on the server's system bus. It finds the
// devices a pipeline could use by running the device discoverers of the
// extensions and of the component plug-ins (a Device_discovery_runnable on
// a pool thread) and publishes every message they report as an event.
//
//   DISCOVER_DEVICES  answered at once with an empty response; the devices
//                     come as events. Within the maximum cache age of the
//                     latest reported device, the remembered messages are
//                     published again instead; during a discovery, the
//                     messages reported so far are.
//   LOAD_COMPONENTS   only the answered request that the component manager
//                     forwards flagged as response: the discoverers are
//                     rebuilt and a fresh discovery runs, cache or not. It
//                     is not answered here.
//
// A discovery publishes DEVICE_DISCOVERY_STARTED, empties the cache, runs
// every discoverer, and publishes DEVICE_DISCOVERY_STOPPED. Discoverers are
// keyed by id; an extension discoverer wins over a plug-in discoverer of
// the same id.
//
// Thread-safe. One discovery runs at a time (a later job waits for it); it
// reads the discoverer map under its shared lock, which a rebuild takes
// exclusively. A posted job holds only a weak reference to the node's
// state: destruction cancels a job not yet started, stops a running
// discovery and waits for it. Events are emitted with no lock of the node
// held.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "tavin/core/control_message_safe.h"
#include "tavin/core/signal.h"
#include "tavin/lyr/msg/sys/node.h"
#include "tavin/lyr/msg/sys/system_bus.h"
#include "tavin/po/option.h"

namespace tavin::res {
class Discoverer;
}
namespace tavin::time {
class Clock;
}

namespace tavin::lyr::msg::system_v2::pimpl {

class Device_discovery_node : public sys::Node<Device_discovery_node, sys::System_bus> {
public:
    using Discoverer_list = std::vector<std::shared_ptr<res::Discoverer>>;
    // Makes discoverers; may throw.
    using Discoverer_source = std::function<Discoverer_list()>;
    using Event_signal = Signal<void(const Control_message_safe&)>;

    // Discoverers from the process extension manager (none while no
    // extensions are loaded) and the process component manager.
    Device_discovery_node();
    // Takes the extension discoverers once, now, and the plug-in ones at
    // each rebuild; builds the discoverer map. The clock dates the cache
    // (the UTC clock when none is given).
    Device_discovery_node(Discoverer_source extension_discoverers, Discoverer_source plugin_discoverers,
                          std::shared_ptr<time::Clock> clock = nullptr);
    // Cancels a job not yet started, stops a running discovery and waits
    // until it has left the node.
    ~Device_discovery_node();

    // "DEVICE_DISCOVERY_SERVICE".
    static const std::string& service_id();
    // Option "maximum-device-discovery-cache-age" (a positive duration,
    // default 30 s).
    static po::Option<boost::posix_time::time_duration> make_cache_age_option();

    // Registers the node for DISCOVER_DEVICES and LOAD_COMPONENTS.
    void register_on(std::shared_ptr<sys::System_bus> bus);
    // Takes the option's value, once it is loaded. Thread-safe.
    void apply_cache_age_option();

    // Device events, DEVICE_DISCOVERY_STARTED and DEVICE_DISCOVERY_STOPPED;
    // the layer connects its event service. Emitted on pool and executor
    // threads.
    Event_signal& event_signal() noexcept;

    // The system bus handler.
    void receive(const sys::Message_ptr& message);

    // Rebuilds the discoverer map from the extension discoverers and new
    // plug-in discoverers; waits for a running discovery. A failing source
    // is logged at Error and contributes nothing.
    void reload_discoverers();
    // Publishes the cache again when a discovery runs or, with
    // `cache_allowed`, while the cache is younger than the maximum age;
    // otherwise posts a discovery job.
    void request_discovery(bool cache_allowed);
    // The ids in the discoverer map, in order.
    std::vector<std::string> discoverer_ids() const;

    po::Option<boost::posix_time::time_duration> cache_age_option;

private:
    struct State;

    std::shared_ptr<State> state_;
};

} // namespace tavin::lyr::msg::system_v2::pimpl
