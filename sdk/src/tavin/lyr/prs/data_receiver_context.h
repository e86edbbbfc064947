#pragma once
// tavin::lyr::prs::Data_receiver_context: what a presentation hands the
// data receiver factory for one request: its settings, the description of
// the receiver it wants, its bus and playback clock, and the recording
// location it was told to play (empty when none).
//
// A plain value.

#include <filesystem>
#include <memory>

#include "tavin/lyr/prs/data_receiver_description.h"
#include "tavin/lyr/prs/message_bus.h"
#include "tavin/lyr/prs/presentation_settings.h"

namespace tavin::lyr::prs {

class Playback_clock_node;

struct Data_receiver_context {
    const Settings& settings;
    Data_receiver_description description;
    std::shared_ptr<Message_bus> bus;
    std::shared_ptr<Playback_clock_node> clock;
    std::filesystem::path recording_location;
};

} // namespace tavin::lyr::prs
