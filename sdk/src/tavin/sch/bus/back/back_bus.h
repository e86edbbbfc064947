#pragma once
// The back bus of a scheduler engine: carries component messages between
// the engine's nodes (scheduler input pipes, component pipes, scheduler
// output pipes) by explicit receiver ids. Every id, of receivers and of
// senders alike, comes from the one counter of its key provider, which
// also names each id by its Instance_id_and_pipe_id.
//
// Two policies vary by engine variant: the statistics computer (per-path
// message and byte counts in windows, or nothing) and the message scheduler
// (inline in the sending thread, or on an executor of five workers).

#include "tavin/sch/bus/back/message.h"
#include "tavin/sch/bus/back/message_size_computer.h"
#include "tavin/sch/instance_id_and_pipe_id.h"
#include "tavin/util/bus/dummy_statistics_computer.h"
#include "tavin/util/bus/executor_message_scheduler.h"
#include "tavin/util/bus/key_node_id_provider.h"
#include "tavin/util/bus/message_bus.h"
#include "tavin/util/bus/path_based_statistics.h"
#include "tavin/util/bus/simple_path_statistics.h"
#include "tavin/util/bus/simple_statistics_computer.h"
#include "tavin/util/bus/synchronous_message_scheduler.h"

namespace tavin::sch::bus::back {

// One statistics window of the back bus: paths of (sender id, receiver id).
using Statistics = util::bus::Path_based_statistics<unsigned, util::bus::Simple_path_statistics<Message_size_computer>>;
using Statistics_computer = util::bus::Simple_statistics_computer<Statistics>;
using Node_id_provider = util::bus::Key_node_id_provider<Instance_id_and_pipe_id>;

template <typename Statistics_policy, typename Message_scheduler>
using Back_bus = util::bus::Message_bus<Message, Message_type, Message_type_extractor, Node_id_provider,
                                        Statistics_policy, Message_scheduler>;

// The synchronous variants: every delivery runs in the sending thread.
using Synchronous_statistics_back_bus = Back_bus<Statistics_computer, util::bus::Synchronous_message_scheduler>;
using Synchronous_back_bus = Back_bus<util::bus::Dummy_statistics_computer, util::bus::Synchronous_message_scheduler>;
// The executor variants: deliveries run on the bus's executor of five
// workers, at most 10 waiting per sender, one at a time per receiver of
// kind 1.
using Executor_statistics_back_bus = Back_bus<Statistics_computer, util::bus::Executor_message_scheduler>;
using Executor_back_bus = Back_bus<util::bus::Dummy_statistics_computer, util::bus::Executor_message_scheduler>;

} // namespace tavin::sch::bus::back
