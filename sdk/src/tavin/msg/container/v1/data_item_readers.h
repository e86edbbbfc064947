#pragma once
// Readers of the metadata and codec properties of one data item of a
// base-type message, addressed by its index in `Data`. A reader never
// throws for what the message lacks: an index outside `Data` or any
// missing level gives an empty result.
//
// Pure functions; callable from any thread.

#include <cstdint>
#include <optional>

#include "tavin/pb/container/v1/BaseType.pb.h"
#include "tavin/pb/container/v1/data/MediaCodecProperties.pb.h"
#include "tavin/pb/container/v1/data/Rational.pb.h"
#include "tavin/pb/container/v1/data/VideoCodecProperties.pb.h"

namespace tavin::msg::container::v1 {

using Base_type = pb::container::v1::BaseType;
using Rational = pb::container::v1::data::Rational;
using Media_codec_id = pb::container::v1::data::MediaCodecProperties::MediaCodecId;
using Pixel_format = pb::container::v1::data::VideoCodecProperties::PixelFormatType;

struct Video_size {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const Video_size&) const = default;
};

// What timing information a data item carries, strongest first.
enum class Data_stamps : std::int32_t {
    device = 0,     // a Time coordinate from the device, no Pts
    pts = 1,        // a Time coordinate in Pts format
    time_base = 2,  // a time base and no stamps to go with it
    none = 3,       // no time base
};

// Metadata.FrameRate.
std::optional<double> get_frame_rate(const Base_type& base, int index);
// A copy of Metadata.TimeBase.
std::optional<Rational> get_time_base(const Base_type& base, int index);
// CodecId of the media properties, once Metadata.Codec.MediaCodec is set.
std::optional<Media_codec_id> get_codec_id(const Base_type& base, int index);
// PixelFormat of the video properties; needs the codec id as well.
std::optional<Pixel_format> get_pixel_format(const Base_type& base, int index);
// Width and height of the video properties; needs the codec id as well.
std::optional<Video_size> get_video_size(const Base_type& base, int index);

// none without a time base; else pts when some coordinate of the item holds
// a Pts time (whatever its source); else device when some coordinate holds a
// time from the device; else time_base. A coordinate without a Time reads
// as a Time of zeros.
Data_stamps classify_data_stamps(const Base_type& base, int index);

} // namespace tavin::msg::container::v1
