#pragma once
// tavin::gui::media::Codec_factory: the video decoders that FFmpeg
// offers, gathered once per process by codec, and the list of formats a
// renderer can show that follows from them (make_formats).
//
// Only video decoders count: an item can show no stream that needs an
// encoder or an audio codec. Codecs and pixel formats the schema cannot
// name are left out.
//
// The factory is built on first use (once, also under concurrent first
// calls), which also installs the FFmpeg log bridge at FFmpeg's level 32;
// afterwards it is only read. Thread-safe.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tavin/gui/media/ffmpeg_log_bridge.h"
#include "tavin/gui/media/format.h"
#include "tavin/gui/media/name_entries.h"

struct AVCodec;

namespace tavin::gui::media {

class Video_renderer;

using Pixel_format_set = std::set<Pixel_format_entry, Less_name_nocase>;

class Codec_factory {
public:
    static const Codec_factory& instance();
    // Every decoder, codec by codec in name order, within a codec in
    // FFmpeg's order.
    void for_each_codec(const std::function<void(const AVCodec*)>& function) const;

private:
    Codec_factory();
    Ffmpeg_log_bridge log_bridge_;
    std::map<Codec_entry, std::vector<const AVCodec*>, Less_name_nocase> codec_table_;
};

// The formats the renderer can show: one per decoder of a codec, and for
// raw video one per pixel format that the raw-video decoder and the
// renderer both handle. Asks the renderer on the calling thread.
std::shared_ptr<std::vector<Format>> make_formats(const Video_renderer& renderer);
// The pixel formats of FFmpeg the renderer shows without conversion, in
// name order.
std::vector<Pixel_format_entry> renderer_pixel_formats(const Video_renderer& renderer);
// Every pixel format of FFmpeg the schema can name.
Pixel_format_set ffmpeg_pixel_formats();
// The pixel formats the codec lists; empty when it lists none.
Pixel_format_set codec_pixel_formats(const AVCodec* codec);

} // namespace tavin::gui::media
