#pragma once
// tavin::Control_message_safe: how a control message travels: a shared
// pointer to a reader/writer-safe holder of a `MessageBase`. Pipes and buses
// pass it on without reading it; the holder's address identifies the
// message (an answer travels in the holder of its request).

#include <memory>

#include "tavin/core/reader_writer_safe.h"

namespace tavin::pb::controlmessages::v1 {
class MessageBase;
}

namespace tavin {

using Control_message_holder = Reader_writer_safe<pb::controlmessages::v1::MessageBase>;
using Control_message_safe = std::shared_ptr<Control_message_holder>;

} // namespace tavin
