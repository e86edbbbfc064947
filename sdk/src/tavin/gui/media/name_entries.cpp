/*
 * Turns an FFmpeg number into an entry in two steps: FFmpeg supplies its name for the number, and
 * the matching schema table supplies the schema value for that name. A name that is no row makes
 * the constructor throw, so a half-filled entry never exists.
 */
#include "tavin/gui/media/name_entries.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/avutil.h>
#include <libavutil/pixdesc.h>
}

#include "tavin/gui/media/name_tables.h"

namespace tavin::gui::media {

namespace {

std::string or_default(const char* name, const char* fallback) { return name != nullptr ? name : fallback; }

} // namespace

bool is_hardware_pixel_format(int ffmpeg_format) {
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(ffmpeg_format));
    return descriptor != nullptr && (descriptor->flags & AV_PIX_FMT_FLAG_HWACCEL) != 0;
}

// The lookup reads the member `name`, so `name` must stay declared before codec_id: members are
// initialised in declaration order.
Codec_entry::Codec_entry(int id)
    : name(or_default(avcodec_get_name(static_cast<AVCodecID>(id)), "none")),
      ffmpeg_id(id),
      codec_id(get_codec_id_bijection().value(name)) {}

Pixel_format_entry::Pixel_format_entry(int format)
    : name(or_default(av_get_pix_fmt_name(static_cast<AVPixelFormat>(format)), "none")),
      ffmpeg_format(format),
      pixel_format_id(is_hardware_pixel_format(format) ? -1 : get_pixel_format_bijection().value(name)) {}

Media_type_entry::Media_type_entry(int type)
    : name(or_default(av_get_media_type_string(static_cast<AVMediaType>(type)), "unknown")),
      ffmpeg_type(type),
      media_type_id(get_media_type_bijection().value(name)) {}

} // namespace tavin::gui::media
