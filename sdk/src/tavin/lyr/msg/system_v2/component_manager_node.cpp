/*
 * Answers two system bus requests about the components the process can make: one lists their
 * descriptions, the other replaces the plug-ins. receive picks the handler; a list request is
 * served from cache_ or starts a pooled job that describes the components, stores the list and
 * only then emits it as events. The flags filling_, loading_ and emitting_ act as claims on the
 * shared state: each is set and cleared under state_mutex_, but the slow work between runs without
 * that mutex, and state_changed_ wakes whoever waits for a claim to end. Jobs hold a plain pointer
 * to the node, so the destructor must cancel or await each one left in jobs_.
 */
#include "tavin/lyr/msg/system_v2/component_manager_node.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <unordered_set>

#include <boost/dll/runtime_symbol_info.hpp>

#include "tavin/cmp/component.h"
#include "tavin/cmp/component_factory_entry.h"
#include "tavin/cmp/component_manager.h"
#include "tavin/cmp/msg/constant_ascii.h"
#include "tavin/cmp/msg/constant_value.h"
#include "tavin/cmp/msg/coordinate_combiner_component.h"
#include "tavin/cmp/msg/disk_cleaner_component.h"
#include "tavin/cmp/msg/gate_component.h"
#include "tavin/cmp/msg/inverter_component.h"
#include "tavin/cmp/msg/matrix_filter_component.h"
#include "tavin/cmp/msg/not_component.h"
#include "tavin/cmp/msg/numerical_binary_operator_component.h"
#include "tavin/cmp/msg/ptz_button_mapper.h"
#include "tavin/cmp/msg/ptz_button_sensor.h"
#include "tavin/cmp/msg/real_to_logical_component.h"
#include "tavin/cmp/msg/sensor_filter_component.h"
#include "tavin/cmp/msg/signal_generator.h"
#include "tavin/cmp/msg/source_id_renamer_component.h"
#include "tavin/cmp/msg/stream_desequencer_component.h"
#include "tavin/cmp/msg/system_status_grabber.h"
#include "tavin/cmp/msg/timer_component.h"
#include "tavin/cmp/msg/toggle_component.h"
#include "tavin/cmp/pb/describe_component.h"
#include "tavin/cmp/selector_component.h"
#include "tavin/cmp/synchronization_component.h"
#include "tavin/ext/bst/asio/io_service_context.h"
#include "tavin/ext/bst/asio/io_service_context_singleton.h"
#include "tavin/log/entry.h"
#include "tavin/msg/controlmessages/v1/response.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/Events.pb.h"
#include "tavin/pb/controlmessages/v1/PipelineComponentPlugin.pb.h"
#include "tavin/run/single_shot_runnable.h"
#include "tavin/util/path_text.h"

