#pragma once
// tavin::lyr::Resource_entry: what a presentation source asks of the output
// catalogue, or what was chosen for it: an entry (sink), a grabber, the
// entry to use while a recording plays back, and stream indices. Empty
// names and an empty stream set mean "any". The presentation layer scores
// every catalogue candidate against the requested entry with
// match_distance, and the data receivers connect to what select yields for
// their side.
//
// A plain value.

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "tavin/lyr/playback_status.h"

namespace tavin::lyr {

// The sink, grabber and streams a data receiver connects to.
struct Resource_selection {
    std::string sink;
    std::string grabber;
    std::set<std::string> streams;

    bool operator==(const Resource_selection&) const = default;
};

struct Resource_entry {
    struct Playback {
        std::string sink;
        std::string grabber;
        bool operator==(const Playback&) const = default;
    };

    std::string sink;
    std::string grabber;
    // Absent: the source has no playback side.
    std::optional<Playback> playback;
    std::set<std::string> streams;

    bool operator==(const Resource_entry&) const = default;

    // Live: sink, grabber and streams. Playback: the playback pair with the
    // same streams, when there is one. Any other status: nothing.
    std::optional<Resource_selection> select(Playback_status status) const;

    // Called on a candidate with the requested entry: -1 when a name both
    // give differs or a requested stream is missing here; otherwise the
    // number of exact agreements on sink, grabber and (non-empty) stream set,
    // 0 to 3. The playback pairs play no part.
    int match_distance(const Resource_entry& requested) const;

    // True when no streams are named or the name is one of them.
    bool accepts_stream(const std::string& name) const;
};

} // namespace tavin::lyr
