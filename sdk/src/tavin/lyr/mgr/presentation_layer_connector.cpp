#include "tavin/lyr/mgr/presentation_layer_connector.h"

#include <utility>

#include "tavin/core/exception.h"
#include "tavin/lyr/mgr/presentation_side.h"
#include "tavin/lyr/msg/sys/discovery_layer.h"
#include "tavin/lyr/msg/system_v1/system_v1_layer.h"
#include "tavin/lyr/msg/system_v2/system_v2_layer.h"
#include "tavin/lyr/pipe_container.h"
#include "tavin/lyr/prs/control_message_v1_v2_layer.h"

namespace tavin::lyr::mgr {
namespace {

// Pipes of equal name, joined in both directions; nothing excluded.
void join(Pipe_container& one, Pipe_container& other) { (void)one.connect(other, {}, 2); }

} // namespace

Presentation_layer_connector::Presentation_layer_connector()
    : Presentation_layer_connector(make_control_presentation_side()) {}

Presentation_layer_connector::Presentation_layer_connector(std::shared_ptr<Presentation_side> presentation)
    : presentation_(check_pointer(std::move(presentation))),
      v1_v2_layer_(std::make_unique<prs::Control_message_v1_v2_layer>()) {
    v1_v2_layer_->start();
    join(v1_v2_layer_->get_pipe_container(), presentation_->get_pipe_container());
}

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

void Presentation_layer_connector::clear_control_message_history() {
    presentation_->clear_control_message_history();
}

void Presentation_layer_connector::set_scheduler_engine_access(const std::shared_ptr<Scheduler_engine_access>& access) {
    presentation_->set_scheduler_engine_access(access);
}

} // namespace tavin::lyr::mgr
