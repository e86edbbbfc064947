/*
 * Runs extension runnables in two groups and routes bus messages to them. The system group starts
 * in the constructor, while the pipeline group follows the state events handled in on_events().
 * Messages enter through receive(), which holds one mutex while on_events() or on_call() works on
 * the lists, and replies only after releasing it. Each group pairs its runnables with the runners
 * that execute them, and the runners are stopped before the runnables are dropped. A call naming a
 * recipient goes to one runnable, while a call without one gets a shared answer counted by
 * pending_handlers.
 */
#include "tavin/lyr/msg/system_v2/extension_provider_node.h"

#include <exception>
#include <optional>

#include "tavin/cmp/common_properties.h"
#include "tavin/cmp/msg/rpc_manager.h"
#include "tavin/cmp/property_makers.h"
#include "tavin/cmp/property_value_list.h"
#include "tavin/log/entry.h"
#include "tavin/msg/controlmessages/v1/response.h"
#include "tavin/msg/controlmessages/v1/rpc_recipient.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/Events.pb.h"
#include "tavin/run/runnable_runner.h"
#include "tavin/xtn/extension_manager.h"
#include "tavin/xtn/extension_manager_singleton.h"
#include "tavin/xtn/extension_runnable.h"
#include "tavin/xtn/extension_runnable_with_rpc.h"
#include "tavin/xtn/runnable_factory_registry.h"
#include "tavin/xtn/start_extension_runnables.h"

