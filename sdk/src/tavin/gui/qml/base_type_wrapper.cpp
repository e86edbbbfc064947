/*
 * Instantiates the message wrapper for BaseType and builds the QML type on it.
 */
#include "tavin/gui/qml/base_type_wrapper.h"

#include "tavin/pb/container/v1/BaseType.pb.h"

namespace tavin::gui::pb {
// Needs the complete BaseType, hence the generated header above.
template class Message_wrapper<::tavin::pb::container::v1::BaseType>;
}

namespace tavin::gui::qml {

Base_type_wrapper::Base_type_wrapper(QObject* parent) : Message_wrapper(parent) {}

Base_type_wrapper::~Base_type_wrapper() = default;

} // namespace tavin::gui::qml
