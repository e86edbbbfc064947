#pragma once
// tavin::lyr::msg::system_v2::Component_manager_node: the node of the
// server layer that owns the component factories of the running system.
// On construction it registers the built-in components with the process
// component manager and empties its plug-in registry; the layer then loads
// the plug-in libraries of the node's search paths. On the system bus, as
// "COMPONENT_MANAGER_SERVICE", it answers LIST_PIPELINE_COMPONENTS (from
// its description cache, or at once without descriptions while a
// background job sends one COMPONENT_PROPERTIES_LOADED event per component,
// the last marked Done) and LOAD_COMPONENTS (replaces the plug-ins).
//
// Plug-ins are loaded only from the configured search paths, by default
// from the directory "tavin_plugins" beside the executable, never from the
// working directory. LOAD_COMPONENTS names directories or libraries that
// must lie, resolved, inside those paths; a request naming any other is
// refused whole with a ResponseError naming them, unless
// "unrestricted-load-components" is given. An empty list unloads every
// plug-in. A failing load is logged at Error and answered with its text.
// An answered load goes on by type, flagged as response, to the other
// LOAD_COMPONENTS nodes (device discovery).
//
// Thread-safe. A description job runs alone: a LIST_PIPELINE_COMPONENTS or
// LOAD_COMPONENTS that arrives while one fills the cache waits for it and
// is answered from the full cache (or loads after it); so one job at a
// time sends its events, and the events of two jobs never interleave.
// Nothing is emitted under a lock. The destructor stops a running job and
// waits for it.

#include <filesystem>
#include <functional>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>

#include "tavin/core/control_message_safe.h"
#include "tavin/core/signal.h"
#include "tavin/lyr/msg/sys/node.h"
#include "tavin/lyr/msg/sys/system_bus.h"
#include "tavin/po/option.h"

namespace tavin::pb::controlmessages::v1 {
class MessageBase;
class PipelineComponentPlugin;
} // namespace tavin::pb::controlmessages::v1

namespace tavin::cmp {
class Component_manager;
struct Component_factory_entry;
} // namespace tavin::cmp

namespace tavin::lyr::msg::system_v2 {

class Component_manager_node : public sys::Node<Component_manager_node, sys::System_bus> {
public:
    using Event_signal = Signal<void(const Control_message_safe&)>;
    using Paths = std::vector<std::filesystem::path>;
    // A complete list of descriptions, replaced whole, never changed.
    using Cache = std::shared_ptr<const std::vector<pb::controlmessages::v1::PipelineComponentPlugin>>;

    // Registers the built-ins that the process manager does not hold yet
    // and empties its plug-in registry.
    Component_manager_node();
    // Stops a running description job and waits until it has left the node.
    ~Component_manager_node();

    // "COMPONENT_MANAGER_SERVICE".
    static const std::string& service_id();
    // The directory of the running executable.
    static std::filesystem::path program_directory();
    // "tavin_plugins" in the deploy directory.
    std::filesystem::path default_search_path() const;

    // Registers the node on the bus for LOAD_COMPONENTS and
    // LIST_PIPELINE_COMPONENTS.
    void register_on(std::shared_ptr<sys::System_bus> bus);

    // The "cmp-search-path" value when given and not empty; otherwise the
    // default path when it is a directory (logged at Info); otherwise
    // nothing (logged at Warning).
    Paths get_search_paths() const;
    // Replaces the plug-in registry by the libraries under the paths.
    void load_plugins(const Paths& paths);

    // The events the node publishes (component descriptions); the layer
    // connects its event service.
    Event_signal& event_signal() noexcept { return event_signal_; }

    // The system bus handler.
    void receive(const sys::Message_ptr& message);

    // The description job's body: describes every registered component in
    // an event, refilling the cache; stops early when keep_running turns
    // false.
    void send_component_descriptions(const std::function<bool()>& keep_running);

    // The option records as the constructor makes them.
    static po::Option<std::vector<boost::filesystem::path>> make_cmp_search_path_option();
    static po::Option<bool> make_unrestricted_load_option();

    // Option "cmp-search-path" (list of paths, default empty).
    po::Option<std::vector<boost::filesystem::path>> search_path_option;
    // Switch "unrestricted-load-components": LOAD_COMPONENTS takes any path.
    po::Option<bool> unrestricted_load_option;
    // Where the default search path lies: the program's directory.
    std::filesystem::path deploy_directory = program_directory();

private:
    struct Job;
    // Ends the filling of the cache when it goes (a job stored its list, or
    // stopped without one) and wakes the requests that wait for it.
    struct Filling_done {
        Component_manager_node& node;
        ~Filling_done();
    };

    void list_components(const sys::Message_ptr& message);
    void load_components(const sys::Message_ptr& message);
    void start_description_job();
    // The option's paths, or the default one when it is a directory.
    Paths configured_search_paths() const;
    // The requested paths that do not lie inside a search path.
    Paths paths_outside_search_paths(const Paths& paths) const;

    std::shared_ptr<cmp::Component_manager> manager_;
    std::mutex state_mutex_;  // guards the five below
    std::condition_variable state_changed_;
    Cache cache_;
    bool filling_ = false;   // a description job was started and has not stored its list
    bool emitting_ = false;  // a job is emitting its events
    bool loading_ = false;   // LOAD_COMPONENTS is replacing the plug-ins
    bool stopping_ = false;  // the node is going
    std::mutex job_mutex_;
    std::vector<std::shared_ptr<Job>> jobs_;
    Event_signal event_signal_;
};

// Fills the message with one COMPONENT_PROPERTIES_LOADED event describing
// the component (from an instance made by the entry's factory, or from its
// description alone when that fails); Done is set only when `done`.
// Returns the description.
pb::controlmessages::v1::PipelineComponentPlugin make_component_description_event(
    pb::controlmessages::v1::MessageBase& message, const cmp::Component_factory_entry& entry, bool done);

} // namespace tavin::lyr::msg::system_v2
