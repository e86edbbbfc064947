/*
 * Runs the scheduler engine on behalf of the system bus: it builds, starts, stops and describes
 * the engine as requests ask. receive copies a request, lets handle_request work on the copy under
 * operation_mutex_, puts the response into the message, then emits the collected state events and
 * replies; remote procedure calls take their own way through handle_rpc. mutex_ guards the engine,
 * pipeline, subscription and state for short reads and swaps, and is taken after operation_mutex_
 * where both are needed. Recording changes and layer events come in from outside and send their
 * events directly.
 */
#include "tavin/lyr/msg/system_v2/scheduler_engine_node.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>

#include <boost/signals2/connection.hpp>

#include "tavin/cmp/common_properties.h"
#include "tavin/cmp/component.h"
#include "tavin/cmp/component_keyword.h"
#include "tavin/cmp/msg/rpc_manager.h"
#include "tavin/cmp/pb/pipeline_in_force.h"
#include "tavin/cmp/pb/property_change_subscription.h"
#include "tavin/cmp/property_makers.h"
#include "tavin/cmp/property_value_list.h"
#include "tavin/core/system_kind.h"
#include "tavin/ext/bst/asio/io_service_context.h"
#include "tavin/ext/bst/asio/io_service_context_singleton.h"
#include "tavin/log/entry.h"
#include "tavin/lyr/msg/system_v2/output_catalog_builder.h"
#include "tavin/msg/controlmessages/v1/pipeline.h"
#include "tavin/po/enum_option.h"
#include "tavin/msg/controlmessages/v1/response.h"
#include "tavin/msg/controlmessages/v1/rpc_recipient.h"
#include "tavin/msg/controlmessages/v1/rpc_response.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/Events.pb.h"
#include "tavin/pb/controlmessages/v1/OutputCatalog.pb.h"
#include "tavin/pb/controlmessages/v1/Pipeline.pb.h"
#include "tavin/sch/eng/make_scheduler_engine.h"
#include "tavin/sch/scheduler_data.h"
#include "tavin/sch/scheduler_engine.h"
#include "tavin/sch/scheduler_vertex.h"
#include "tavin/sch/vertex_iterator.h"
#include "tavin/util/rec/recording_manager.h"
#include "tavin/util/rec/recording_manager_singleton.h"

