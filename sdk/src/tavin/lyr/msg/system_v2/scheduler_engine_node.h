#pragma once
// tavin::lyr::msg::system_v2::Scheduler_engine_node: the service of a
// system that owns its pipeline. As "SCHEDULER_ENGINE_SERVICE" on the
// layer's system bus it builds a scheduler engine from the pipeline of a
// SET_PIPELINE request, starts and stops it, reports its state, output
// catalogue and connection statistics, drives the process's recording
// manager, keeps a copy of the pipeline in force (with property changes
// written into it when "store-changed-properties" is on) and routes remote
// procedure calls to components. State changes go out as NEW_PIPELINE_STATE
// events on the event signal.
//
// Every request is answered. A SET_PIPELINE or START_PIPELINE that fails
// says so in a ResponseError of its response, next to the event and the
// log line; so does a request whose handler throws ("<TYPE> failed: ...").
//
// Thread-safe. Two locks:
// - the operation lock serialises what changes the engine (requests and
//   the layer stop) and is held while an engine is built, started, stopped
//   and destroyed, which runs component and plug-in code;
// - the member lock guards the members (state, engine, pipeline in force,
//   subscription) only while they are read or swapped, never across
//   component code, so `state()`, `find_vertex` and `find_pipe` answer at
//   once, also from a component's start.
// A request is handled on a copy of its request: the control message is
// locked only to copy the request and to put the answer in. Events are
// emitted after the locks are released, in the thread that changed the
// state. Lock order: operation, then member.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "tavin/core/control_message_safe.h"
#include "tavin/core/signal.h"
#include "tavin/lyr/msg/sys/node.h"
#include "tavin/lyr/msg/sys/pimpl/layer_event.h"
#include "tavin/lyr/msg/sys/system_bus.h"
#include "tavin/lyr/msg/system_v2/scheduler_engine_state.h"
#include "tavin/po/enable_option.h"
#include "tavin/po/option.h"
#include "tavin/util/rec/recording_message.h"

namespace boost::signals2 {
class scoped_connection;
} // namespace boost::signals2

namespace tavin::pb::controlmessages::v1 {
class MessageBase;
class Pipeline;
} // namespace tavin::pb::controlmessages::v1

namespace tavin::cmp {
class Component;
namespace pb {
class Pipeline_in_force;
class Property_change_subscription;
} // namespace pb
} // namespace tavin::cmp

namespace tavin::sch {
class Scheduler_engine;
class Scheduler_pipe;
} // namespace tavin::sch

namespace tavin::run {
class Runnable;
}

namespace tavin::util::rec {
class Recording_manager;
}

namespace tavin::lyr::msg::system_v2 {

class Scheduler_engine_node : public sys::Node<Scheduler_engine_node, sys::System_bus> {
public:
    using Event_signal = Signal<void(const Control_message_safe&)>;
    // Builds an engine from a pipeline: (pipeline, synchronous, compute
    // statistics, statistics interval, output cache capacity). Throws or
    // returns an empty pointer when the pipeline cannot run.
    using Engine_builder = std::function<std::shared_ptr<sch::Scheduler_engine>(
        const pb::controlmessages::v1::Pipeline&, bool, bool, boost::posix_time::time_duration, std::uint64_t)>;

    // Engines come from the scheduler engine builder.
    Scheduler_engine_node();
    // Engines come from the given builder.
    explicit Scheduler_engine_node(Engine_builder builder);
    // Releases the subscription record, then the engine (a running engine
    // stops its components), then the pipeline in force.
    ~Scheduler_engine_node();

    // "SCHEDULER_ENGINE_SERVICE".
    static const std::string& service_id();

    // Registers the node for its ten request types.
    void register_on(std::shared_ptr<sys::System_bus> bus);

    // The system bus handler; REMOTE_PROCEDURE_CALL comes through the RPC
    // service node.
    void receive(const sys::Message_ptr& message);
    void on_layer_event(sys::pimpl::Layer_event event);
    void on_recording_change(const util::rec::Recording_change_event& event);

