#pragma once
// tavin::gui::pb::Discovered_system_wrapper: the read/write wrapper type by
// which discovered systems reach QML. It adds nothing to the base; only its
// pointer type is known to QML.

#include "tavin/gui/pb/message_wrapper_base.h"

namespace tavin::gui::pb {

class Discovered_system_wrapper : public Message_wrapper_base {
    Q_OBJECT
public:
    using Message_wrapper_base::Message_wrapper_base;
};

} // namespace tavin::gui::pb
