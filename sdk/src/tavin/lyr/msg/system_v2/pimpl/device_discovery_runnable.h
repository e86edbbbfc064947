#pragma once
// tavin::lyr::msg::system_v2::pimpl::Device_discovery_runnable: one device
// discovery. Its shot asks every discoverer of the map to discover, offers
// every message any discoverer reports to every discoverer again
// (rediscovery), hands the messages that name a discovered device to the
// report callback, and returns when no discoverer call is queued or
// running.
//
// The calls go through a message bus of the runnable's own whose deliveries
// are tasks of a five-worker executor taking them strictly in sending
// order: up to five calls run at once, on the same discoverer too, so
// discoverers must take concurrent calls. The report callback is entered
// from those workers, possibly several at once.
//
// One run starts at most `call_limit` discoverer calls, first discoveries
// included: past it no further rediscovery is offered (logged once at
// Warning) and the run ends when the calls in flight return, so a
// discoverer that reports something new for every message it is offered
// cannot keep a run going for ever. A discoverer's exception is logged at
// Error and counts as the end of its call.
//
// Thread-safe: `stop` may come from any thread, also before `run`; no
// further call starts after it, the calls in flight are awaited, then run()
// returns. The map and the callback are borrowed: the owner keeps them
// unchanged until run() has returned. Lock order: the caller's map lock,
// the bus lock (briefly), the executor's queue lock; the pending-count
// mutex is never held while calling out.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "tavin/core/control_message_safe.h"
#include "tavin/run/single_shot_runnable.h"

namespace tavin::res {
class Discoverer;
}

namespace tavin::lyr::msg::system_v2::pimpl {

// What one discoverer call gets: the discoverer and, for a rediscovery, the
// reported message (empty for a first discovery).
struct Device_discovery_message {
    std::shared_ptr<res::Discoverer> discoverer;
    Control_message_safe message;
};

class Device_discovery_runnable : public run::Single_shot_runnable<> {
public:
    // Discoverers by id, called in ascending id order.
    using Discoverer_map = std::map<std::string, std::shared_ptr<res::Discoverer>>;
    // Takes a reported message that names a discovered device.
    using Report_callback = std::function<void(const Control_message_safe&)>;

    // Calls one run may start.
    static constexpr std::uint64_t call_limit = 10000;

    // Borrows the map and the callback; starts the executor's workers on the
    // process thread pool (throws Invalid_pointer without one).
    Device_discovery_runnable(const Discoverer_map& discoverers, const Report_callback& report);
    // Disconnects the receivers and stops the executor. Not from a
    // discoverer call.
    ~Device_discovery_runnable() override;

    Device_discovery_runnable(const Device_discovery_runnable&) = delete;
    Device_discovery_runnable& operator=(const Device_discovery_runnable&) = delete;

    // No further call starts, also when run() has not begun yet; returns
    // once a run in progress has ended.
    void stop() override;

    // The callback handed to every discoverer call: passes a message naming
    // a discovered device (first event DISCOVERED_DEVICE, a device with both
    // DeviceId and DiscovererId) to the report callback, then offers the
    // message to every discoverer.
    void report(const Control_message_safe& message);

    // Whether a stop was asked: no further call starts.
    bool draining() const;
    // Discoverer calls this runnable has started so far.
    std::uint64_t started_calls() const;

protected:
    void shot() override;

private:
    struct Impl;

    // Counts a call about to be sent; false once stopped or at the limit.
    bool begin_task();
    // Counts a call down; the last wakes the shot.
    void end_task();
    // Offers the message (empty: a first discovery) to every discoverer.
    void send_to_every_discoverer(const Control_message_safe& message);
    void on_discover(const Device_discovery_message& message);
    void on_rediscover(const Device_discovery_message& message);

    const Discoverer_map& discoverers_;
    const Report_callback& report_callback_;
    std::unique_ptr<Impl> impl_;
};

// Whether the message names a discovered device: its first event is
// DISCOVERED_DEVICE with a device that has a DeviceId and a DiscovererId.
// Reads under the message's shared lock.
bool names_discovered_device(const Control_message_safe& message);

} // namespace tavin::lyr::msg::system_v2::pimpl
