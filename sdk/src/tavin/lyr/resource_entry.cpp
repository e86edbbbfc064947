/*
 * Scores catalogue candidates against a requested entry and picks the names a receiver connects
 * to; a candidate has to pass the three refusals before it collects points.
 */
#include "tavin/lyr/resource_entry.h"

#include <algorithm>

namespace tavin::lyr {

namespace {

bool both_named_and_different(const std::string& a, const std::string& b) {
    return !a.empty() && !b.empty() && a != b;
}

} // namespace

std::optional<Resource_selection> Resource_entry::select(Playback_status status) const {
    switch (status) {
    case Playback_status::live:
        return Resource_selection{sink, grabber, streams};
    case Playback_status::playback:
        if (!playback) return std::nullopt;
        return Resource_selection{playback->sink, playback->grabber, streams};
    }
    return std::nullopt;
}

int Resource_entry::match_distance(const Resource_entry& requested) const {
    if (both_named_and_different(requested.sink, sink)) return -1;
    if (both_named_and_different(requested.grabber, grabber)) return -1;
    // Both sets are sorted alike, as std::includes needs. An empty request passes anywhere, but a
    // request for "0" refuses a candidate that names no streams.
    if (!std::includes(streams.begin(), streams.end(), requested.streams.begin(), requested.streams.end()))
        return -1;
    int score = 0;
    // Equal empty names score too. A request for sink "output" with no grabber gives 1 against
    // output/cam1 and 2 against an output entry without a grabber.
    if (sink == requested.sink) ++score;
    if (grabber == requested.grabber) ++score;
    if (!requested.streams.empty() && streams == requested.streams) ++score;
    return score;
}

bool Resource_entry::accepts_stream(const std::string& name) const { return streams.empty() || streams.contains(name); }

} // namespace tavin::lyr
