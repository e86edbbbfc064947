/*
 * Reads and writes description trees by turning dotted texts into property tree paths. Writers
 * convert numbers to text, build the path from the shared keys and put the text there, creating
 * missing levels on the way. Number readers separate an absent child from an unreadable one, while
 * the two set readers leave the parsing to the generic value code. Nothing is kept between calls
 * except the constant key texts, so the result depends only on the tree passed in.
 */
#include "tavin/tsf/data_description_tree.h"

#include <charconv>
#include <sstream>

#include <boost/property_tree/json_parser.hpp>

#include "tavin/cntr/generic_value.h"

namespace tavin::tsf {
namespace {

using Path = Description_tree::path_type;

// Each dot starts a new level: "data.0.formats" addresses three nested nodes. A key that itself
// contains a dot would therefore be split.
Path path_of(const std::string& text) { return Path(text, '.'); }

// As a function-local static, a key is ready even when another file's static initialiser asks for
// it.
#define TAVIN_TSF_KEY(function, text)       \
    const std::string& function() {         \
        static const std::string key(text); \
        return key;                         \
    }

// Names the type as readers of these trees expect to see it, whatever the
// compiler's type names are.
template <typename T>
std::optional<T> read_child(const Description_tree& node, const std::string& key, const char* type_name) {
    // The lookup and the conversion are separate steps because the library's get_optional gives
    // the same empty result for a missing child and for malformed text.
    const auto child = node.get_child_optional(path_of(key));
    if (!child) return std::nullopt;
    // The whole text must convert, so a list of alternatives such as "{640,1280}" throws here
    // instead of yielding its first number.
    auto value = child->get_value_optional<T>();
    if (!value)
        throw boost::property_tree::ptree_bad_data(std::string("conversion of data to type \"") + type_name + "\" failed",
                                                   child->data());
    return *value;
}

std::optional<std::int32_t> read_int(const Description_tree& node, const std::string& key) {
    return read_child<std::int32_t>(node, key, "int");
}

// put_text_list filters out the empty list, which would otherwise come out as "{}".
std::string joined(const std::vector<std::string>& texts) {
    if (texts.size() == 1) return texts.front();
    std::string result = "{";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i != 0) result += ',';
        result += texts[i];
    }
    return result + "}";
}

// For example, position 1 and "formats" give "data.1.formats".
std::string part_path(std::size_t position, const std::string& key) {
    return data_key() + "." + std::to_string(position) + "." + key;
}

std::string real_text(double value) {
    char buffer[64];
    // Seventeen significant digits let a double be read back unchanged: 25.0 becomes "25", 29.97
    // becomes "29.969999999999999". The longest such text is far shorter than the buffer, so the
    // error code needs no check. Unlike stream output, to_chars ignores the locale and always
    // writes a point.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17);
    return std::string(buffer, result.ptr);
}

} // namespace

TAVIN_TSF_KEY(codec_key, "codec")
TAVIN_TSF_KEY(coordinates_key, "coordinates")
TAVIN_TSF_KEY(data_key, "data")
TAVIN_TSF_KEY(data_index_key, "data_index")
TAVIN_TSF_KEY(formats_key, "formats")
TAVIN_TSF_KEY(framerate_key, "framerate")
TAVIN_TSF_KEY(geographic_key, "geographic")
TAVIN_TSF_KEY(height_key, "height")
TAVIN_TSF_KEY(media_key, "media")
TAVIN_TSF_KEY(nmea_key, "nmea")
TAVIN_TSF_KEY(number_of_streams_key, "number-of-streams")
TAVIN_TSF_KEY(pixel_key, "pixel")
TAVIN_TSF_KEY(rpy_key, "rpy")
TAVIN_TSF_KEY(selected_streams_key, "selected-streams")
TAVIN_TSF_KEY(transport_key, "transport")
TAVIN_TSF_KEY(width_key, "width")
TAVIN_TSF_KEY(xyz_key, "xyz")
#undef TAVIN_TSF_KEY

std::optional<std::int32_t> get_codec(const Description_tree& format) { return read_int(format, codec_key()); }
std::optional<double> get_framerate(const Description_tree& format) {
    return read_child<double>(format, framerate_key(), "double");
}
std::optional<std::int32_t> get_height(const Description_tree& format) { return read_int(format, height_key()); }
std::optional<std::int32_t> get_pixel_format(const Description_tree& format) { return read_int(format, pixel_key()); }
std::optional<std::int32_t> get_width(const Description_tree& format) { return read_int(format, width_key()); }

