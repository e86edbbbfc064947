/*
 * Runs one device discovery as a chain of counted calls on a message bus. The shot sends the
 * discoverers a message without content; what they report returns through report, which sends it
 * to the discoverers again. begin_task raises the pending count before a send, end_task lowers it
 * when the call has returned or was refused, and the shot sleeps until the count is zero. A
 * discoverer that reports from inside its call has the follow-up calls counted before its own call
 * is counted down, so the count cannot reach zero between the two.
 */
#include "tavin/lyr/msg/system_v2/pimpl/device_discovery_runnable.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <utility>

#include "tavin/log/entry.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/Discovery.pb.h"
#include "tavin/pb/controlmessages/v1/Events.pb.h"
#include "tavin/res/discoverer.h"
#include "tavin/util/bus/dummy_statistics_computer.h"
#include "tavin/util/bus/message_bus.h"
#include "tavin/util/bus/simple_node_id_provider.h"
#include "tavin/util/exec/executor.h"

namespace tavin::lyr::msg::system_v2::pimpl {

namespace {

namespace pbe = tavin::pb::controlmessages::v1::events;

// Bus types: a first discovery, or a rediscovery of a reported message.
constexpr int discover_type = 0;
constexpr int rediscover_type = 1;

// The presence of a reported message alone picks the receiver: an empty one gives type 0 and ends
// in on_discover, a filled one gives type 1 and ends in on_rediscover.
struct Discovery_type_of {
    int operator()(const Device_discovery_message& message) const noexcept {
        return message.message ? rediscover_type : discover_type;
    }
};

// Each delivery is one task of a five-worker executor that takes its tasks
// strictly in push order.
class Fifo_executor_scheduler {
public:
    // The task holds the signal by shared pointer, so the signal outlives the wait in the queue.
    // The result of the push goes back to the bus, and send_to_every_discoverer relies on a
    // refused push showing up as zero deliveries.
    template <typename Message, typename Signal>
    bool schedule(const Message& message, const std::shared_ptr<Signal>& signal,
                  const util::bus::Delivery_keys& keys) {
        // A copy of the message, not a `const` one, so moves of the task
        // do not copy it.
        return executor_.push([message = message, signal] { (*signal)(message); }, keys.sender, keys.receiver,
                              keys.kind);
    }

private:
    util::exec::Executor<util::exec::Fifo<std::uint32_t>, 5> executor_;
};

using Discovery_bus = util::bus::Message_bus<Device_discovery_message, int, Discovery_type_of,
                                             util::bus::Simple_node_id_provider,
                                             util::bus::Dummy_statistics_computer, Fifo_executor_scheduler>;

void log_line(log::Severity severity, const Text& text) noexcept {
    try {
        log::Entry(severity).write(text);
    } catch (...) {
        // A failure to log must not keep a call from being counted down.
    }
}

// Has its own try block because building the text can throw before log_line is entered, and an
// exception leaving a noexcept function would end the process.
void log_failure(const char* format_text, const char* what) noexcept {
    try {
        log_line(log::Severity::Error, format(Text::format(format_text), std::string(what)));
    } catch (...) {
    }
}

} // namespace

struct Device_discovery_runnable::Impl {
    std::mutex count_mutex;  // guards the four fields below
    std::condition_variable count_zero;
    std::uint64_t pending = 0;  // calls queued or running
    std::uint64_t started = 0;  // calls started in this run
    bool stopped = false;
    bool limit_reached = false;

