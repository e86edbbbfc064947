/*
 * Finds devices on request and passes them on as events, keeping what was found for a while.
 * request_discovery() either resends the cached messages in the caller's thread or posts a job to
 * the process thread pool; jobs run one at a time, and a forwarded LOAD_COMPONENTS answer posts
 * one that first rebuilds the discoverer map. While a discovery runs, its reports enter the cache
 * and go out through the event signal. Three mutexes split the shared state: one for job control,
 * one for the discoverers, one for the cache. The destructor closes the job control, stops a
 * running discovery and waits for the counted jobs.
 */
#include "tavin/lyr/msg/system_v2/pimpl/device_discovery_node.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <utility>

#include "tavin/cmp/component_manager.h"
#include "tavin/ext/bst/asio/io_service_context.h"
#include "tavin/ext/bst/asio/io_service_context_singleton.h"
#include "tavin/log/entry.h"
#include "tavin/lyr/msg/system_v2/pimpl/device_discovery_runnable.h"
#include "tavin/msg/controlmessages/v1/response.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/Events.pb.h"
#include "tavin/res/discoverer.h"
#include "tavin/time/utc_clock.h"
#include "tavin/xtn/discoverer_factory_registry.h"
#include "tavin/xtn/extension_manager.h"
#include "tavin/xtn/extension_manager_singleton.h"

namespace tavin::lyr::msg::system_v2::pimpl {

namespace pbc = tavin::pb::controlmessages::v1;
namespace pt = boost::posix_time;
using Discoverer_map = Device_discovery_runnable::Discoverer_map;

namespace {

void log_text(log::Severity severity, const Text& text) { log::Entry(severity).write(text); }

void log_error(const char* what, const std::exception& error) {
    log_text(log::Severity::Error,
             format(Text::format("Device_discovery_node: %s: %s"), std::string(what), std::string(error.what())));
}

Device_discovery_node::Discoverer_list extension_manager_discoverers() {
    // No manager, or one without extensions, gives an empty list before the factory registry is
    // asked.
    const auto manager = xtn::Extension_manager_singleton::peek();
    if (!manager || manager->get_extensions().empty()) return {};
    return manager->get_discoverer_factory_registry().create_discoverers();
}

Device_discovery_node::Discoverer_list component_manager_discoverers() {
    return cmp::Component_manager::get_instance()->create_discoverers();
}

// An empty source and one that throws both count as having no discoverers, so the node still works
// with those of the other source.
Device_discovery_node::Discoverer_list take_discoverers(const Device_discovery_node::Discoverer_source& source) {
    if (!source) return {};
    try {
        return source();
    } catch (const std::exception& error) {
        log_error("creating discoverers failed", error);
    }
    return {};
}

// Inserts the discoverers under their ids; an id already present keeps its
// first discoverer.
void insert_discoverers(Discoverer_map& map, const Device_discovery_node::Discoverer_list& discoverers) {
    for (const auto& discoverer : discoverers) {
        if (!discoverer) continue;
        try {
            // try_emplace() never replaces an entry, so the order of the insert_discoverers()
            // calls decides who wins an id. An id() that throws costs only that discoverer its
            // place.
            map.try_emplace(discoverer->id(), discoverer);
        } catch (const std::exception& error) {
            log_error("a discoverer without id is left out", error);
        }
    }
}

Control_message_safe make_event(pbc::events::EventType type) {
    auto message = std::make_shared<pbc::MessageBase>();
    message->add_events()->set_type(type);
    return std::make_shared<Control_message_holder>(std::move(message));
}

// The clock's time in whole seconds.
pt::ptime now_in_seconds(time::Clock& clock) {
    const pt::ptime now = clock.now();
    // Drops the fraction: 12:00:05.9 becomes 12:00:05. Cache ages are therefore differences of
    // whole seconds and can be off by just under one second either way.
    return pt::ptime(now.date(), pt::seconds(now.time_of_day().total_seconds()));
}

// The jobs of one node: a posted job holds this strongly and the node's
// state weakly. It takes the state only after counting itself in while the
// node is open, and lets go of it before counting itself out, so the node's
// destructor, which waits for the count, always drops the state last.
struct Jobs {
    std::mutex mutex;  // guards the fields below
    std::condition_variable changed;
    bool closed = false;
    int running = 0;
    bool active = false;       // one job at a time
    bool discovering = false;  // from STARTED until the discoverers are done
    // Set while a discovery may be running, so that the destructor can reach it from another
    // thread and stop it.
    std::shared_ptr<Device_discovery_runnable> runnable;
};

} // namespace

struct Device_discovery_node::State {
    // Held for the node's life: discoveries run on it.
    std::shared_ptr<ext::bst::asio::Io_service_context> pool =
        check_pointer(ext::bst::asio::Io_service_context_singleton::instance());
    // Shared with the posted jobs, which may still lock it after the node and this state are gone.
    const std::shared_ptr<Jobs> jobs = std::make_shared<Jobs>();
    // Fetched once by the constructor and reused at each rebuild, whereas plugin_source is called
    // anew each time.
    Discoverer_list extension_discoverers;
    Discoverer_source plugin_source;
    Event_signal events;
    Device_discovery_runnable::Report_callback on_report;
    std::atomic<std::int64_t> maximum_age_us{0};
    std::shared_ptr<time::Clock> clock = std::make_shared<time::Utc_clock>();