namespace tavin::lyr::msg::system_v2 {

namespace pbc = tavin::pb::controlmessages::v1;
namespace cm = tavin::msg::controlmessages::v1;
using State = pbc::events::NewPipelineStateEventMessage;

namespace {

Extension_provider_node::Runnables registry_runnables(const Extension_provider_node::Predicate& accept) {
    const auto manager = xtn::Extension_manager_singleton::peek();
    if (!manager || manager->get_extensions().empty()) return {};
    return manager->get_runnable_factory_registry().create_runnables(accept);
}

// Both the declared capability and the dynamic type must match, otherwise the result is null. The
// const_cast is valid because the lists hold pointers to non-const runnables.
xtn::Extension_runnable_with_rpc* rpc_kind(const xtn::Extension_runnable& runnable) {
    if (!runnable.has_capability(xtn::rpc_service_name)) return nullptr;
    return dynamic_cast<xtn::Extension_runnable_with_rpc*>(const_cast<xtn::Extension_runnable*>(&runnable));
}

void log_error(const char* what, const std::exception& error) {
    log::Entry(log::Severity::Error)
        .write(format(Text::format("Extension_provider_node: %s: %s"), what, error.what()));
}

// Pops one runner at a time because clear() promises no order of destruction. Runners started as
// A, B, C are destroyed as C, B, A.
void stop_last_first(Extension_provider_node::Runners& runners) {
    while (!runners.empty()) runners.pop_back();
}

} // namespace

Extension_provider_node::Extension_provider_node() : Extension_provider_node(registry_runnables) {}

Extension_provider_node::Extension_provider_node(Runnable_source source) : source_(std::move(source)) {
    std::lock_guard lock(mutex_);
    create_and_start_runnables(xtn::system_v2_service_name, system_runnables_, system_runners_);
}

Extension_provider_node::~Extension_provider_node() {
    // Detaches before locking: if detach() waits for a running receive(), that call can still get
    // the mutex and finish.
    detach();
    std::lock_guard lock(mutex_);
    stop_last_first(pipeline_runners_);
    stop_last_first(system_runners_);
}

const std::string& Extension_provider_node::service_id() {
    static const std::string id = "EXTENSION_PROVIDER_NODE";
    return id;
}

void Extension_provider_node::register_on(std::shared_ptr<sys::System_bus> bus) {
    attach(service_id(), std::move(bus), {});
}

void Extension_provider_node::create_and_start_runnables(std::string_view service, Runnables& runnables,
                                                         Runners& runners) {
    try {
        runnables = source_([service](const xtn::Extension_runnable& runnable) {
            return runnable.has_capability(service);
        });
        // The runnables are stored before they are started, so the handler below must clear them:
        // a non-empty pipeline list would make on_events() ignore the next RUNNING event.
        runners = xtn::start_extension_runnables(runnables);
    } catch (const std::exception& error) {
        log_error("unable to start the extension runnables", error);
        stop_last_first(runners);
        runnables.clear();
    }
}

std::shared_ptr<xtn::Extension_runnable> Extension_provider_node::find_rpc_runnable(const std::string& name,
                                                                                   const Runnables& runnables) {
    for (const auto& runnable : runnables)
        if (auto* rpc = rpc_kind(*runnable); rpc && rpc->get_rpc_name() == name) return runnable;
    return nullptr;
}

// Takes no lock because on_call() runs it with mutex_ already held, and a std::mutex cannot be
// locked again by the same thread.
std::vector<std::string> Extension_provider_node::collect_rpc_runnable_names() const {
    std::vector<std::string> names;
    for (const auto* list : {&system_runnables_, &pipeline_runnables_})
        for (const auto& runnable : *list)
            if (auto* rpc = rpc_kind(*runnable)) names.push_back(rpc->get_rpc_name());
    return names;
}

std::size_t Extension_provider_node::pipeline_runnable_count() const {
    std::lock_guard lock(mutex_);
    return pipeline_runnables_.size();
}

void Extension_provider_node::receive(const sys::Message_ptr& message) {
    if (!message || !message->message) return;
    bool answer = false;
    {
        std::lock_guard lock(mutex_);
        if (message->has_events)
            on_events(message);
        else if (message->type == pbc::REMOTE_PROCEDURE_CALL && !message->is_response)
            answer = on_call(message);
    }
    // Replies outside the lock, so a reply that leads back into receive() on this thread does not
    // deadlock.
    if (answer) reply(message);
}

void Extension_provider_node::on_events(const sys::Message_ptr& message) {
    // Copies the states out first, so the message's reader is released before extension code
    // starts or stops. They are then applied in order: RUNNING followed by STOPPED in one message
    // starts the group and stops it again.
    std::vector<int> states;
    {
        const auto reader = message->message->read();
        for (const auto& event : reader->events())
            if (event.type() == pbc::events::NEW_PIPELINE_STATE && event.has_newpipelinestateevent() &&
                event.newpipelinestateevent().has_state())
                states.push_back(event.newpipelinestateevent().state());
    }
    for (const int state : states) {
        // A repeated RUNNING does nothing while the list holds runnables. After a failed start the
        // list is empty, so the next RUNNING tries again.
        if (state == State::RUNNINGSTATE_RUNNING && pipeline_runnables_.empty())
            create_and_start_runnables(xtn::pipeline_service_name, pipeline_runnables_, pipeline_runners_);
        else if (state == State::RUNNINGSTATE_STOPPED) {
            stop_last_first(pipeline_runners_);
            pipeline_runnables_.clear();
        }
    }
}

bool Extension_provider_node::on_call(const sys::Message_ptr& message) {
    std::optional<std::string> recipient;
    {
        const auto reader = message->message->read();
        if (reader->has_request() && !reader->has_response()) recipient = cm::get_rpc_recipient(*reader);
    }
    if (recipient) {
        // System runnables are searched first and so win over a pipeline runnable of the same
        // name.
        auto runnable = find_rpc_runnable(*recipient, system_runnables_);
        if (!runnable) runnable = find_rpc_runnable(*recipient, pipeline_runnables_);
        try {
            if (runnable) rpc_kind(*runnable)->process_rpc(*message);
            // The writer is taken only after process_rpc() returns, since the runnable gets the
            // whole message and may need to lock it itself.
            auto writer = message->message->write();
            cm::mutable_response_for_request(*writer);
        } catch (const std::exception& error) {
            log_error("remote procedure call failed", error);
            cm::answer_with_error(*message->message->write(), error.what());
        }
        return true;
    }
    const auto names = collect_rpc_runnable_names();
    if (!names.empty()) {
        try {
            cmp::msg::Rpc_manager manager(Text("Extension provider rpc"));
            cmp::Property_value_list allowed;
            for (const auto& name : names) allowed.add(name, Text(name), Text(name));
            manager.add_shared_property(
                "rpc-clients",
                cmp::make_choice_property(Text("Rpc."), Text("Extensions supporting rpc."), names.front(), allowed));
            manager.add_get_capabilities_method(cmp::get_common_property_ids());
            auto writer = message->message->write();
            manager.process_request(*writer);
        } catch (const std::exception& error) {
            // The other handler may still answer its share: the error joins
            // the one reply the count allows.
            log_error("remote procedure call failed", error);
            auto writer = message->message->write();
            if (writer->has_request() || writer->has_response())
                cm::add_response_error(cm::mutable_response_for_request(*writer), error.what());
        }
    }
    // Marks this node's share as done, so it must stay after the writes above: the other handler
    // may reply once the count allows it. fetch_sub() returns the old value. Starting from 2, the
    // first handler sees 2 and leaves the reply, and the second sees 1 and sends it.
    if (message->pending_handlers.fetch_sub(1) != 1) return false;
    auto writer = message->message->write();
    // Makes sure a response exists even when neither handler added one.
    if (writer->has_request() || writer->has_response()) cm::mutable_response_for_request(*writer);
    return true;
}

} // namespace tavin::lyr::msg::system_v2
