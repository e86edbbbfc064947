#pragma once
// The entries that pair an FFmpeg value with FFmpeg's name for it and the
// schema value of that name: Codec_entry (codec id), Pixel_format_entry
// (pixel format) and Media_type_entry (media type). Sets and lists of them
// are ordered by name, letter case ignored (Less_name_nocase).
//
// FFmpeg values are passed as ints (AVCodecID, AVPixelFormat,
// AVMediaType), so that this header needs no FFmpeg header. Constructors
// are pure; any thread.
#include <string>

#include "tavin/gui/media/name_table.h"

namespace tavin::gui::media {

// Whether FFmpeg's pixel format is one whose frames live in a hardware
// surface (FFmpeg flags it AV_PIX_FMT_FLAG_HWACCEL).
bool is_hardware_pixel_format(int ffmpeg_format);

struct Codec_entry {
    // Throws std::out_of_range when FFmpeg's name of the id is no row of
    // the codec-id table (a codec newer than the schema).
    explicit Codec_entry(int ffmpeg_id);
    std::string name;  // FFmpeg's name, "none" when it has none
    int ffmpeg_id;
    int codec_id;  // MediaCodecProperties.MediaCodecId
};

struct Pixel_format_entry {
    // A hardware format gets -1 without a lookup; another one whose name is
    // no row of the pixel-format table throws std::out_of_range.
    explicit Pixel_format_entry(int ffmpeg_format);
    std::string name;  // FFmpeg's name, "none" when it has none
    int ffmpeg_format;
    int pixel_format_id;  // VideoCodecProperties.PixelFormatType, or -1
};

struct Media_type_entry {
    // Throws std::out_of_range when the name is no row of the media-type
    // table.
    explicit Media_type_entry(int ffmpeg_type);
    std::string name;  // FFmpeg's name, "unknown" when it has none
    int ffmpeg_type;
    int media_type_id;  // Codec.MediaCodecType
};

// Orders entries by name with util::compare_nocase.
struct Less_name_nocase {
    template <typename Entry>
    bool operator()(const Entry& first, const Entry& second) const {
        return less_nocase(first.name, second.name);
    }
};

} // namespace tavin::gui::media