    // jobs->mutex is locked while this one is held (see run_discovery), so this one must not be
    // requested while holding jobs->mutex.
    mutable std::shared_mutex map_mutex;  // guards discoverers; a discovery holds it shared
    Discoverer_map discoverers;

    mutable std::shared_mutex cache_mutex;  // guards latest and cache
    std::optional<pt::ptime> latest;  // empty: minus infinity
    std::vector<Control_message_safe> cache;

    // An exception from a subscriber ends here, so it cannot break off a discovery or the
    // resending of the cache.
    void publish(const Control_message_safe& message) {
        try {
            events(message);
        } catch (const std::exception& error) {
            log_error("publishing failed", error);
        }
    }

    // Caches and publishes one reported device message (executor threads).
    void on_discovered_device_message(const Control_message_safe& message) {
        {
            std::unique_lock lock(cache_mutex);
            // Moves on with each device, so the age counts from the last one found. A discovery
            // that finds none leaves the time empty, and the next request searches again.
            latest = now_in_seconds(*clock);
            cache.push_back(message);
        }
        // Published after the cache lock is released: a subscriber may call request_discovery(),
        // which locks the same mutex.
        publish(message);
    }

    // Creates the new map without the lock and takes it only for the swap, which waits until a
    // running discovery lets go of its shared lock. Extension discoverers go in first and so win
    // over plugin discoverers with the same id.
    void rebuild_map() {
        Discoverer_map map;
        insert_discoverers(map, extension_discoverers);
        insert_discoverers(map, take_discoverers(plugin_source));
        std::unique_lock lock(map_mutex);
        discoverers.swap(map);
        lock.unlock();  // the old discoverers go outside the lock
    }

    // A job's body: waits for a running discovery, then (after a rebuild,
    // when asked) runs one of its own unless the node closes meanwhile.
    void run_job(bool rebuild) {
        std::unique_lock lock(jobs->mutex);
        jobs->changed.wait(lock, [this] { return jobs->closed || !jobs->active; });
        const bool entered = !jobs->closed;
        if (!entered) return;
        // Set under the same lock that ended the wait, so of several waiting jobs only one gets
        // through.
        jobs->active = true;
        // Released for the work itself, because run_discovery() locks this mutex again and it is
        // not recursive.
        lock.unlock();
        try {
            if (rebuild) rebuild_map();
            run_discovery();
        } catch (const std::exception& error) {
            // Caught here so that the lines below still run; with active left true, later jobs
            // would wait until the node closes.
            log_error("device discovery failed", error);
        }
        lock.lock();
        jobs->active = jobs->discovering = false;
        // Waiting jobs and the destructor share this condition variable with different conditions,
        // so all are woken and each checks its own.
        jobs->changed.notify_all();
    }

