/*
 * Relays control messages between two pairs of pipes and merges grabbers into the component list
 * on the way. Requests go straight through. A component answer is completed, stored and held back
 * while the layer sends a grabber request of its own; the grabber answer then releases a merged
 * list. Other answers and events go through as they came. The stored list is replaced as a whole
 * and never edited, so threads can read it without holding the mutex.
 */
#include "tavin/lyr/prs/control_message_v1_v2_layer.h"

#include <optional>

#include "tavin/msg/controlmessages/v1/control_message.h"
#include "tavin/msg/controlmessages/v1/system_v1_compatibility.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/GrabberPlugin.pb.h"
#include "tavin/pb/controlmessages/v1/PipelineComponentPlugin.pb.h"

namespace tavin::lyr::prs {

namespace pbc = pb::controlmessages::v1;
namespace cm = msg::controlmessages::v1;

// The completed component answer as it arrived; never changed once held.
struct Control_message_v1_v2_layer::Held_components {
    pbc::MessageBase answer;
};

Control_message_v1_v2_layer::Control_message_v1_v2_layer()
    : control_v1_pipe_(contracts::make_control_message_pipe("control_pipe_v1", 2)),
      control_request_v1_pipe_(contracts::make_control_message_pipe("control_request_v1_pipe", 4)),
      control_request_pipe_(contracts::make_control_message_pipe("control_request_pipe", 2)),
      control_pipe_(contracts::make_control_message_pipe("control_pipe", 4)) {
    pipes_.add_pipe(control_v1_pipe_, 2);
    pipes_.add_pipe(control_request_v1_pipe_, 2);
    pipes_.add_pipe(control_request_pipe_, 2);
    pipes_.add_pipe(control_pipe_, 2);
    // Both receivers capture `this`, so the destructor has to replace them.
    control_v1_pipe_->flow_model()->set_receiver(
        [this](const Control_message_safe& message) { on_v1_control_message(message); });
    control_request_pipe_->flow_model()->set_receiver(
        [this](const Control_message_safe& request) { on_control_request(request); });
}

// Clearing the flag first turns away calls that have not yet passed their `started` check. The
// pipes are shared and may outlive the layer, so their receivers are then replaced by empty ones.
Control_message_v1_v2_layer::~Control_message_v1_v2_layer() {
    // No delivery reaches a half-destroyed layer.
    started_.store(false, std::memory_order_release);
    control_v1_pipe_->flow_model()->set_receiver([](const Control_message_safe&) {});
    control_request_pipe_->flow_model()->set_receiver([](const Control_message_safe&) {});
}

void Control_message_v1_v2_layer::on_control_request(const Control_message_safe& request) {
    if (!started() || !request) return;
    control_request_v1_pipe_->flow_model()->send(request);
}

void Control_message_v1_v2_layer::on_v1_control_message(const Control_message_safe& message) {
    if (!started() || !message) return;
    Control_message_safe completed_list;  // for a grabber answer, sent ahead of it
    std::optional<std::int32_t> grabber_request;
    {
        // The write lock is needed because a component answer is completed in place. The block
        // ends before anything is sent, so receivers can lock the message themselves.
        auto writer = message->write();
        pbc::MessageBase& base = *writer;
        // Requests and events have no response and get no type, so they reach the last send
        // unchanged.
        const auto type = base.has_response() ? cm::response_type(base) : std::nullopt;
        if (type == pbc::LIST_GRABBER_PLUGINS) {
            std::shared_ptr<const Held_components> held;
            {
                // Taken while the message lock is held, as in the other branch; keep this order.
                // Only the pointer is copied here, and the list itself is copied after the mutex
                // is released.
                std::lock_guard lock(held_mutex_);
                held = held_;
            }
            if (held) {
                // Starting from a fresh copy keeps repeats apart: 3 stored components and 2
                // grabbers give 5, and a second such answer gives 5 again, not 7.
                auto list = std::make_shared<pbc::MessageBase>(held->answer);
                const auto& response = base.response();
                if (response.HasExtension(pbc::ListGrabberPluginsResponseMessage::ListGrabberPluginsResponse)) {
                    const auto& grabbers =
                        response.GetExtension(pbc::ListGrabberPluginsResponseMessage::ListGrabberPluginsResponse);
                    auto& components = *list->mutable_response()->MutableExtension(
                        pbc::ListPipelineComponentsResponseMessage::ListPipelineComponentsResponse);
                    for (const auto& grabber : grabbers.grabberplugins())
                        cm::convert_v1_grabber_plugin(grabber, *components.add_pipelinecomponentplugins());
                }
                completed_list = std::make_shared<Control_message_holder>(std::move(list));
            }
        } else if (type == pbc::LIST_PIPELINE_COMPONENTS &&
                   base.response().HasExtension(
                       pbc::ListPipelineComponentsResponseMessage::ListPipelineComponentsResponse)) {
            auto& components = *base.mutable_response()->MutableExtension(
                pbc::ListPipelineComponentsResponseMessage::ListPipelineComponentsResponse);
            // Runs before the copy below, so the stored list already holds the completed plugins.
            for (auto& plugin : *components.mutable_pipelinecomponentplugins())
                cm::complete_v1_component_plugin(plugin);
            auto held = std::make_shared<Held_components>();
            held->answer = base;
            std::lock_guard lock(held_mutex_);
            held_ = std::move(held);
            // Incremented before use and under the mutex, so the layer's first own request carries
            // 1 and two threads never get the same number.
            grabber_request = ++request_counter_;
        }
    }
    // Set only for a component answer, which ends here: it reaches the application later, as part
    // of a grabber answer.
    if (grabber_request) {
        auto request = std::make_shared<pbc::MessageBase>();
        cm::set_request(*request, *grabber_request, pbc::LIST_GRABBER_PLUGINS);
        control_request_v1_pipe_->flow_model()->send(std::make_shared<Control_message_holder>(std::move(request)));
        return;
    }
    // The list goes first, so the application knows the grabbers as components when their own
    // answer arrives. Without a stored list the grabber answer goes alone.
    if (completed_list) control_pipe_->flow_model()->send(completed_list);
    control_pipe_->flow_model()->send(message);
}

} // namespace tavin::lyr::prs
