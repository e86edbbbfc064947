#pragma once
// tavin::lyr::prs::Message_bus: the presentation layer's message bus: shared
// presentation messages keyed by their type, plain counter node ids, no
// statistics, and deliveries posted to the process thread pool (receivers
// run on any pool thread, in no guaranteed order, possibly concurrently).

#include "tavin/lyr/prs/message.h"
#include "tavin/util/bus/boost_asio_io_service_message_scheduler.h"
#include "tavin/util/bus/dummy_statistics_computer.h"
#include "tavin/util/bus/message_bus.h"
#include "tavin/util/bus/simple_node_id_provider.h"

namespace tavin::lyr::prs {

using Message_bus = util::bus::Message_bus<Message_ptr, Message_type, Message_type_extractor,
                                           util::bus::Simple_node_id_provider, util::bus::Dummy_statistics_computer,
                                           util::bus::Boost_asio_io_service_message_scheduler>;

} // namespace tavin::lyr::prs
