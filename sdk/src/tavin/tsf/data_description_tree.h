#pragma once
// Data description trees: property trees of texts that describe a stream of
// base-type messages: "transport" (how it is carried), "coordinates"
// ("geographic" groups), "data" (a list of parts, each with "data_index",
// "number-of-streams" and a list of alternative "formats": "framerate",
// "media", "codec", "pixel", "width", "height"), "sensors" (a list of
// "unit") and "selected-streams". Every leaf is a generic value; a node whose
// children are keyed "0", "1", ... is a list of alternatives.
//
// The key texts are built once on first use (thread-safe) and kept. The
// readers and writers work on the tree they are given and are thread-safe
// for different trees.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <boost/property_tree/ptree.hpp>

namespace tavin::tsf {

using Description_tree = boost::property_tree::ptree;

const std::string& codec_key();
const std::string& coordinates_key();
const std::string& data_key();
const std::string& data_index_key();
const std::string& formats_key();
const std::string& framerate_key();
const std::string& geographic_key();
const std::string& height_key();
const std::string& media_key();
const std::string& nmea_key();
const std::string& number_of_streams_key();
const std::string& pixel_key();
const std::string& rpy_key();
const std::string& selected_streams_key();
const std::string& transport_key();
const std::string& width_key();
const std::string& xyz_key();

// Readers of one child of the node. An absent child gives an empty result;
// a child whose text is no number (blanks around it allowed) throws
// boost::property_tree::ptree_bad_data.
std::optional<std::int32_t> get_codec(const Description_tree& format);
std::optional<double> get_framerate(const Description_tree& format);
std::optional<std::int32_t> get_height(const Description_tree& format);
std::optional<std::int32_t> get_pixel_format(const Description_tree& format);
std::optional<std::int32_t> get_width(const Description_tree& format);

// "selected-streams" as a set of texts; a wildcard, range or "{*}" gives the
// empty set. Throws cntr::Generic_value_parse_error.
std::set<std::string> get_selected_streams(const Description_tree& tree);
// "transport" as a set of integers; a wildcard, range or "{*}" gives the
// empty set. Throws cntr::Generic_value_parse_error or
// boost::bad_lexical_cast for a member that is no 32-bit integer.
std::set<std::int32_t> get_transports(const Description_tree& tree);

// Writers. A path is created as needed; an existing node's text is
// replaced. A list of one value is written as that value, of several as
// "{a,b}", of none not at all.
void put_int_list(const std::string& key, const std::vector<std::int32_t>& values, Description_tree& tree);
void put_text_list(const std::string& key, const std::vector<std::string>& values, Description_tree& tree);
void put_transport(const std::set<std::int32_t>& transports, Description_tree& tree);
// "data.<position>.data_index".
void put_data_index(std::int32_t part_index, std::size_t position, Description_tree& tree);
// "data.<position>.number-of-streams".
void put_number_of_streams(std::int32_t count, std::size_t position, Description_tree& tree);
// "sensors.<position>.unit".
void put_sensor_unit(std::size_t position, std::int32_t unit, Description_tree& tree);

// "data.<position>.formats" and "data.<position>.formats.<format>".
std::string formats_path(std::size_t position);
std::string format_path(std::size_t position, std::size_t format);

// Replaces the node at format_path(position, format) by one holding this
// description alone.
void put_format(std::size_t position, std::size_t format, std::optional<double> framerate, std::int32_t media,
                std::int32_t codec, std::optional<std::int32_t> pixel_format, std::optional<std::int32_t> width,
                std::optional<std::int32_t> height, Description_tree& tree);
// Writes, in this order, "framerate" (when given, "%.17g"), "media",
// "codec", "pixel" (when given), then put_frame_size.
void put_video_description(std::optional<double> framerate, std::int32_t media, std::int32_t codec,
                           std::optional<std::int32_t> pixel_format, std::optional<std::int32_t> width,
                           std::optional<std::int32_t> height, Description_tree& node);
// "width" and then "height", each when given.
void put_frame_size(std::optional<std::int32_t> width, std::optional<std::int32_t> height, Description_tree& node);

// Pretty-printed JSON, ending with a line break; every leaf a string. Throws
// boost::property_tree::json_parser_error for a root with a text or a node
// with both a text and children. For debug logs.
std::string to_json_text(const Description_tree& tree);

} // namespace tavin::tsf