    // Posts a job to the process thread pool (see Jobs).
    static void post_job(const std::shared_ptr<State>& state, bool rebuild) {
        std::weak_ptr<State> weak = state;
        state->pool->post_blocking([weak, jobs = state->jobs, rebuild] {
            {
                std::lock_guard lock(jobs->mutex);
                if (jobs->closed) return;
                // Counted under the lock that guards closed: a job either is in the count before
                // the destructor starts waiting, or sees closed and never touches the state.
                ++jobs->running;
            }
            // The strong reference ends with this if statement, before the count goes down.
            if (const auto entered = weak.lock()) entered->run_job(rebuild);
            std::lock_guard lock(jobs->mutex);
            --jobs->running;
            jobs->changed.notify_all();
        });
    }

    void run_discovery() {
        {
            std::lock_guard lock(jobs->mutex);
            jobs->discovering = true;
        }
        publish(make_event(pbc::events::DEVICE_DISCOVERY_STARTED));
        log_text(log::Severity::Info, Text("Starting device discovery."));
        std::vector<Control_message_safe> dropped;
        {
            // Clears the time along with the messages, so old results cannot pass for fresh ones
            // if this discovery finds nothing. The old messages are swapped out and destroyed
            // after the lock is released.
            std::unique_lock lock(cache_mutex);
            latest.reset();
            dropped.swap(cache);
        }
        dropped.clear();
        try {
            // Held until run() returns, so no rebuild swaps the map during the discovery, while
            // discoverer_ids() can still read it.
            std::shared_lock map_lock(map_mutex);
            auto discovery = std::make_shared<Device_discovery_runnable>(discoverers, on_report);
            bool go = false;
            {
                // Checking closed and storing the runnable are one step for the destructor, which
                // sets closed and reads the runnable under the same lock: either it finds this
                // discovery and stops it, or run() is not called.
                std::lock_guard lock(jobs->mutex);
                go = !jobs->closed;
                if (go) jobs->runnable = discovery;
            }
            if (go) discovery->run();
        } catch (const std::exception& error) {
            log_error("device discovery failed", error);
        }
        std::shared_ptr<Device_discovery_runnable> finished;
        {
            // A request from here on, after STOPPED too, starts a discovery
            // of its own (which waits for this job).
            std::lock_guard lock(jobs->mutex);
            // Also reached when the discovery threw a std::exception or was skipped because the
            // node closed, so STOPPED still follows STARTED.
            finished = std::move(jobs->runnable);
            jobs->discovering = false;
        }
        finished.reset();  // its executor stops outside the lock
        publish(make_event(pbc::events::DEVICE_DISCOVERY_STOPPED));
        log_text(log::Severity::Info, Text("Finished device discovery."));
    }
};

Device_discovery_node::Device_discovery_node()
    : Device_discovery_node(extension_manager_discoverers, component_manager_discoverers) {}

Device_discovery_node::Device_discovery_node(Discoverer_source extension_discoverers,
                                             Discoverer_source plugin_discoverers, std::shared_ptr<time::Clock> clock)
    : cache_age_option(make_cache_age_option()), state_(std::make_shared<State>()) {
    // A null clock keeps the UTC clock that the state starts with.
    if (clock) state_->clock = std::move(clock);
    state_->plugin_source = std::move(plugin_discoverers);
    // Captures a plain pointer because the callback is stored in the state itself, and a shared
    // one would keep the state alive forever. It stays valid during a discovery, since the job
    // running it holds the state.
    state_->on_report = [state = state_.get()](const Control_message_safe& message) {
        state->on_discovered_device_message(message);
    };
    apply_cache_age_option();
    state_->extension_discoverers = take_discoverers(extension_discoverers);
    state_->rebuild_map();
}

// The order matters: detach from the bus, close, stop, then wait. Jobs not yet started are not
// waited for; they see closed and return. The node must not be destroyed by a subscriber that a
// job is calling, as that job would be waiting for itself.
Device_discovery_node::~Device_discovery_node() {
    detach();
    Jobs& jobs = *state_->jobs;
    std::shared_ptr<Device_discovery_runnable> running;
    {
        std::lock_guard lock(jobs.mutex);
        jobs.closed = true;
        // Copied so that stop() is called without the lock, which the ending job needs to take its
        // runnable back.
        running = jobs.runnable;
        jobs.changed.notify_all();
    }
    if (running) running->stop();
    running.reset();
    std::unique_lock lock(jobs.mutex);
    jobs.changed.wait(lock, [&] { return jobs.running == 0; });
}

const std::string& Device_discovery_node::service_id() {
    static const std::string id = "DEVICE_DISCOVERY_SERVICE";
    return id;
}

po::Option<pt::time_duration> Device_discovery_node::make_cache_age_option() {
    return {"maximum-device-discovery-cache-age", pt::seconds(30),
            Text("Maximum time to remember discovered devices before actually performing a device discovery "
                 "again.")};
}

void Device_discovery_node::register_on(std::shared_ptr<sys::System_bus> bus) {
    attach(service_id(), std::move(bus), {pbc::DISCOVER_DEVICES, pbc::LOAD_COMPONENTS});
}

// A changed option value takes effect only through this call. Relaxed order is enough for a single
// number that guards no other data. With a maximum of 0, an age of 0 seconds already fails the
// comparison and a new discovery starts.
void Device_discovery_node::apply_cache_age_option() {
    state_->maximum_age_us.store(cache_age_option.value.total_microseconds(), std::memory_order_relaxed);
}

Device_discovery_node::Event_signal& Device_discovery_node::event_signal() noexcept { return state_->events; }

std::vector<std::string> Device_discovery_node::discoverer_ids() const {
    std::shared_lock lock(state_->map_mutex);
    std::vector<std::string> ids;
    ids.reserve(state_->discoverers.size());
    for (const auto& entry : state_->discoverers) ids.push_back(entry.first);
    return ids;
}

void Device_discovery_node::receive(const sys::Message_ptr& message) {
    if (!message || !message->message) return;
    bool has_request = false;
    bool has_response = false;
    pbc::MessageType type{};
    {
        // The reader ends with this block, before write() and reply() use the message again.
        auto reader = message->message->read();
        has_request = reader->has_request();
        has_response = reader->has_response();
        if (has_request) type = reader->request().type();
    }
    if (!has_request) return;
    if (type == pbc::DISCOVER_DEVICES && !has_response && !message->is_response) {
        // The response carries no devices, since they travel as events. Cached ones are published
        // before the reply goes out; a new discovery is merely posted, and the reply does not wait
        // for it.
        request_discovery(true);
        tavin::msg::controlmessages::v1::mutable_response_for_request(*message->message->write());
        reply(message);
        return;
    }
    // Only the answered request the component manager forwards: the plain
    // request reaches this node too, possibly already answered in place.
    if (type == pbc::LOAD_COMPONENTS && message->is_response && has_response) State::post_job(state_, true);
}

// Runs in the caller's thread and blocks while a discovery is using the map; unlike the job after
// LOAD_COMPONENTS, it starts no discovery.
void Device_discovery_node::reload_discoverers() { state_->rebuild_map(); }

void Device_discovery_node::request_discovery(bool cache_allowed) {
    bool discovering = false;
    {
        std::lock_guard lock(state_->jobs->mutex);
        if (state_->jobs->closed) return;
        discovering = state_->jobs->discovering;
    }
    const char* resend_text = nullptr;
    std::vector<Control_message_safe> resend;
    {
        std::shared_lock lock(state_->cache_mutex);
        // A running discovery comes before the cache rules, even if cache_allowed is false: the
        // caller gets what has been found so far, and the rest follows as events.
        if (discovering) {
            resend_text = "Resending already discovered devices.";
        } else if (cache_allowed && state_->latest) {
            // With a maximum of 30 seconds and the last device at 12:00:05, a request at 12:00:34
            // has an age of 29 and is served from the cache; at 12:00:35 the age is 30, not below
            // the maximum, and a new discovery is posted.
            const auto age = now_in_seconds(*state_->clock) - *state_->latest;
            if (age.total_microseconds() < state_->maximum_age_us.load(std::memory_order_relaxed))
                resend_text = "Resending cached discovered devices.";
        }
        // Copied under the lock and published after it, so subscribers run without the cache lock
        // and new reports can come in meanwhile.
        if (resend_text) resend = state_->cache;
    }
    if (!resend_text) {
        State::post_job(state_, false);
        return;
    }
    log_text(log::Severity::Info, Text(resend_text));
    for (const auto& cached : resend) state_->publish(cached);
}

} // namespace tavin::lyr::msg::system_v2::pimpl