    // The engine's component of that instance id, or its scheduler pipe of
    // that name; empty without engine or match.
    std::shared_ptr<cmp::Component> find_vertex(const std::string& instance_id) const;
    std::shared_ptr<sch::Scheduler_pipe> find_pipe(const std::string& name) const;

    Event_signal& event_signal() noexcept { return event_signal_; }

    // The process's recording manager as the blocking runnable that checks
    // for rollovers; the layer runs it among its runnables.
    std::shared_ptr<run::Runnable> recording_runnable() const;
    Scheduler_engine_state state() const;

    // The option records, as the constructor makes them (the layer's
    // option group registers them too).
    static po::Option<bool> make_synchronous_option();
    static po::Option<po::Enable_option> make_statistics_option();
    static po::Option<boost::posix_time::time_duration> make_interval_option();
    static po::Option<po::Enable_option> make_store_option();

    po::Option<bool> synchronous_option;
    po::Option<po::Enable_option> statistics_option;
    po::Option<boost::posix_time::time_duration> interval_option;
    po::Option<po::Enable_option> store_option;

private:
    using Events = std::vector<Control_message_safe>;
    using Lock = std::unique_lock<std::mutex>;

    void handle_request(pb::controlmessages::v1::MessageBase& message, Events& events);
    void handle_rpc(const sys::Message_ptr& message);
    void set_pipeline(pb::controlmessages::v1::MessageBase& message, Events& events);
    void start_pipeline(pb::controlmessages::v1::MessageBase& message, Events& events);
    // Stops the engine and the recording, then reports Stopped if the
    // engine is still the current one.
    void stop_pipeline(Events& events);
    std::shared_ptr<sch::Scheduler_engine> current_engine() const;
    void get_output_catalog(pb::controlmessages::v1::MessageBase& message);
    void answer_running_state(pb::controlmessages::v1::MessageBase& message);
    void answer_pipeline(pb::controlmessages::v1::MessageBase& message);
    void answer_statistics(pb::controlmessages::v1::MessageBase& message);
    // Under the member lock.
    Control_message_safe set_state(Scheduler_engine_state state);
    static std::vector<std::string> get_rpc_clients(const sch::Scheduler_engine* engine);
    // The engine with its component of that instance id; both empty without
    // engine or match.
    std::pair<std::shared_ptr<sch::Scheduler_engine>, std::shared_ptr<cmp::Component>>
    find_engine_vertex(const std::string& instance_id) const;
    static std::shared_ptr<cmp::pb::Property_change_subscription> track_property_changes(
        const sch::Scheduler_engine& engine, const std::shared_ptr<cmp::pb::Pipeline_in_force>& pipeline);
    void emit(const Events& events);
    Control_message_safe make_pipeline_state_event(Scheduler_engine_state state,
                                                   util::rec::Recording_state recording) const;

    Engine_builder builder_;
    Event_signal event_signal_;
    std::shared_ptr<util::rec::Recording_manager> recording_manager_;
    std::mutex operation_mutex_;  // serialises requests and the layer stop; taken before mutex_
    mutable std::mutex mutex_;    // guards the four members below; held for no component code
    Scheduler_engine_state state_ = Scheduler_engine_state::No_pipeline;
    std::shared_ptr<cmp::pb::Pipeline_in_force> pipeline_;
    std::shared_ptr<sch::Scheduler_engine> engine_;
    std::shared_ptr<cmp::pb::Property_change_subscription> subscription_;
    // Lets recording changes into on_recording_change until the node goes;
    // closing it waits for one that is running.
    std::shared_ptr<sys::detail::Delivery_gate> recording_gate_ = std::make_shared<sys::detail::Delivery_gate>();
    // Never null once constructed; a pointer keeps Boost.Signals2 out of this header.
    std::unique_ptr<boost::signals2::scoped_connection> recording_connection_;
};

} // namespace tavin::lyr::msg::system_v2