namespace tavin::lyr::msg::system_v2 {

namespace pbc = tavin::pb::controlmessages::v1;
namespace fs = std::filesystem;

namespace {

void log_text(log::Severity severity, const Text& text) { log::Entry(severity).write(text); }

// Pairs the static info of T with a factory that makes a new instance at each call. T needs a
// static component_info() and a constructor without arguments. No component is made here, only
// when the factory is called.
template <typename T>
cmp::Component_factory_entry built_in() {
    return {T::component_info(), [] { return std::make_shared<T>(); }};
}

// The built-in components, in registration order (Matrix filter after
// Sensor filter, as the catalogue lists them).
std::vector<cmp::Component_factory_entry> built_in_components() {
    return {
        built_in<cmp::Selector_component>(),
        built_in<cmp::Synchronization_component>(),
        built_in<cmp::msg::Constant_ascii>(),
        built_in<cmp::msg::Constant_value>(),
        built_in<cmp::msg::Coordinate_combiner_component>(),
        built_in<cmp::msg::Disk_cleaner_component>(),
        built_in<cmp::msg::Gate_component>(),
        built_in<cmp::msg::Inverter_component>(),
        built_in<cmp::msg::Not_component>(),
        built_in<cmp::msg::Numerical_binary_operator_component>(),
        built_in<cmp::msg::Ptz_button_mapper>(),
        built_in<cmp::msg::Ptz_button_sensor>(),
        built_in<cmp::msg::Real_to_logical_component>(),
        built_in<cmp::msg::Sensor_filter_component>(),
        built_in<cmp::msg::Matrix_filter_component>(),
        built_in<cmp::msg::Signal_generator>(),
        built_in<cmp::msg::Source_id_renamer_component>(),
        built_in<cmp::msg::Stream_desequencer_component>(),
        built_in<cmp::msg::System_status_grabber>(),
        built_in<cmp::msg::Timer_component>(),
        built_in<cmp::msg::Toggle_component>(),
    };
}

// One shared empty list stands for "nothing cached", so cache_ is never null and list_components
// can call cache_->empty() without a null check.
Component_manager_node::Cache empty_cache() {
    static const Component_manager_node::Cache empty =
        std::make_shared<const std::vector<pbc::PipelineComponentPlugin>>();
    return empty;
}

} // namespace

// One description job: registered in the node before it is posted, so the
// destructor always sees it. A job the destructor finds not yet started is
// cancelled and never touches the node; a started one is stopped and
// waited for.
struct Component_manager_node::Job {
    std::mutex mutex;
    std::condition_variable finished_changed;
    // The mutex guards these three flags. A job becomes either started or cancelled, never both,
    // because each side checks the other's flag and sets its own under one lock.
    bool started = false;
    bool cancelled = false;
    bool finished = false;
    // Set before the job is put in jobs_ and not changed afterwards, so the destructor may use it
    // without holding the job's mutex.
    std::shared_ptr<run::Simple_single_shot_runnable<>> runnable;
};

Component_manager_node::Component_manager_node()
    : search_path_option(make_cmp_search_path_option()),
      unrestricted_load_option(make_unrestricted_load_option()),
      manager_(cmp::Component_manager::get_instance()),
      cache_(empty_cache()) {
    // Empty the plug-in registry first, so that what the manager lists is
    // its built-ins: a node that replaces another finds them registered
    // and does not add them twice.
    manager_->load_plugins({});
    // Class names are the key. The set is not updated while registering, so the built-in list must
    // itself name each class once: a second entry of the same class would be registered too.
    std::unordered_set<std::string> present;
    for (const auto& entry : manager_->get_component_infos()) present.insert(entry.info.class_name());
    for (auto& entry : built_in_components())
        if (!present.count(entry.info.class_name()))
            manager_->register_built_in_component(entry.info, std::move(entry.factory));
}

Component_manager_node::~Component_manager_node() {
    detach();
    {
        // Requests still waiting for a job answer from what is there.
        std::lock_guard lock(state_mutex_);
        // Set before jobs_ is taken below, so that a list request woken by it starts no further
        // job.
        stopping_ = true;
    }
    state_changed_.notify_all();
    std::vector<std::shared_ptr<Job>> jobs;
    {
        // The list is swapped out rather than walked under job_mutex_: a running job needs that
        // mutex to remove itself before it reports finished, so waiting for it with the mutex held
        // would deadlock.
        std::lock_guard lock(job_mutex_);
        jobs.swap(jobs_);
    }
    for (const auto& job : jobs) {
        std::unique_lock lock(job->mutex);
        if (!job->started) {
            // The function already posted still runs later, but it sees this flag and returns
            // before using the node. It shares ownership of the Job, so the flag outlives the
            // node.
            job->cancelled = true;
            continue;
        }
        // The job takes this mutex at its end to set finished, so it must not be held during stop.
        // The wait below checks finished first, which covers a job that ended in between.
        lock.unlock();
        job->runnable->stop();
        lock.lock();
        job->finished_changed.wait(lock, [&] { return job->finished; });
    }
}

const std::string& Component_manager_node::service_id() {
    static const std::string id = "COMPONENT_MANAGER_SERVICE";
    return id;
}

// Derived from the executable, whatever the working directory is. program_location throws when it
// fails, and as deploy_directory is initialised from here, constructing a node can throw too.
fs::path Component_manager_node::program_directory() {
    return fs::path(boost::dll::program_location().parent_path().native());
}

fs::path Component_manager_node::default_search_path() const { return deploy_directory / "tavin_plugins"; }

po::Option<std::vector<boost::filesystem::path>> Component_manager_node::make_cmp_search_path_option() {
    return {"cmp-search-path", {}, Text("Paths of the plugin components.")};
}

po::Option<bool> Component_manager_node::make_unrestricted_load_option() {
    return {"unrestricted-load-components", false, Text("Allow LOAD_COMPONENTS to load plug-ins from any path.")};
}

// Both types need a case in receive, which drops other types without a reply; add a new type in
// both places.
void Component_manager_node::register_on(std::shared_ptr<sys::System_bus> bus) {
    attach(service_id(), std::move(bus), {pbc::LOAD_COMPONENTS, pbc::LIST_PIPELINE_COMPONENTS});
}

Component_manager_node::Paths Component_manager_node::configured_search_paths() const {
    Paths paths;
    // A given option replaces the default directory instead of adding to it, and its paths are not
    // checked for existence. An option that is set but empty counts as not given.
    if (search_path_option.is_set && !search_path_option.value.empty()) {
        for (const auto& path : search_path_option.value) paths.emplace_back(path.native());
        return paths;
    }
    // With an error code, is_directory returns false for a missing or unreadable directory instead
    // of throwing, so the result is then an empty list.
    std::error_code error;
    if (const auto deploy = default_search_path(); fs::is_directory(deploy, error)) paths.push_back(deploy);
    return paths;
}

Component_manager_node::Paths Component_manager_node::get_search_paths() const {
    // The choice is made in configured_search_paths, which logs nothing because each restricted
    // LOAD_COMPONENTS calls it as well; only this method reports the outcome.
    const auto paths = configured_search_paths();
    if (search_path_option.is_set && !search_path_option.value.empty()) return paths;
    if (!paths.empty())
        log_text(log::Severity::Info, format(Text::format("Using deploy components path '%s'."), paths.front().string()));
    else
        log_text(log::Severity::Warning, Text("Components search path not specified."));
    return paths;
}

Component_manager_node::Paths Component_manager_node::paths_outside_search_paths(const Paths& paths) const {
    // Resolved, so that neither ".." nor a symbolic link leads out.
    auto resolve = [](const fs::path& path) {
        // A path that cannot be resolved comes back empty; as a root it is dropped, as a requested
        // path it counts as outside. weakly_canonical accepts names that do not exist, so a
        // missing file under a root passes here and is left to the load.
        std::error_code error;
        auto resolved = fs::weakly_canonical(fs::absolute(path, error), error);
        return error ? fs::path() : resolved;
    };
    Paths roots;
    for (const auto& root : configured_search_paths())
        if (auto resolved = resolve(root); !resolved.empty()) roots.push_back(std::move(resolved));
    // With no usable root each requested path lands here, while an empty request still gives an
    // empty result and so passes.
    Paths outside;
    for (const auto& path : paths) {
        const auto resolved = resolve(path);
        const bool inside = !resolved.empty() && std::any_of(roots.begin(), roots.end(), [&](const fs::path& root) {
            // Compared by path element, not by text. With root /opt/app/tavin_plugins, the path
            // /opt/app/tavin_plugins/a/b.so gives "a/b.so" and the root itself gives ".", both
            // inside; /opt/app/tavin_plugins_old gives "../tavin_plugins_old" and is outside,
            // though it begins with the same characters.
            const auto relative = resolved.lexically_relative(root);
            return !relative.empty() && *relative.begin() != "..";
        });
        // The path is kept as the sender wrote it, not resolved, so that the refusal names what
        // was asked for.
        if (!inside) outside.push_back(path);
    }
    return outside;
}

void Component_manager_node::load_plugins(const Paths& paths) { manager_->load_plugins(paths); }

void Component_manager_node::receive(const sys::Message_ptr& message) {
    if (!message || !message->message || message->is_response) return;
    // The type is read from the request itself: the routing fields belong
    // to the sender, and other nodes may read them at the same time.
    pbc::MessageType type;
    {
        auto reader = message->message->read();
        // A request that already carries a response is passed over even when the sender did not
        // flag the message as one.
        if (!reader->has_request() || reader->has_response()) return;
        type = reader->request().type();
    }
    switch (type) {
    case pbc::LIST_PIPELINE_COMPONENTS:
        list_components(message);
        break;
    case pbc::LOAD_COMPONENTS:
        load_components(message);
        break;
    default:
        break;
    }
}

void Component_manager_node::list_components(const sys::Message_ptr& message) {
    // Stays null unless a filled cache is found; the answer below tells the two cases apart by
    // this.
    Cache cache;
    bool start = false;
    {
        std::unique_lock lock(state_mutex_);
        // A job that fills the cache, or a load that empties it, runs
        // alone: the request waits for its end and is answered from the
        // cache it leaves.
        state_changed_.wait(lock, [this] { return stopping_ || (!filling_ && !loading_); });
        // Copying the pointer is enough, since a stored list is never changed, only replaced. When
        // the node is stopping and nothing is cached, neither branch runs and the answer has no
        // descriptions.
        if (!cache_->empty()) {
            cache = cache_;
        } else if (!stopping_) {
            // Claimed under the same lock as the check, so two requests cannot both start a job:
            // the first is answered without descriptions, the second waits and gets the full list.
            // If the first job was aborted, the cache is empty again and the second request starts
            // a new one. The job is started after the lock is released, because a failing start
            // takes state_mutex_ to clear this flag.
            filling_ = true;
            start = true;
        }
    }
    // Answered right after posting, whether or not the job has started.
    if (start) start_description_job();
    {
        auto writer = message->message->write();
        if (!writer->has_request()) return;
        // Made even without a cache, so that the requester gets an empty response, not silence;
        // the list extension is added only when there are descriptions to put in it.
        auto& response = tavin::msg::controlmessages::v1::mutable_response_for_request(*writer);
        if (cache) {
            auto* list = response.MutableExtension(pbc::ListPipelineComponentsResponseMessage::ListPipelineComponentsResponse);
            for (const auto& description : *cache) *list->add_pipelinecomponentplugins() = description;
        }
    }
    reply(message);
}

void Component_manager_node::load_components(const sys::Message_ptr& message) {
    Paths paths;
    bool nul = false;
    {
        auto reader = message->message->read();
        if (!reader->has_request()) return;
        const auto& request = reader->request();
        // A request without the extension leaves the list empty and so acts like one with no
        // paths: it passes the checks below and unloads the plug-ins.
        if (request.HasExtension(pbc::LoadComponentsRequestMessage::LoadComponentsRequest))
            for (const auto& path : request.GetExtension(pbc::LoadComponentsRequestMessage::LoadComponentsRequest).paths()) {
                nul = nul || !util::is_path_text(path);
                paths.emplace_back(path);
            }
    }
    // Even with unrestricted loads: the kernel would open another path
    // than the one named.
    if (nul) {
        const std::string text = "LOAD_COMPONENTS refused: a path holds a NUL character.";
        log_text(log::Severity::Warning, Text(text));
        tavin::msg::controlmessages::v1::answer_with_error(*message->message->write(), text);
        reply(message);
        return;
    }
    if (!unrestricted_load_option.value) {
        if (const auto outside = paths_outside_search_paths(paths); !outside.empty()) {
            std::string names;
            // The first name gets only a quote, later ones a comma before it: two paths give
            // '/tmp/a', '/tmp/b'.
            for (const auto& path : outside) names += (names.empty() ? "'" : ", '") + path.string() + "'";
            const std::string text = "LOAD_COMPONENTS refused, outside the plug-in search paths: " + names + ".";
            log_text(log::Severity::Warning, Text(text));
            tavin::msg::controlmessages::v1::answer_with_error(*message->message->write(), text);
            reply(message);
            return;
        }
    }
    {
        // Not while a job describes the plug-ins being replaced.
        std::unique_lock lock(state_mutex_);
        state_changed_.wait(lock, [this] { return stopping_ || (!filling_ && !loading_); });
        // This flag, not the mutex, keeps other loads and list requests waiting during the load,
        // so state_mutex_ stays free while libraries are opened.
        loading_ = true;
    }
    std::string failure;
    try {
        manager_->load_plugins(paths);
    } catch (const std::exception& error) {
        failure = error.what();
        log_text(log::Severity::Error, format(Text::format("LOAD_COMPONENTS failed: %s"), failure));
    }
    {
        std::lock_guard lock(state_mutex_);
        // Emptied after a failed load as well, so that the next list request describes what the
        // manager holds then instead of repeating old descriptions. It happens together with
        // clearing loading_, so no waiting request can see the old list in between.
        cache_ = empty_cache();
        loading_ = false;
    }
    state_changed_.notify_all();
    if (!failure.empty()) {
        tavin::msg::controlmessages::v1::answer_with_error(*message->message->write(), failure);
        reply(message);
        return;
    }
    tavin::msg::controlmessages::v1::mutable_response_for_request(*message->message->write());
    // The answered request goes by type to every node of LOAD_COMPONENTS
    // (device discovery reloads its discoverers); this node ignores it.
    auto announcement = std::make_shared<sys::Message>(message->message);
    announcement->node_id = node_id();
    // This flag makes receive return at its first check, which keeps the announcement from
    // starting another load here. It is set on a separate Message that shares the content, so the
    // requester's own message keeps its routing fields.
    announcement->is_response = true;
    reply(announcement);
    reply(message);
}

void Component_manager_node::start_description_job() {
    auto job = std::make_shared<Job>();
    job->runnable = std::make_shared<run::Simple_single_shot_runnable<>>(
        [this](const std::function<bool()>& keep_running) { send_component_descriptions(keep_running); });
    {
        std::lock_guard lock(job_mutex_);
        jobs_.push_back(job);
    }
    try {
        const auto pool = ext::bst::asio::Io_service_context_singleton::instance();
        pool->post_blocking([this, job] {
            {
                // Checking cancelled and setting started under one lock settles the race with the
                // destructor: either it cancels first and the node is not touched, or it sees
                // started and waits.
                std::lock_guard lock(job->mutex);
                if (job->cancelled) return;
                job->started = true;
            }
            {
                // However the job ends, the requests waiting for it go on.
                const Filling_done filled{*this};
                // The body returns early when it is stopped at once or finds no components, and
                // filling_ is then still set; the guard above clears it in those cases and after
                // an exception.
                job->runnable->run();
            }
            {
                // This is the job's last use of the node. From here on it touches only the Job,
                // which the posted function keeps alive, so the node may go as soon as the entry
                // is removed.
                std::lock_guard lock(job_mutex_);
                std::erase(jobs_, job);
            }
            std::lock_guard lock(job->mutex);
            job->finished = true;
            job->finished_changed.notify_all();
        });
    } catch (...) {
        {
            // Posting failed, so what was prepared for the job is undone: the entry goes, and the
            // guard below clears the filling_ set by list_components. Otherwise later list and
            // load requests would wait until the node is destroyed.
            std::lock_guard lock(job_mutex_);
            std::erase(jobs_, job);
        }
        { const Filling_done done{*this}; }
        throw;
    }
}

Component_manager_node::Filling_done::~Filling_done() {
    {
        std::lock_guard lock(node.state_mutex_);
        node.filling_ = false;
    }
    node.state_changed_.notify_all();
}

void Component_manager_node::send_component_descriptions(const std::function<bool()>& keep_running) {
    if (!keep_running()) return;
    const auto entries = manager_->get_component_infos();
    if (entries.empty()) return;
    // Collected first and emitted after the lock: a receiver may ask for the
    // list on this thread. The cache takes only a complete list.
    std::vector<Control_message_safe> events;
    auto descriptions = std::make_shared<std::vector<pbc::PipelineComponentPlugin>>();
    events.reserve(entries.size());
    descriptions->reserve(entries.size());
    bool done = false;
    for (std::size_t index = 0; index < entries.size(); ++index) {
        // Stopping discards no finished events: with 21 entries and a stop seen at index 2, two
        // events are still sent below, neither marked Done, and the cache is left empty so that a
        // later request starts over.
        if (!keep_running()) break;
        // Only the last entry is flagged: an entry equal to it (a class
        // registered twice) is not.
        done = index + 1 == entries.size();
        auto event = std::make_shared<pbc::MessageBase>();
        descriptions->push_back(make_component_description_event(*event, entries[index], done));
        events.push_back(std::make_shared<Control_message_holder>(std::move(event)));
    }
    {
        std::unique_lock lock(state_mutex_);
        cache_ = done ? Cache(std::move(descriptions)) : empty_cache();
        // Cleared before the events go out: a receiver that asks for the list on this thread would
        // otherwise wait for the very job that is calling it.
        filling_ = false;
        state_changed_.notify_all();
        // The events of one job never interleave with another's.
        state_changed_.wait(lock, [this] { return !emitting_; });
        emitting_ = true;
    }
    for (const auto& event : events) event_signal_(event);
    {
        std::lock_guard lock(state_mutex_);
        emitting_ = false;
    }
    state_changed_.notify_all();
    log_text(log::Severity::Debug, done ? Text("Done sending component description events.")
                                        : Text("Sending component description events aborted."));
}

pbc::PipelineComponentPlugin make_component_description_event(pbc::MessageBase& message,
                                                              const cmp::Component_factory_entry& entry, bool done) {
    auto* event = message.add_events();
    event->set_type(pbc::events::COMPONENT_PROPERTIES_LOADED);
    auto* loaded = event->mutable_componentpropertiesloadedevent();
    auto* description = loaded->mutable_component();
    std::shared_ptr<cmp::Component> instance;
    try {
        // A missing factory, one that returns null and one that throws a std::exception all lead
        // to the description from the info alone, so one faulty component does not end the whole
        // list. The instance lives only until this function returns.
        if (entry.factory) instance = entry.factory();
    } catch (const std::exception& exception) {
        log_text(log::Severity::Warning, format(Text::format("Exception while creating component '%s': %s"),
                                                entry.info.class_name(), exception.what()));
    }
    if (instance)
        cmp::pb::describe_component(*instance, *description);
    else
        cmp::pb::describe_component_info(entry.info, *description);
    if (done) loaded->set_done(true);
    // Returned as a copy, because the original belongs to the message, which the caller hands on
    // as an event while the copy goes into the cache.
    return *description;
}

} // namespace tavin::lyr::msg::system_v2
