#pragma once
// tavin::lyr::prs::Data_receiver_factory: what makes the data receiver of
// one catalogue entry for a presentation: `create_data_receiver` in the
// program, a stand-in in tests. Same arguments and results as
// `create_data_receiver`: the receiver, not yet connected, or empty (the
// refusal logged).

#include <functional>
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

using Data_receiver_factory = std::function<std::shared_ptr<Data_receiver>(
    const Data_receiver_context& context, const pb::controlmessages::v1::OutputCatalogEntry& entry,
    const std::shared_ptr<Scheduler_engine_access>& engine_access, Data_receiver::Callback callback,
    Playback_status status)>;

// `create_data_receiver`.
Data_receiver_factory standard_data_receiver_factory();

} // namespace tavin::lyr::prs
