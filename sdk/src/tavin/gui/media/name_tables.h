#pragma once
// The name tables of the schema's three media enumerations, the codec id
// (MediaCodecProperties.MediaCodecId), the pixel format
// (VideoCodecProperties.PixelFormatType) and the media type
// (Codec.MediaCodecType), named the way FFmpeg names the same things.
//
// They are read from the schema's enum descriptors with the prefixes
// "CODEC_ID_" and "PIX_FMT_" taken off; the two codec-id enumerators that
// only open a range (FIRST_SUBTITLE, FIRST_UNKNOWN) are no rows, SMPTE_KLV
// is "KLV" and UNKNOWN_MEDIACODECTYPE is "UNKNOWN". Schema values are only
// ever mapped to FFmpeg through these names, never cast.
//
// Each table is built on first use (once, also under concurrent first
// calls) and only read afterwards. Thread-safe.
#include "tavin/gui/media/name_table.h"

namespace tavin::gui::media {

const Name_table& get_codec_id_bijection();
const Name_table& get_pixel_format_bijection();
const Name_table& get_media_type_bijection();

} // namespace tavin::gui::media
