/*
 * Passes the holder to Safe_message_wrapper, whose constructor takes the shared lock and throws
 * Invalid_pointer for a null holder.
 */
#include "tavin/gui/qml/base_type_safe_wrapper.h"

#include <utility>

#include "tavin/pb/container/v1/BaseType.pb.h"

namespace tavin::gui::qml {

Base_type_safe_wrapper::Base_type_safe_wrapper(Base_type_safe holder, QObject* parent)
    : Safe_message_wrapper(std::move(holder), parent) {}

Base_type_safe_wrapper::~Base_type_safe_wrapper() = default;

} // namespace tavin::gui::qml
