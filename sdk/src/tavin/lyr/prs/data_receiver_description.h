#pragma once
// tavin::lyr::prs::Data_receiver_description: what the consumer of a data
// receiver tells it about itself: the owner's name (the transducer, or the
// command node), which starts every log text of the receiver; the source
// it serves (weakly; none for the command node) with the source's name;
// and the receiver's mode. The mode decides, with the playback status,
// whether the receiver's gate is open (`is_gate_open`).
//
// A plain value.

#include <cstdint>
#include <memory>
#include <string>

#include "tavin/lyr/prs/message.h"

namespace tavin::lyr {
class Source;
}

namespace tavin::lyr::prs {

enum class Data_receiver_mode : std::int32_t {
    // The live side of a presentation that also has a playback side.
    live = 0,
    playback = 1,
    // The live side of a presentation without a playback side.
    live_only = 2,
};

struct Data_receiver_description {
    std::string owner_name;
    std::weak_ptr<Source> source;
    std::string source_name;
    Data_receiver_mode mode = Data_receiver_mode::live_only;
};

// Takes the source name from the source (its query name); an empty source
// gives an empty name.
Data_receiver_description make_data_receiver_description(std::string owner_name, const std::shared_ptr<Source>& source,
                                                          Data_receiver_mode mode);
// Without a source.
Data_receiver_description make_data_receiver_description(std::string owner_name, std::string source_name,
                                                          Data_receiver_mode mode);

// The gate rule: a Live receiver passes data exactly while the status is
// Live, a Playback receiver exactly while it is Playback, any other mode
// always.
bool is_gate_open(Data_receiver_mode mode, Playback_status status) noexcept;

} // namespace tavin::lyr::prs
