#pragma once
// tavin::gui::qml::Base_type_safe_wrapper: a delivered base-type message as
// QML reads it (the argument of a source's `notify`), holding the message's
// shared lock until the wrapper is destroyed. Its maker hands it to QML with
// JavaScript ownership.

#include "tavin/core/base_type_safe.h"
#include "tavin/gui/pb/safe_message_wrapper.h"

namespace tavin::gui::qml {

class Base_type_safe_wrapper : public pb::Safe_message_wrapper<Base_type_holder> {
    Q_OBJECT
public:
    explicit Base_type_safe_wrapper(Base_type_safe holder, QObject* parent = nullptr);
    ~Base_type_safe_wrapper() override;
};

} // namespace tavin::gui::qml
