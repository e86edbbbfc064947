#include "tavin/gui/qml/video_controller.h"

#include <utility>

#include "tavin/lyr/presentation_transducer_access.h"

namespace tavin::gui::qml {

Video_controller::Video_controller(QObject* parent) : QObject(parent) {}

Video_controller::~Video_controller() = default;

void Video_controller::set_root_item(QQuickItem* item) {
    if (!item) return;
    root_item_ = item;
    Q_EMIT root_item_changed(item);
}

void Video_controller::set_presentation(std::shared_ptr<lyr::Presentation_transducer_access> transducer) {
    transducer_ = std::move(transducer);
}

// Setups and pipeline states are not acted on yet: nothing here shows
// video or setups.
void Video_controller::on_control_message(const Control_message_safe&) {}

} // namespace tavin::gui::qml
