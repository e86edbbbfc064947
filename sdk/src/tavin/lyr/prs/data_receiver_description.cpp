/*
 * Builds receiver descriptions with or without a source, and decides from mode and status alone,
 * keeping no state, whether a gate lets data pass.
 */
#include "tavin/lyr/prs/data_receiver_description.h"

#include <utility>

#include "tavin/lyr/source.h"

namespace tavin::lyr::prs {

Data_receiver_description make_data_receiver_description(std::string owner_name, const std::shared_ptr<Source>& source,
                                                          Data_receiver_mode mode) {
    return {std::move(owner_name), source, source ? source->get_name() : std::string(), mode};
}

Data_receiver_description make_data_receiver_description(std::string owner_name, std::string source_name,
                                                          Data_receiver_mode mode) {
    // The empty weak pointer counts as expired, so `Data_receiver::accepts` lets every message
    // through.
    return {std::move(owner_name), {}, std::move(source_name), mode};
}

bool is_gate_open(Data_receiver_mode mode, Playback_status status) noexcept {
    switch (mode) {
    case Data_receiver_mode::live:
        return status == Playback_status::live;
    case Data_receiver_mode::playback:
        return status == Playback_status::playback;
    // Reached by live_only, whose gate therefore stays open even while the status is playback.
    default:
        return true;
    }
}

} // namespace tavin::lyr::prs
