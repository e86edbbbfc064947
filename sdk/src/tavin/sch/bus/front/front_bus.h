#pragma once
// The front bus of a scheduler engine: carries the messages written into
// its scheduler input pipes, synchronously in the producer's thread, to the
// engine's one front node.

#include "tavin/sch/bus/front/message.h"
#include "tavin/util/bus/dummy_statistics_computer.h"
#include "tavin/util/bus/message_bus.h"
#include "tavin/util/bus/simple_node_id_provider.h"
#include "tavin/util/bus/synchronous_message_scheduler.h"

namespace tavin::sch::bus::front {

using Front_bus = util::bus::Message_bus<Message, Message_type, Message_type_extractor,
                                         util::bus::Simple_node_id_provider, util::bus::Dummy_statistics_computer,
                                         util::bus::Synchronous_message_scheduler>;

} // namespace tavin::sch::bus::front
