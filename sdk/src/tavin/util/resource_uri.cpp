/*
 * Parses a text as a URI and returns it only when its scheme, path and query keys are among the
 * known resource names; the query values are not examined here.
 */
#include "tavin/util/resource_uri.h"

#include <algorithm>
#include <array>

#include "tavin/core/exception.h"

namespace tavin::util {

Uri_parser parse_resource_uri(const std::string& text) {
    namespace r = resource_uri;
    Uri_parser uri(text);

    const std::string scheme = uri.scheme();
    // An empty scheme passes, so a text may leave it out; the path is treated alike.
    if (!scheme.empty() && scheme != r::scheme)
        throw Validation_exception(format(Text::format("Invalid uri-scheme '%s'."), scheme));

    const std::string path = uri.path();
    if (!path.empty() && path != r::pipe_path && path != r::source_path)
        throw Validation_exception(format(Text::format("Invalid uri-path '%s'."), path));

    constexpr std::array<std::string_view, 6> keys{r::decoder_key,  r::grabber_key, r::name_key,
                                                   r::playback_key, r::sink_key,    r::streams_key};
    // Keys are checked for membership only: a query without keys passes, and no key is required.
    for (const auto& [key, value] : uri.query_map()) {
        if (std::find(keys.begin(), keys.end(), key) == keys.end())
            throw Validation_exception(format(Text::format("Invalid uri-key '%s'."), key));
    }
    return uri;
}

} // namespace tavin::util
