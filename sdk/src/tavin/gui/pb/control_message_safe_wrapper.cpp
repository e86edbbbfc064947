/*
 * Passes the holder on to the base template by move, so this constructor makes no further copy of
 * it.
 */
#include "tavin/gui/pb/control_message_safe_wrapper.h"

#include <utility>

#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"

namespace tavin::gui::pb {

Control_message_safe_wrapper::Control_message_safe_wrapper(Control_message_safe holder, QObject* parent)
    : Safe_message_wrapper(std::move(holder), parent) {}

Control_message_safe_wrapper::~Control_message_safe_wrapper() = default;

} // namespace tavin::gui::pb