namespace tavin::lyr::msg::system_v2 {

namespace pbc = tavin::pb::controlmessages::v1;
namespace cm = tavin::msg::controlmessages::v1;
using State = Scheduler_engine_state;

namespace {

const char* const prefix = "Scheduler engine node";

void log_debug(const Text& text) { log::Entry(log::Severity::Debug).write(prefix_message(Text(prefix), text)); }

// The mutable_ call is made for its side effect: it creates the recording settings, so the
// pipeline has them before any client sets one.
std::unique_ptr<pbc::Pipeline> make_initial_pipeline() {
    auto pipeline = cm::make_pipeline(System_kind::System_v2);
    cm::mutable_recording_settings(*pipeline);
    return pipeline;
}

void write_pool_status() {
    if (const auto pool = ext::bst::asio::Io_service_context_singleton::peek()) pool->status();
}

} // namespace

// The default builder turns a null engine with a reason into an exception. A null engine without a
// reason is passed on, and set_pipeline then uses its own general text.
Scheduler_engine_node::Scheduler_engine_node()
    : Scheduler_engine_node([](const pbc::Pipeline& pipeline, bool synchronous, bool statistics,
                               boost::posix_time::time_duration interval, std::uint64_t capacity) {
          std::string failure;
          auto engine = sch::eng::make_scheduler_engine(
              pipeline, synchronous, statistics ? po::Enable_option::On : po::Enable_option::Off, interval, capacity,
              &failure);
          // The reason goes to the client in the response's error.
          if (!engine && !failure.empty()) throw std::runtime_error(failure);
          return engine;
      }) {}

// pipeline_ is filled here and replaced, not cleared, until the destructor, which is why
// answer_pipeline can dereference it without a check.
Scheduler_engine_node::Scheduler_engine_node(Engine_builder builder)
    : synchronous_option(make_synchronous_option()), statistics_option(make_statistics_option()),
      interval_option(make_interval_option()), store_option(make_store_option()),
      builder_(std::move(builder)), recording_manager_(util::rec::Recording_manager_singleton::instance()),
      pipeline_(std::make_shared<cmp::pb::Pipeline_in_force>(*make_initial_pipeline())) {
    // The slot captures this, and disconnecting a signal does not wait for a slot already running
    // on another thread. Calls therefore pass through the gate, held weakly here and closed by the
    // destructor before the members go.
    std::weak_ptr<sys::detail::Delivery_gate> gate = recording_gate_;
    recording_connection_ = std::make_unique<boost::signals2::scoped_connection>(
        recording_manager_->connect([this, gate](const util::rec::Recording_change_event& event) {
            if (const auto open = gate.lock()) open->pass([&] { on_recording_change(event); });
        }));
}

// First the sources of new calls are shut: bus, recording signal, gate. Taking operation_mutex_
// then waits for a request still under way, so no handler uses the engine while it is taken apart.
Scheduler_engine_node::~Scheduler_engine_node() {
    detach();
    recording_connection_->disconnect();
    recording_gate_->close();
    std::lock_guard operation(operation_mutex_);
    std::shared_ptr<cmp::pb::Property_change_subscription> subscription;
    std::shared_ptr<sch::Scheduler_engine> engine;
    {
        Lock lock(mutex_);
        subscription = std::move(subscription_);
        engine = std::move(engine_);
        pipeline_.reset();
    }
    // In this order, and without the member lock: a running engine stops
    // its components, whose code may ask the node for its state.
    subscription.reset();
    engine.reset();
}

po::Option<bool> Scheduler_engine_node::make_synchronous_option() {
    return {"synchronous-scheduler-engine", false,
            Text("Use a synchronous scheduler engine instead of an asynchronous one.")};
}

po::Option<po::Enable_option> Scheduler_engine_node::make_statistics_option() {
    return {"compute-statistics", po::Enable_option::On,
            po::enable_option_description(Text("Compute connection statistics of a running pipeline"))};
}

po::Option<boost::posix_time::time_duration> Scheduler_engine_node::make_interval_option() {
    return {"compute-statistics-interval", boost::posix_time::seconds(5),
            Text("Time interval over which to compute connection statistics.")};
}

po::Option<po::Enable_option> Scheduler_engine_node::make_store_option() {
    return {"store-changed-properties", po::Enable_option::Off,
            po::enable_option_description(Text("Store/save the properties that are changed during runtime "
                                               "inside the active pipeline (not on disk)."))};
}

const std::string& Scheduler_engine_node::service_id() {
    static const std::string id = "SCHEDULER_ENGINE_SERVICE";
    return id;
}

void Scheduler_engine_node::register_on(std::shared_ptr<sys::System_bus> bus) {
    attach(service_id(), std::move(bus),
           {pbc::SET_PIPELINE, pbc::GET_PIPELINE, pbc::GET_CONNECTION_STATISTICS, pbc::START_PIPELINE,
            pbc::STOP_PIPELINE, pbc::START_RECORDING, pbc::PAUSE_RECORDING, pbc::STOP_RECORDING,
            pbc::GET_OUTPUT_CATALOG, pbc::GET_RUNNING_STATE});
}

Scheduler_engine_state Scheduler_engine_node::state() const {
    Lock lock(mutex_);
    return state_;
}

// Takes a request from the bus to its reply. Messages without a request, or with a response
// already in place, are ignored, except that a remote procedure call goes to handle_rpc even then,
// because that may have to count down the message's pending handlers.
void Scheduler_engine_node::receive(const sys::Message_ptr& message) {
    if (!message || !message->message) return;
    // The handler works on a copy of the request: the message is not held
    // locked while the engine is built or run (the component code may look
    // at it), only while the answer is put in.
    pbc::MessageBase work;
    {
        const auto reader = message->message->read();
        // Leaving work empty is the signal, tested below, that this is a remote procedure call;
        // the read access must end before handle_rpc opens the message for writing.
        if (reader->has_request() && reader->request().type() == pbc::REMOTE_PROCEDURE_CALL) {
            // handle_rpc takes the locks it needs.
        } else if (!reader->has_request() || reader->has_response()) {
            return;
        } else {
            *work.mutable_request() = reader->request();
        }
    }
    if (!work.has_request()) {
        handle_rpc(message);
        return;
    }
    Events events;
    {
        // One request at a time runs from here to its result, and a layer stop or the destructor
        // waits for it. The handlers can thus drop mutex_ between steps without another request
        // changing the engine in between.
        std::lock_guard operation(operation_mutex_);
        try {
            handle_request(work, events);
            // Start, stop and recording requests write nothing on success, so this gives them an
            // empty response, which tells the client that they are done.
            cm::mutable_response_for_request(work);
        } catch (const std::exception& exception) {
            // The client learns what failed, not a success.
            const auto failure = format(Text::format("%s failed: %s"),
                                        pbc::MessageType_Name(work.request().type()), exception.what());
            log::Entry(log::Severity::Warning).write(prefix_message(Text(prefix), failure));
            cm::answer_with_error(work, failure.text);
        }
    }
    {
        auto writer = message->message->write();
        // The message was unlocked while the handler ran, so a response put in by someone else
        // meanwhile is kept. Swap hands over the contents of work, which is not used again.
        if (!writer->has_response()) writer->mutable_response()->Swap(work.mutable_response());
    }
    // Emitted in the order they arose, with both mutexes free, so a listener may call back into
    // the node. Listeners are called before the reply goes out.
    emit(events);
    reply(message);
}

// Handlers write into the copy held by receive and let exceptions rise to it, where they become an
// error response. A type not listed leaves the copy untouched and gets an empty response.
void Scheduler_engine_node::handle_request(pbc::MessageBase& message, Events& events) {
    switch (message.request().type()) {
    case pbc::START_PIPELINE:
        start_pipeline(message, events);
        break;
    case pbc::SET_PIPELINE:
        set_pipeline(message, events);
        break;
    case pbc::STOP_PIPELINE:
        stop_pipeline(events);
        break;
    case pbc::GET_OUTPUT_CATALOG:
        get_output_catalog(message);
        break;
    case pbc::GET_RUNNING_STATE:
        answer_running_state(message);
        break;
    case pbc::START_RECORDING:
        recording_manager_->start_recording();
        break;
    case pbc::STOP_RECORDING:
        recording_manager_->stop_recording();
        break;
    case pbc::PAUSE_RECORDING:
        recording_manager_->pause_recording();
        break;
    case pbc::GET_PIPELINE:
        answer_pipeline(message);
        break;
    case pbc::GET_CONNECTION_STATISTICS:
        answer_statistics(message);
        break;
    default:
        break;
    }
}

// Replaces the engine in steps: stop the old one, destroy it, build the new one, swap it in. The
// old engine is gone before the build begins, so a failed build does not fall back to it but ends
// in No_pipeline with a default pipeline and an error.
void Scheduler_engine_node::set_pipeline(pbc::MessageBase& message, Events& events) {
    // A request without its payload changes nothing; the present engine and pipeline stay.
    if (!message.request().HasExtension(pbc::SetPipelineRequestMessage::SetPipelineRequest)) return;
    const auto& pipeline = message.request().GetExtension(pbc::SetPipelineRequestMessage::SetPipelineRequest).pipeline();
    // Replacing a running pipeline therefore yields two events, Stopped and then Initialized, or
    // Stopped and then No_pipeline if the build fails.
    if (state() == State::Running) stop_pipeline(events);
    log_debug(Text("Set pipeline."));
    std::shared_ptr<sch::Scheduler_engine> engine;
    {
        Lock lock(mutex_);
        // From here until the swap, lookups such as find_vertex find no engine and return nothing.
        engine = std::move(engine_);
    }
    // Engines are built, run and destroyed (plug-in code) without the
    // member lock; only the finished engine is swapped in under it.
    engine.reset();

    std::string failure = "The scheduler engine could not be built.";
    // Exceptions are caught here, not left to receive, because the state and pipeline must still
    // be reset below. The text is kept as the client's error.
    try {
        engine = builder_ ? builder_(pipeline, synchronous_option.value, statistics_option.value == po::Enable_option::On,
                                     interval_option.value, 10)
                          : nullptr;
    } catch (const std::exception& exception) {
        log_debug(prefix_message(Text("Exception"), Text(exception.what())));
        failure = exception.what();
        engine.reset();
    }
    if (engine) {
        log_debug(Text("The scheduler engine has been built."));
        // The engine is built from the request's pipeline, while the node keeps its own object
        // made from it. With the store option on, the change record is given this same object, the
        // one that GET_PIPELINE copies from.
        auto in_force = std::make_shared<cmp::pb::Pipeline_in_force>(pipeline);
        auto subscription =
            store_option.value == po::Enable_option::On ? track_property_changes(*engine, in_force) : nullptr;
        Lock lock(mutex_);
        engine_ = std::move(engine);
        pipeline_ = std::move(in_force);
        if (subscription) subscription_ = std::move(subscription);
        events.push_back(set_state(State::Initialized));
        log_debug(Text("The pipeline has been set."));
        return;
    }
    log_debug(Text("The scheduler engine could not be built."));
    {
        Lock lock(mutex_);
        pipeline_ = std::make_shared<cmp::pb::Pipeline_in_force>(*cm::make_pipeline(System_kind::System_v2));
        events.push_back(set_state(State::No_pipeline));
    }
    cm::answer_with_error(message, failure);
}

// Starts the present engine. If it already runs, or there is none, nothing changes and the client
// gets an empty response.
void Scheduler_engine_node::start_pipeline(pbc::MessageBase& message, Events& events) {
    std::shared_ptr<sch::Scheduler_engine> engine;
    {
        Lock lock(mutex_);
        if (state_ == State::Running) {
            log_debug(Text("The pipeline is already running."));
            return;
        }
        // The copied pointer keeps the engine alive while it starts without the lock.
        engine = engine_;
    }
    if (!engine) return;
    // The components' start runs here, without the member lock.
    const bool started = engine->start() == 1;
    // Called before the lock is taken, because a recording change leads to on_recording_change,
    // which takes mutex_ through state().
    if (!started) recording_manager_->stop_recording();
    Lock lock(mutex_);
    // A layer stop may have taken the engine meanwhile.
    if (engine_ != engine) return;
    if (started) {
        events.push_back(set_state(State::Running));
        return;
    }
    // A failed start keeps the state but announces it again: from Initialized, listeners get
    // another Initialized event and the client gets the error.
    events.push_back(set_state(state_));
    cm::answer_with_error(message, "The scheduler engine could not be started.");
}

// Stops the engine whatever the state is, so a pipeline that was set but not started also goes
// from Initialized to Stopped. Without an engine there is neither a change nor an event.
void Scheduler_engine_node::stop_pipeline(Events& events) {
    std::shared_ptr<sch::Scheduler_engine> engine;
    {
        Lock lock(mutex_);
        engine = engine_;
    }
    if (!engine) return;
    engine->stop();
    // The recording manager announces its change through
    // on_recording_change, which takes the member lock.
    recording_manager_->stop_recording();
    Lock lock(mutex_);
    if (engine_ == engine) events.push_back(set_state(State::Stopped));
}

// Returns a shared pointer so that the caller's engine outlives the lock, even if the node lets go
// of it meanwhile.
std::shared_ptr<sch::Scheduler_engine> Scheduler_engine_node::current_engine() const {
    Lock lock(mutex_);
    return engine_;
}

// Writes the catalogue straight into the response. Without an engine the client gets an empty
// catalogue and no error.
void Scheduler_engine_node::get_output_catalog(pbc::MessageBase& message) {
    auto& response = cm::mutable_response_for_request(message);
    auto* answer = response.MutableExtension(pbc::GetOutputCatalogResponseMessage::GetOutputCatalogResponse);
    auto* catalog = answer->mutable_catalog();
    const auto engine = current_engine();
    if (!engine) return;
    // Caught here so that the partly filled catalogue can be cleared; the response then carries
    // the empty catalogue together with the error.
    try {
        build_output_catalog(engine->data(), *catalog);
    } catch (const std::exception& exception) {
        // Half a catalogue would send clients to the wrong places.
        catalog->Clear();
        log::Entry(log::Severity::Warning).write(prefix_message(Text(prefix), Text(exception.what())));
        cm::add_response_error(response, exception.what());
        return;
    }
    log_debug(format(Text::format("Output catalog:\n%s"), catalog->DebugString()));
}

void Scheduler_engine_node::answer_running_state(pbc::MessageBase& message) {
    const auto recording = recording_manager_->get_state();
    const auto state = this->state();
    auto& response = cm::mutable_response_for_request(message);
    auto* answer = response.MutableExtension(pbc::GetRunningStateResponseMessage::GetRunningStateResponse);
    answer->set_state(static_cast<pbc::GetRunningStateResponseMessage::RunningState>(engine_state_to_running_state(state)));
    // Without a pipeline the recording manager's own state is overridden, so the two fields of the
    // answer agree.
    answer->set_recordingstate(static_cast<pbc::GetRunningStateResponseMessage::RecordingStateEnum>(
        state == State::No_pipeline ? pbc::GetRunningStateResponseMessage::RECORDINGSTATE_NO_PIPELINE
                                    : recording_state_to_running_recording_state(recording)));
}

void Scheduler_engine_node::answer_pipeline(pbc::MessageBase& message) {
    auto& response = cm::mutable_response_for_request(message);
    auto* answer = response.MutableExtension(pbc::GetPipelineResponseMessage::GetPipelineResponse);
    // Only the pointer is fetched under the lock. The possibly large copy is made outside it, and
    // the shared pointer keeps the object alive if set_pipeline replaces it meanwhile.
    std::shared_ptr<cmp::pb::Pipeline_in_force> pipeline;
    {
        Lock lock(mutex_);
        pipeline = pipeline_;
    }
    pipeline->copy_to(*answer->mutable_pipeline());
}

void Scheduler_engine_node::answer_statistics(pbc::MessageBase& message) {
    auto& response = cm::mutable_response_for_request(message);
    auto* answer = response.MutableExtension(pbc::GetConnectionStatisticsResponseMessage::GetConnectionStatisticsResponse);
    // Without an engine the payload is present but empty.
    if (const auto engine = current_engine()) engine->connection_statistics(*answer);
}

// Call with mutex_ held, as it writes state_. It returns the event instead of sending it, so that
// the caller can queue it and receive can emit it once the locks are free.
Control_message_safe Scheduler_engine_node::set_state(State state) {
    state_ = state;
    auto event = make_pipeline_state_event(state, recording_manager_->get_state());
    if (state == State::Running || state == State::Stopped) write_pool_status();
    return event;
}

// Works from its arguments and takes no member lock, so set_state can call it with mutex_ held and
// on_recording_change without it.
Control_message_safe Scheduler_engine_node::make_pipeline_state_event(State state,
                                                                      util::rec::Recording_state recording) const {
    log_debug(engine_state_names().description(state));
    auto message = std::make_shared<pbc::MessageBase>();
    auto* event = message->add_events();
    event->set_type(pbc::events::NEW_PIPELINE_STATE);
    auto* payload = event->mutable_newpipelinestateevent();
    using Event = pbc::events::NewPipelineStateEventMessage;
    payload->set_state(static_cast<Event::PipelineState>(engine_state_to_pipeline_state(state)));
    payload->set_recordingstate(static_cast<Event::RecordingStateEnum>(
        state == State::No_pipeline ? Event::RECORDINGSTATE_NO_PIPELINE : recording_state_to_event_recording_state(recording)));
    return std::make_shared<Control_message_holder>(std::move(message));
}

void Scheduler_engine_node::emit(const Events& events) {
    for (const auto& event : events) event_signal_(event);
}

// Runs when the recording manager signals, not as part of a request, so its event is sent at once
// and is not queued with a request's events. state() takes mutex_, so code holding that mutex must
// not trigger a recording change.
void Scheduler_engine_node::on_recording_change(const util::rec::Recording_change_event& event) {
    if (!util::rec::state_changed(event)) return;
    const auto state = this->state();
    event_signal_(make_pipeline_state_event(state, *event.current));
}

// Start announces the system, Stop takes the engine down, and other layer events are ignored.
void Scheduler_engine_node::on_layer_event(sys::pimpl::Layer_event event) {
    if (event == sys::pimpl::Layer_event::Start) {
        auto message = std::make_shared<pbc::MessageBase>();
        message->add_events()->set_type(pbc::events::SYSTEM_STARTED);
        event_signal_(std::make_shared<Control_message_holder>(std::move(message)));
        return;
    }
    if (event != sys::pimpl::Layer_event::Stop) return;
    // After the request under way, if any: it may be building an engine.
    std::lock_guard operation(operation_mutex_);
    std::shared_ptr<sch::Scheduler_engine> engine;
    std::shared_ptr<cmp::pb::Property_change_subscription> subscription;
    {
        Lock lock(mutex_);
        // A repeated stop, or one before any pipeline was set, ends here and leaves the recording
        // manager alone.
        if (!engine_) return;
        subscription = std::move(subscription_);
        engine = std::move(engine_);
        // pipeline_ is left in place, so GET_PIPELINE still answers with the last one. The state
        // is assigned directly, so no event is made at this point.
        state_ = State::No_pipeline;
    }
    // The subscription was moved out but lives until the engine has stopped, so it is still there
    // while the components shut down. Both are released without mutex_, since component code may
    // ask the node for its state.
    engine->stop();
    subscription.reset();
    engine.reset();
    // Stopped last: state_ is No_pipeline by now, so an event made from this recording change
    // reports no pipeline.
    recording_manager_->stop_recording();
}

std::shared_ptr<run::Runnable> Scheduler_engine_node::recording_runnable() const { return recording_manager_; }

// Hands out the component without its engine. Code that needs the engine's graph to stay alive
// during a call uses find_engine_vertex.
std::shared_ptr<cmp::Component> Scheduler_engine_node::find_vertex(const std::string& instance_id) const {
    return find_engine_vertex(instance_id).second;
}

// Both pointers are taken under one lock, so the component belongs to the engine returned with it.
// Without an engine or a matching id both are null.
std::pair<std::shared_ptr<sch::Scheduler_engine>, std::shared_ptr<cmp::Component>>
Scheduler_engine_node::find_engine_vertex(const std::string& instance_id) const {
    Lock lock(mutex_);
    if (!engine_) return {};
    const auto& data = engine_->data();
    const auto index = data.find_component(instance_id);
    if (!index) return {};
    return {engine_, data.get_component(*index).component};
}

std::shared_ptr<sch::Scheduler_pipe> Scheduler_engine_node::find_pipe(const std::string& name) const {
    Lock lock(mutex_);
    if (!engine_) return nullptr;
    const auto& data = engine_->data();
    const auto index = data.find_pipe(name);
    return index ? data.get_pipe(*index) : nullptr;
}

// Collects the instance ids of the components whose keywords include the rpc keyword, in vertex
// order. A null engine gives an empty list. The caller must keep the engine alive, as only a plain
// pointer is passed.
std::vector<std::string> Scheduler_engine_node::get_rpc_clients(const sch::Scheduler_engine* engine) {
    std::vector<std::string> clients;
    if (!engine) return clients;
    const auto& data = engine->data();
    const auto& rpc = cmp::get_rpc_keyword();
    for (auto vertex = data.vertices_begin(); vertex != data.vertices_end(); ++vertex) {
        // Vertices can be of other kinds too, and vertex->index is an index among the components
        // only when the kind says Component.
        if (vertex->kind != sch::Vertex_kind::Component) continue;
        const auto& component = data.get_component(vertex->index).component;
        if (!component) continue;
        const auto& keywords = component->get_component_info().keywords();
        if (std::find(keywords.begin(), keywords.end(), rpc) != keywords.end())
            clients.push_back(component->get_common_values().instance_id);
    }
    return clients;
}

// Makes one record, ties it to the given pipeline and subscribes it to each component of the
// engine. set_pipeline calls this before the engine is swapped in, so the record is in place
// before a start request can reach the engine.
std::shared_ptr<cmp::pb::Property_change_subscription> Scheduler_engine_node::track_property_changes(
    const sch::Scheduler_engine& engine, const std::shared_ptr<cmp::pb::Pipeline_in_force>& pipeline) {
    auto record = std::make_shared<cmp::pb::Property_change_subscription>();
    record->set_pipeline(pipeline);
    const auto& data = engine.data();
    for (auto vertex = data.vertices_begin(); vertex != data.vertices_end(); ++vertex)
        if (vertex->kind == sch::Vertex_kind::Component)
            cmp::pb::subscribe_property_changes(record, data.get_component(vertex->index).component);
    return record;
}

// Runs without operation_mutex_, so a call can be served while another request builds or starts an
// engine. A call with a recipient is answered here and now; one without is treated as shared by
// several handlers, and the last of them replies.
void Scheduler_engine_node::handle_rpc(const sys::Message_ptr& message) {
    std::optional<std::string> recipient;
    {
        const auto reader = message->message->read();
        if (reader->has_request() && !reader->has_response()) recipient = cm::get_rpc_recipient(*reader);
    }
    if (recipient) {
        // The engine is held for the whole call: what the component emits
        // meanwhile runs through the engine's graph and bus, which a layer
        // stop or a new pipeline must not free under it.
        const auto [engine, component] = find_engine_vertex(*recipient);
        if (component) {
            try {
                // No lock on the message or the node is held here; the component gets the message
                // itself and may open it.
                component->do_process_rpc(*message);
            } catch (const std::exception& exception) {
                const auto failure = format(Text::format("REMOTE_PROCEDURE_CALL to '%s' failed: %s"), *recipient,
                                            exception.what());
                log::Entry(log::Severity::Warning).write(prefix_message(Text(prefix), failure));
                cm::answer_with_error(*message->message->write(), failure.text);
            }
        } else {
            // This writer must go out of scope before the next statement after the branch opens
            // the message for writing again.
            auto writer = message->message->write();
            cm::add_rpc_recipient_not_found_error(cm::mutable_response_for_request(*writer), *recipient);
        }
        // Makes sure there is a response even if the component wrote none. The writer is a
        // temporary that ends with this statement, so reply gets an unlocked message.
        cm::mutable_response_for_request(*message->message->write());
        reply(message);
        return;
    }
    // The temporary shared pointer lives to the end of this statement, which keeps the engine
    // alive while its components are listed.
    const auto clients = get_rpc_clients(current_engine().get());
    // With no rpc components this node adds nothing but still counts itself off below. The check
    // also guards clients.front(), which needs a non-empty list.
    if (!clients.empty()) {
        // The manager is built afresh for each call, so the choice of clients matches the engine
        // of the moment.
        cmp::msg::Rpc_manager manager(Text("Scheduler_engine_node"));
        cmp::Property_value_list allowed;
        for (const auto& client : clients) allowed.add(client, Text(client), Text(""));
        manager.add_shared_property("rpc-clients", cmp::make_choice_property(Text("Rpc."), Text("Component supporting rpc."),
                                                                             clients.front(), allowed));
        manager.add_get_capabilities_method(cmp::get_common_property_ids());
        auto writer = message->message->write();
        manager.process_request(*writer);
    }
    // fetch_sub returns the value before the subtraction: with three handlers they see 3, 2 and 1,
    // and the one that sees 1 is the last and replies. Each handler must count down once, or the
    // reply is never sent or comes too early.
    if (message->pending_handlers.fetch_sub(1) != 1) return;
    cm::mutable_response_for_request(*message->message->write());
    reply(message);
}

} // namespace tavin::lyr::msg::system_v2
