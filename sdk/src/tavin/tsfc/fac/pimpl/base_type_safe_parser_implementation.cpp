/*
 * Turns the structure of a base-type message into a description tree, without looking into the
 * buffers. parse goes through coordinates, data parts and sensors while holding one reader, and
 * put_media_format adds a part's format once the codec fields it needs are present.
 * get_stream_indices covers all parts of the message, whereas the tree numbers only those it
 * describes, so the two count differently.
 */
#include "tavin/tsfc/fac/pimpl/base_type_safe_parser_implementation.h"

#include <optional>

#include "tavin/pb/container/v1/BaseType.pb.h"
#include "tavin/pb/container/v1/coordinates/Geographic.pb.h"
#include "tavin/pb/container/v1/data/MediaCodecProperties.pb.h"
#include "tavin/pb/container/v1/data/RozaridCodecProperties.pb.h"
#include "tavin/pb/container/v1/data/VideoCodecProperties.pb.h"

namespace tavin::tsfc::fac::pimpl {
namespace {

namespace v1 = pb::container::v1;

// The set lists each group once, in sorted order, however many coordinates carry it. A group must
// be complete within one coordinate: x and y in one and z in another do not make the xyz group.
void put_geographic_groups(const v1::BaseType& message, tsf::Description_tree& tree) {
    std::set<std::string> groups;
    for (const auto& coordinate : message.coordinates()) {
        if (!coordinate.HasExtension(v1::coordinates::Geographic::coordinate)) continue;
        const auto& geographic = coordinate.GetExtension(v1::coordinates::Geographic::coordinate);
        if (geographic.has_nmea()) groups.insert(tsf::nmea_key());
        if (geographic.has_y() && geographic.has_x() && geographic.has_z()) groups.insert(tsf::xyz_key());
        if (geographic.has_roll() && geographic.has_pitch() && geographic.has_yaw()) groups.insert(tsf::rpy_key());
    }
    tsf::put_text_list(tsf::coordinates_key() + "." + tsf::geographic_key(), {groups.begin(), groups.end()}, tree);
}

} // namespace

// The checks go from the metadata inwards and nothing is written until they have passed, so a
// false result leaves the tree as it was.
bool put_media_format(std::size_t position, const v1::data::Metadata& metadata, tsf::Description_tree& tree) {
    // Optional: a missing frame rate does not prevent the format.
    std::optional<double> framerate;
    if (metadata.has_framerate()) framerate = metadata.framerate();
    if (!metadata.has_codec()) return false;
    const auto& codec = metadata.codec();
    if (!codec.has_mediacodec() || !codec.has_properties()) return false;
    const auto& properties = codec.properties();
    if (!properties.HasExtension(v1::data::MediaCodecProperties::MediaProperties)) return false;
    const auto& media = properties.GetExtension(v1::data::MediaCodecProperties::MediaProperties);
    if (!media.has_codecid()) return false;

    std::optional<std::int32_t> pixel_format, width, height;
    // The raw codec's properties sit beside the media properties, not inside them, and are only
    // required to exist; pixel format and size stay unset. Another codec without video properties
    // is also accepted without them, but one that has them must give both width and height.
    if (media.codecid() == v1::data::MediaCodecProperties::CODEC_ID_ROZARID_RAW) {
        if (!properties.HasExtension(v1::data::RozaridCodecProperties::RozaridProperties)) return false;
    } else if (media.HasExtension(v1::data::VideoCodecProperties::VideoProperties)) {
        const auto& video = media.GetExtension(v1::data::VideoCodecProperties::VideoProperties);
        if (!video.has_width() || !video.has_height()) return false;
        if (video.has_pixelformat()) pixel_format = video.pixelformat();
        width = static_cast<std::int32_t>(video.width());
        height = static_cast<std::int32_t>(video.height());
    }
    tsf::put_format(position, 0, framerate, codec.mediacodec(), media.codecid(), pixel_format, width, height, tree);
    return true;
}

tsf::Description_tree Base_type_safe_parser_implementation::parse(const Base_type_safe& message) const {
    const auto reader = check_pointer(message)->read();
    tsf::Description_tree tree;
    tsf::put_transport({0}, tree);
    put_geographic_groups(*reader, tree);

    // Counts described parts, while `index` counts all of them. If part 1 of three lacks a buffer,
    // parts 0 and 2 get positions 0 and 1 with data indices 0 and 2, which lead back to the
    // message.
    std::size_t position = 0;
    for (int index = 0; index < reader->data_size(); ++index) {
        const auto& part = reader->data(index);
        if (!part.has_buffer() || !part.has_metadata()) continue;
        tsf::put_data_index(index, position, tree);
        tsf::put_number_of_streams(part.streamindices_size(), position, tree);
        // The result is ignored on purpose: a part without a usable codec keeps its element, with
        // data index and stream count but no format.
        put_media_format(position, part.metadata(), tree);
        ++position;
    }

    for (int index = 0; index < reader->sensors_size(); ++index) {
        const auto& sensor = reader->sensors(index);
        // A sensor without a unit is entered as Unknown rather than left out, so sensor numbers in
        // the tree equal those in the message.
        const bool has_unit = sensor.has_units() && sensor.units().has_unitvalue();
        tsf::put_sensor_unit(index, has_unit ? sensor.units().unitvalue() : v1::units::Unit::Unknown, tree);
    }
    return tree;
}

// Entry i belongs to part i of the message, including parts that parse skips, so look up by data
// index, not by position. Repeated stream indices within a part merge.
std::vector<std::set<std::string>> Base_type_safe_parser_implementation::get_stream_indices(
    const Base_type_safe& message) const {
    const auto reader = check_pointer(message)->read();
    std::vector<std::set<std::string>> result;
    result.reserve(reader->data_size());
    for (const auto& part : reader->data()) result.emplace_back(part.streamindices().begin(), part.streamindices().end());
    return result;
}

} // namespace tavin::tsfc::fac::pimpl
