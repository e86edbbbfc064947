#pragma once
// The two buses of a system layer.
//
// System_bus: one per layer, shared by its nodes; keyed by the control
// message type; nodes named by text ids; every delivery is posted to the
// process thread pool.
//
// Router_bus: one per request processor; carries bare control messages
// between the processor and its bridge, synchronously in the sender's
// thread; traffic is addressed to node numbers.

#include <memory>
#include <string>

#include "tavin/core/control_message_safe.h"
#include "tavin/lyr/msg/sys/message.h"
#include "tavin/util/bus/boost_asio_io_service_message_scheduler.h"
#include "tavin/util/bus/dummy_statistics_computer.h"
#include "tavin/util/bus/key_node_id_provider.h"
#include "tavin/util/bus/message_bus.h"
#include "tavin/util/bus/simple_node_id_provider.h"
#include "tavin/util/bus/synchronous_message_scheduler.h"

namespace tavin::lyr::msg::sys {

using System_bus =
    util::bus::Message_bus<Message_ptr, pb::controlmessages::v1::MessageType, Message_type_extractor,
                           util::bus::Key_node_id_provider<std::string>, util::bus::Dummy_statistics_computer,
                           util::bus::Boost_asio_io_service_message_scheduler>;

using Router_bus =
    util::bus::Message_bus<Control_message_safe, bool, Router_message_type_extractor,
                           util::bus::Simple_node_id_provider, util::bus::Dummy_statistics_computer,
                           util::bus::Synchronous_message_scheduler>;

} // namespace tavin::lyr::msg::sys
