#pragma once
// tavin::gui::pb::Control_message_safe_wrapper: a control message as QML
// reads it, holding the message's shared lock for the wrapper's life. Its
// maker hands it to QML with JavaScript ownership.

#include "tavin/core/control_message_safe.h"
#include "tavin/gui/pb/safe_message_wrapper.h"

namespace tavin::gui::pb {

class Control_message_safe_wrapper : public Safe_message_wrapper<Control_message_holder> {
    Q_OBJECT
public:
    explicit Control_message_safe_wrapper(Control_message_safe holder, QObject* parent = nullptr);
    ~Control_message_safe_wrapper() override;
};

} // namespace tavin::gui::pb
