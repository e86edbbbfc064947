#pragma once
// tavin::lyr::Playback_status: whether a presentation shows the live
// stream or a recording being played back. Below the presentation layer,
// so that what sources ask for (Resource_entry) can name the side without
// it; the presentation layer knows it as prs::Playback_status.

#include <cstdint>

namespace tavin::lyr {

enum class Playback_status : std::uint32_t { live = 0, playback = 1 };

} // namespace tavin::lyr
