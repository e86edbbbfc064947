/*
 * Wires pipe containers around one presentation layer, which every join here reaches either
 * directly or through the V1/V2 layer. Second-generation, discovery and application pipes meet the
 * presentation layer itself, while a first-generation layer's messages pass through the V1/V2
 * layer on their way. The engine access takes a separate path: a weak reference stays here for
 * reading back, and the presentation layer is handed the same pointer.
 */
#include "tavin/lyr/mgr/presentation_layer_connector.h"

#include "tavin/lyr/msg/sys/discovery_layer.h"
#include "tavin/lyr/msg/system_v1/system_v1_layer.h"
#include "tavin/lyr/msg/system_v2/system_v2_layer.h"
#include "tavin/lyr/pipe_container.h"
#include "tavin/lyr/prs/control_message_v1_v2_layer.h"
#include "tavin/lyr/prs/presentation_layer.h"
#include "tavin/lyr/prs/transducer.h"
#include "tavin/lyr/scheduler_engine_access.h"
#include "tavin/tsfc/fac/combined_transformer_factory_implementation.h"

namespace tavin::lyr::mgr {
namespace {

// Pipes of equal name, joined in both directions; nothing excluded.
void join(Pipe_container& one, Pipe_container& other) { (void)one.connect(other, {}, 2); }

} // namespace

Presentation_layer_connector::Presentation_layer_connector()
    : presentation_(std::make_shared<prs::Presentation_layer>(
          std::make_shared<tsfc::fac::Combined_transformer_factory_implementation>())),
      v1_v2_layer_(std::make_unique<prs::Control_message_v1_v2_layer>()) {
    presentation_->start();
    v1_v2_layer_->start();
    // Made once here, so connect_system_v1_layer needs to join a new layer with the V1/V2 layer
    // alone.
    join(v1_v2_layer_->get_pipe_container(), presentation_->get_pipe_container());
}

// Defaulted here because deleting through the unique_ptr needs the complete V1/V2 layer type,
// which the header only forward-declares.
Presentation_layer_connector::~Presentation_layer_connector() = default;

void Presentation_layer_connector::connect_pipes(Pipe_container& application) {
    join(presentation_->get_pipe_container(), application);
}

void Presentation_layer_connector::connect_discovery_layer(msg::sys::Discovery_layer& layer) {
    join(layer.get_pipe_container(), presentation_->get_pipe_container());
}

void Presentation_layer_connector::connect_system_v1_layer(msg::system_v1::System_v1_layer& layer) {
    join(layer.get_pipe_container(), v1_v2_layer_->get_pipe_container());
}

void Presentation_layer_connector::connect_system_v2_layer(msg::system_v2::System_v2_layer& layer) {
    join(layer.get_pipe_container(), presentation_->get_pipe_container());
}

std::shared_ptr<prs::Transducer> Presentation_layer_connector::get_transducer(const std::string& name) {
    return presentation_->get_transducer(name);
}

void Presentation_layer_connector::clear_control_message_history() { presentation_->clear_control_message_history(); }

void Presentation_layer_connector::set_scheduler_engine_access(const std::shared_ptr<Scheduler_engine_access>& access) {
    {
        // The lock covers just the member and is released before the presentation layer is called,
        // so that call never runs under access_mutex_.
        std::lock_guard lock(access_mutex_);
        access_ = access;
    }
    presentation_->set_scheduler_engine_access(access);
}

std::shared_ptr<Scheduler_engine_access> Presentation_layer_connector::scheduler_engine_access() const {
    std::lock_guard lock(access_mutex_);
    // Gives an empty pointer once the access has expired; otherwise the result keeps it alive for
    // the caller.
    return access_.lock();
}

} // namespace tavin::lyr::mgr
