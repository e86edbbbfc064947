#pragma once
// tavin::gui::qml::Base_type_wrapper: the QML type "Base_type", a base-type
// message that QML builds and sends (Presentation_layer::send_to_sink). It
// starts with a new empty message; `clear` and a successful send leave it
// without one until `create`. GUI thread only.

#include "tavin/gui/pb/message_wrapper.h"

namespace tavin::pb::container::v1 {
class BaseType;
}

namespace tavin::gui::pb {
extern template class Message_wrapper<::tavin::pb::container::v1::BaseType>;
}

namespace tavin::gui::qml {

class Base_type_wrapper : public pb::Message_wrapper<::tavin::pb::container::v1::BaseType> {
    Q_OBJECT
public:
    Q_INVOKABLE explicit Base_type_wrapper(QObject* parent = nullptr);
    ~Base_type_wrapper() override;
};

} // namespace tavin::gui::qml
