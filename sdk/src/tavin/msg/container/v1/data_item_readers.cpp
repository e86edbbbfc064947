/*
 * Reads optional fields through a chain of helpers, from data item to metadata to media properties
 * to video properties, where each helper passes on a null pointer from the one before. The public
 * readers turn that null, or an unset field, into an empty optional. The helpers' pointers borrow
 * from the message, while the readers return copies that outlive it.
 */
#include "tavin/msg/container/v1/data_item_readers.h"

#include "tavin/pb/container/v1/coordinates/Time.pb.h"

namespace tavin::msg::container::v1 {

namespace {

using pb::container::v1::data::Data;
using pb::container::v1::data::MediaCodecProperties;
using pb::container::v1::data::VideoCodecProperties;

// Every reader reaches its item through this check, since protobuf's indexed access needs an index
// in range.
const Data* data_at(const Base_type& base, int index) {
    if (index < 0 || index >= base.data_size()) return nullptr;
    return &base.data(index);
}

const pb::container::v1::data::Metadata* metadata_at(const Base_type& base, int index) {
    const Data* data = data_at(base, index);
    return data && data->has_metadata() ? &data->metadata() : nullptr;
}

// The media properties of a media codec (their default when absent).
const MediaCodecProperties* media_properties_at(const Base_type& base, int index) {
    const auto* metadata = metadata_at(base, index);
    if (!metadata || !metadata->has_codec() || !metadata->codec().has_mediacodec()) return nullptr;
    // For an absent extension protobuf returns its default instance, so the pointer is not null
    // here; callers find the gap through has_codecid.
    return &metadata->codec().properties().GetExtension(MediaCodecProperties::MediaProperties);
}

// The video properties, present only beside a codec id.
const VideoCodecProperties* video_properties_at(const Base_type& base, int index) {
    const MediaCodecProperties* media = media_properties_at(base, index);
    // HasExtension is tested because GetExtension alone would hand back a default object that
    // looks like real video properties.
    if (!media || !media->has_codecid() || !media->HasExtension(VideoCodecProperties::VideoProperties))
        return nullptr;
    return &media->GetExtension(VideoCodecProperties::VideoProperties);
}

} // namespace

std::optional<double> get_frame_rate(const Base_type& base, int index) {
    const auto* metadata = metadata_at(base, index);
    if (!metadata || !metadata->has_framerate()) return std::nullopt;
    return metadata->framerate();
}

std::optional<Rational> get_time_base(const Base_type& base, int index) {
    const auto* metadata = metadata_at(base, index);
    if (!metadata || !metadata->has_timebase()) return std::nullopt;
    return metadata->timebase();
}

std::optional<Media_codec_id> get_codec_id(const Base_type& base, int index) {
    const MediaCodecProperties* media = media_properties_at(base, index);
    if (!media || !media->has_codecid()) return std::nullopt;
    return media->codecid();
}

std::optional<Pixel_format> get_pixel_format(const Base_type& base, int index) {
    const VideoCodecProperties* video = video_properties_at(base, index);
    if (!video || !video->has_pixelformat()) return std::nullopt;
    return video->pixelformat();
}

std::optional<Video_size> get_video_size(const Base_type& base, int index) {
    const VideoCodecProperties* video = video_properties_at(base, index);
    // A width without a height gives nothing, so a caller never gets a size with one side filled
    // in by a default.
    if (!video || !video->has_width() || !video->has_height()) return std::nullopt;
    return Video_size{video->width(), video->height()};
}

Data_stamps classify_data_stamps(const Base_type& base, int index) {
    using pb::container::v1::coordinates::Time;
    // Besides choosing the class, a time base found here proves that the index is in range, which
    // the unchecked access below relies on.
    if (!get_time_base(base, index)) return Data_stamps::none;
    const auto& coordinates = base.data(index).coordinates();
    // Two passes, so that the order of coordinates does not matter: a device time followed by a
    // Pts time still gives pts, where a single loop testing both would stop at device.
    for (const auto& coordinate : coordinates)
        if (coordinate.GetExtension(Time::coordinate).format() == Time::Pts) return Data_stamps::pts;
    for (const auto& coordinate : coordinates)
        if (coordinate.GetExtension(Time::coordinate).source() == Time::Device) return Data_stamps::device;
    return Data_stamps::time_base;
}

} // namespace tavin::msg::container::v1
