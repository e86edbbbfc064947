#pragma once
// Resource URIs: how the user interface and the presentation layer name a
// data source, for example "?sink=output&name=System Status" or
// "tavin:/pipe?name=Out". Only the scheme "tavin", the paths "/pipe" and
// "/source" and six query keys are allowed; scheme and path may be empty.

#include <string>
#include <string_view>

#include "tavin/util/uri_parser.h"

namespace tavin::util::resource_uri {

inline constexpr std::string_view scheme = "tavin";
inline constexpr std::string_view pipe_path = "/pipe";
inline constexpr std::string_view source_path = "/source";
// Prefix of recording-location addresses; not accepted by parse_resource_uri.
inline constexpr std::string_view location_path = "/location";
inline constexpr std::string_view decoder_key = "decoder";
inline constexpr std::string_view grabber_key = "grabber";
inline constexpr std::string_view name_key = "name";
inline constexpr std::string_view playback_key = "playback";
inline constexpr std::string_view sink_key = "sink";
inline constexpr std::string_view streams_key = "streams";

} // namespace tavin::util::resource_uri

namespace tavin::util {

// Parses a resource URI. Throws Validation_exception with "Invalid
// uri-query '%s'.", "Invalid uri-scheme '%s'.", "Invalid uri-path '%s'."
// or "Invalid uri-key '%s'." (the first key not allowed, as stored).
Uri_parser parse_resource_uri(const std::string& text);

} // namespace tavin::util
