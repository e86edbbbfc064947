/*
 * Builds the presentation facade and the video controller as QObject children and hands both the
 * same transducer.
 */
#include "tavin/gui/qml/app_context.h"

#include <QMetaType>

namespace tavin::gui::qml {
namespace {

void register_pointer_types() {
    qRegisterMetaType<Presentation_layer*>();
    qRegisterMetaType<Presentation_layer*>("Presentation_layer*");
    qRegisterMetaType<Video_controller*>();
    qRegisterMetaType<Video_controller*>("Video_controller*");
}

} // namespace

// The comma operator registers the pointer types before either object is made; presentation_ is
// initialised before video_ because it is declared first.
App_context::App_context(QObject* parent)
    : QObject(parent), presentation_((register_pointer_types(), new Presentation_layer(this))),
      video_(new Video_controller(this)) {}

App_context::~App_context() = default;

void App_context::set_presentation(const std::shared_ptr<lyr::Presentation_transducer_access>& transducer) {
    video_->set_presentation(transducer);
    presentation_->set_presentation(transducer);
}

} // namespace tavin::gui::qml
