#pragma once
// tavin::lyr::prs::create_data_receiver: the data receiver that can read a
// catalogue entry, by the entry's receiver kind: the output-pipe receiver
// of the local engine ("tavin:/pipe", the pipe named by the entry's Name),
// the network receiver (any other Url, used as the ZeroMQ endpoint), or
// the playback of a recording location ("tavin:/location/<directory>", or
// the context's recording location when it has one). Not yet connected.
//
// Every refusal is one Error line ("<owner>: Cannot create data receiver
// for source '<source>' because ...") and an empty result; nothing is
// thrown for a refused entry.

#include <memory>

#include "tavin/lyr/prs/data_receiver.h"
#include "tavin/lyr/prs/data_receiver_context.h"

namespace tavin::pb::controlmessages::v1 {
class OutputCatalogEntry;
}

namespace tavin::lyr {
class Scheduler_engine_access;
}

namespace tavin::lyr::prs {

// The engine access may be empty (a client of a remote system).
std::shared_ptr<Data_receiver> create_data_receiver(const Data_receiver_context& context,
                                                    const pb::controlmessages::v1::OutputCatalogEntry& entry,
                                                    const std::shared_ptr<Scheduler_engine_access>& engine_access,
                                                    Data_receiver::Callback callback, Playback_status status);

} // namespace tavin::lyr::prs
