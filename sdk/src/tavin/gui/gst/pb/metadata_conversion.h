#pragma once
// tavin::gui::gst::pb::metadata_to_caps: the GStreamer caps of the codec
// description that travels with a base-type data item, so that the
// program's own source element can announce its buffers and decodebin can
// pick a decoder. The mapping is that of the libav plug-in's decoders, with
// the codec context replaced by the metadata: video caps carry the item's
// width, height and frame rate when the metadata has a width.
//
// Pure functions; thread-safe.

#include <string>

#include "tavin/gui/gst/gst_object_context.h"

namespace tavin::pb::container::v1::data {
class Metadata;
}

namespace tavin::gui::gst::pb {

// Empty caps (not null) when the codec has no media type or properties, or
// the media or video properties are missing; null for a codec identifier
// the mapping does not know. The caller owns the result.
Caps_ptr metadata_to_caps(const ::tavin::pb::container::v1::data::Metadata& metadata);

// The GStreamer raw video format name of an FFmpeg pixel format (values of
// the schema's PixelFormatType and MediaCodecId), or "" when no row fits.
std::string raw_video_format(int pixel_format, int codec_id);

} // namespace tavin::gui::gst::pb
