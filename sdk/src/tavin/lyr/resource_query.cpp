/*
 * Turns the text of a resource URI into the display name, requested entry and decoder choice, all
 * within the constructor; the id and the selected entry stay empty until the owner sets them.
 */
#include "tavin/lyr/resource_query.h"

#include <vector>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>

#include "tavin/util/resource_uri.h"

namespace tavin::lyr {

Resource_query::Resource_query(std::string text, std::optional<Resource_entry::Playback> default_playback)
    : text_(std::move(text)) {
    namespace r = util::resource_uri;
    // Parses the member, since the parameter has been moved from by now.
    const util::Uri_parser uri = util::parse_resource_uri(text_);
    const auto value = [&uri](std::string_view key) { return uri.query_value(std::string(key)); };

    name_ = value(r::name_key).value_or("");
    requested_.sink = value(r::sink_key).value_or("");
    requested_.grabber = value(r::grabber_key).value_or("");
    // Has to follow the sink and grabber assignments, because the "playback" key copies both
    // values.
    if (default_playback)
        requested_.playback = std::move(default_playback);
    else if (value(r::playback_key))
        requested_.playback = Resource_entry::Playback{requested_.sink, requested_.grabber};
    if (const auto streams = value(r::streams_key); streams && !streams->empty()) {
        // Pieces as written: adjacent commas give an empty name, no trimming.
        std::vector<std::string> pieces;
        boost::algorithm::split(pieces, *streams, boost::algorithm::is_any_of(","));
        // The set drops repeats and sorts as text: "1,0,1" becomes "0" and "1".
        requested_.streams.insert(pieces.begin(), pieces.end());
    }
    decoder_ = value(r::decoder_key).value_or("");
}

} // namespace tavin::lyr