    // Declared before the receivers: they disconnect first, then the bus's
    // executor stops.
    Discovery_bus bus;
    util::bus::Node_id sender = 0;
    // Built once in the constructor and passed to all discoverer calls; it captures the runnable,
    // so it must not be called after the runnable is gone.
    res::Discoverer::Report report;
    util::bus::Receiver_node_handle discover_receiver;
    util::bus::Receiver_node_handle rediscover_receiver;
};

Device_discovery_runnable::Device_discovery_runnable(const Discoverer_map& discoverers, const Report_callback& report)
    : run::Single_shot_runnable<>(0.0, 0.1, start_at_once),
      discoverers_(discoverers),
      report_callback_(report),
      impl_(std::make_unique<Impl>()) {
    impl_->sender = impl_->bus.node_id_provider().next_id();
    impl_->report = [this](const Control_message_safe& message) { this->report(message); };
    // Each bus type gets exactly one receiver, so one send leads to one handler call and one
    // end_task. A second receiver for the same type would count a single call down twice.
    impl_->discover_receiver =
        impl_->bus.add_receiver_node([this](const Device_discovery_message& message) { on_discover(message); }, 0);
    impl_->bus.add_receiver(impl_->discover_receiver.node_id(), {discover_type});
    impl_->rediscover_receiver =
        impl_->bus.add_receiver_node([this](const Device_discovery_message& message) { on_rediscover(message); }, 0);
    impl_->bus.add_receiver(impl_->rediscover_receiver.node_id(), {rediscover_type});
}

// The stop has to happen here, while impl_ still exists: a running shot and the handlers use its
// mutex and count, and the base class destructor runs only after the members are gone.
Device_discovery_runnable::~Device_discovery_runnable() { stop(); }

void Device_discovery_runnable::stop() {
    {
        // The flag is set first, so that calls still in flight cannot start new ones while the
        // base class waits for the run. The lock is released before that wait, because the shot
        // and end_task need the same mutex to finish.
        std::lock_guard lock(impl_->count_mutex);
        impl_->stopped = true;
    }
    run::Single_shot_runnable<>::stop();
}

bool Device_discovery_runnable::draining() const {
    std::lock_guard lock(impl_->count_mutex);
    return impl_->stopped;
}

std::uint64_t Device_discovery_runnable::started_calls() const {
    std::lock_guard lock(impl_->count_mutex);
    return impl_->started;
}

void Device_discovery_runnable::shot() {
    {
        std::lock_guard lock(impl_->count_mutex);
        impl_->pending = 0;
    }
    // The null message makes this the first round, which goes to on_discover.
    send_to_every_discoverer(nullptr);
    std::unique_lock lock(impl_->count_mutex);
    // The count may touch zero during the first round, when one call ends before the next is sent;
    // that does no harm, as the wait begins after the whole round. With an empty map, or after a
    // stop, the count is still zero and the wait returns at once.
    impl_->count_zero.wait(lock, [this] { return impl_->pending == 0; });
}

// With call_limit at 10000, the call that finds started at 9999 raises it to 10000 and is allowed;
// the next one is refused, sets limit_reached and logs the warning. Later ones are refused
// silently. A true result must be matched by exactly one end_task.
bool Device_discovery_runnable::begin_task() {
    {
        std::lock_guard lock(impl_->count_mutex);
        if (impl_->stopped) return false;
        if (impl_->started < call_limit) {
            ++impl_->pending;
            ++impl_->started;
            return true;
        }
        if (impl_->limit_reached) return false;
        impl_->limit_reached = true;
    }
    // Logged after the mutex is released, so that a slow log does not hold up the calls being
    // counted down.
    log_line(log::Severity::Warning,
             format(Text::format("Device discovery made %s discoverer calls, its limit; no further rediscovery is "
                                 "offered."),
                    std::to_string(call_limit)));
    return false;
}

// Must follow a begin_task that returned true: the count is unsigned, so lowering it from zero
// would wrap to a huge value and leave the shot waiting. Notifying under the lock keeps the shot
// from returning before notify_all is done.
void Device_discovery_runnable::end_task() {
    std::lock_guard lock(impl_->count_mutex);
    if (--impl_->pending == 0) impl_->count_zero.notify_all();
}

// The discoverer that reported a message is offered it too. With 3 discoverers the first round
// makes 3 calls, and one report from any of them adds up to 3 more.
void Device_discovery_runnable::send_to_every_discoverer(const Control_message_safe& message) {
    for (const auto& [id, discoverer] : discoverers_) {
        // A null entry is skipped before anything is counted. The count is raised before the send
        // because a worker may finish the call before send returns.
        if (!discoverer || !begin_task()) continue;
        // A call the executor refused never runs, so it ends here.
        if (impl_->bus.send(Device_discovery_message{discoverer, message}, impl_->sender) == 0) end_task();
    }
}

void Device_discovery_runnable::report(const Control_message_safe& message) {
    if (!message) return;
    if (names_discovered_device(message)) {
        try {
            // A standard exception from the callback costs only this hand-over; the message is
            // still offered for rediscovery below. Any other exception type leaves report before
            // that step.
            report_callback_(message);
        } catch (const std::exception& error) {
            log_line(log::Severity::Warning,
                     format(Text::format("Device discovery: handing on a discovered device failed: %s"),
                            std::string(error.what())));
        }
    }
    send_to_every_discoverer(message);
}

void Device_discovery_runnable::on_discover(const Device_discovery_message& message) {
    try {
        message.discoverer->discover(impl_->report);
    } catch (const std::exception& error) {
        log_failure("Error while discovering devices: %s", error.what());
    } catch (...) {
        log_failure("Error while discovering devices: %s", "unknown exception");
    }
    // Reached on all paths, since both catch clauses swallow the exception; a call that skipped it
    // would keep the shot waiting for ever.
    end_task();
}

void Device_discovery_runnable::on_rediscover(const Device_discovery_message& message) {
    try {
        message.discoverer->rediscover(message.message, impl_->report);
    } catch (const std::exception& error) {
        log_failure("Error while rediscovering devices: %s", error.what());
    } catch (...) {
        log_failure("Error while rediscovering devices: %s", "unknown exception");
    }
    end_task();
}

// Events after the first are ignored. Both ids must sit on the same device: one device with only a
// DeviceId and another with only a DiscovererId give false, while a single complete device among
// incomplete ones gives true.
bool names_discovered_device(const Control_message_safe& message) {
    if (!message) return false;
    const auto reader = message->read();
    if (reader->events_size() == 0) return false;
    const auto& event = reader->events(0);
    if (event.type() != pbe::DISCOVERED_DEVICE || !event.has_discovereddeviceevent()) return false;
    for (const auto& device : event.discovereddeviceevent().devices())
        if (!device.deviceid().empty() && !device.discovererid().empty()) return true;
    return false;
}

} // namespace tavin::lyr::msg::system_v2::pimpl