std::set<std::string> get_selected_streams(const Description_tree& tree) {
    const auto child = tree.get_child_optional(path_of(selected_streams_key()));
    // An absent node gives the same empty set as a wildcard, so callers cannot tell the two apart
    // from the result.
    if (!child) return {};
    return cntr::parse_generic_value(*child).to_string_set();
}

std::set<std::int32_t> get_transports(const Description_tree& tree) {
    const auto child = tree.get_child_optional(path_of(transport_key()));
    if (!child) return {};
    return cntr::parse_generic_value(*child).to_int_set();
}

void put_int_list(const std::string& key, const std::vector<std::int32_t>& values, Description_tree& tree) {
    std::vector<std::string> texts;
    texts.reserve(values.size());
    for (const auto value : values) texts.push_back(std::to_string(value));
    put_text_list(key, texts, tree);
}

void put_text_list(const std::string& key, const std::vector<std::string>& values, Description_tree& tree) {
    // Returning before the put leaves a value already stored under the key as it was; an empty
    // list does not clear it.
    if (values.empty()) return;
    tree.put(path_of(key), joined(values));
}

void put_transport(const std::set<std::int32_t>& transports, Description_tree& tree) {
    // The set supplies ascending values without duplicates, so the text does not depend on
    // insertion order: 4 and 1 give "{1,4}".
    put_int_list(transport_key(), {transports.begin(), transports.end()}, tree);
}

void put_data_index(std::int32_t part_index, std::size_t position, Description_tree& tree) {
    // Only the addressed part is created: writing position 2 first adds "2" without "0" or "1",
    // and parts stay in order of creation.
    tree.put(path_of(part_path(position, data_index_key())), std::to_string(part_index));
}

void put_number_of_streams(std::int32_t count, std::size_t position, Description_tree& tree) {
    tree.put(path_of(part_path(position, number_of_streams_key())), std::to_string(count));
}

// The position comes before the value here, while put_data_index and put_number_of_streams take it
// second; both are integers, so swapped arguments convert implicitly.
void put_sensor_unit(std::size_t position, std::int32_t unit, Description_tree& tree) {
    static const std::string sensors = "sensors";
    static const std::string unit_key = "unit";
    tree.put(path_of(sensors + "." + std::to_string(position) + "." + unit_key), std::to_string(unit));
}

std::string formats_path(std::size_t position) { return part_path(position, formats_key()); }

std::string format_path(std::size_t position, std::size_t format) {
    return formats_path(position) + "." + std::to_string(format);
}

void put_format(std::size_t position, std::size_t format, std::optional<double> framerate, std::int32_t media,
                std::int32_t codec, std::optional<std::int32_t> pixel_format, std::optional<std::int32_t> width,
                std::optional<std::int32_t> height, Description_tree& tree) {
    // Putting an empty node first drops fields of an earlier description. Without it, an old
    // "width" would survive when the new width is not given.
    auto& node = tree.put_child(path_of(format_path(position, format)), Description_tree());
    put_video_description(framerate, media, codec, pixel_format, width, height, node);
}

// Called directly on a filled node, this merges: an optional value that is not given leaves the
// existing text in place.
void put_video_description(std::optional<double> framerate, std::int32_t media, std::int32_t codec,
                           std::optional<std::int32_t> pixel_format, std::optional<std::int32_t> width,
                           std::optional<std::int32_t> height, Description_tree& node) {
    if (framerate) node.put(path_of(framerate_key()), real_text(*framerate));
    node.put(path_of(media_key()), std::to_string(media));
    node.put(path_of(codec_key()), std::to_string(codec));
    if (pixel_format) node.put(path_of(pixel_key()), std::to_string(*pixel_format));
    put_frame_size(width, height, node);
}

// Width and height are independent, so a node may end up with just one of them.
void put_frame_size(std::optional<std::int32_t> width, std::optional<std::int32_t> height, Description_tree& node) {
    if (width) node.put(path_of(width_key()), std::to_string(*width));
    if (height) node.put(path_of(height_key()), std::to_string(*height));
}

std::string to_json_text(const Description_tree& tree) {
    std::ostringstream out;
    // The last argument turns on indentation and line breaks.
    boost::property_tree::write_json(out, tree, true);
    return out.str();
}

} // namespace tavin::tsf
