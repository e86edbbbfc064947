#pragma once
// tavin::gui::media::Format: one stream a video item can show, in
// FFmpeg's names and the schema's values: a codec (one entry per decoder
// FFmpeg has of it), or raw video in one pixel format.
#include <optional>
#include <string>

namespace tavin::gui::media {

struct Format {
    std::string media_type;                   // FFmpeg's name ("video")
    std::string codec;                        // FFmpeg's name ("h264", "rawvideo")
    std::optional<std::string> pixel_format;  // raw video only
    int media_type_id = 0;                    // Codec.MediaCodecType
    int codec_id = 0;                         // MediaCodecProperties.MediaCodecId
    std::optional<int> pixel_format_id;       // raw video only; -1 for hardware formats
    bool operator==(const Format&) const = default;
};

} // namespace tavin::gui::media
