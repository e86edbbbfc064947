/*
 * Collects FFmpeg's video decoders into a table by codec and works out from it which formats a
 * renderer can show. The table is filled once, when instance() is first called, and is only read
 * afterwards. make_formats walks it and joins each raw-video decoder's pixel formats with those
 * the renderer supports; compressed codecs are listed without a pixel format. The pixel format
 * sets all pass through insert_named, which applies the schema's limits.
 */
#include "tavin/gui/media/codec_factory.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/pixdesc.h>
}

#include "tavin/gui/media/name_tables.h"
#include "tavin/gui/media/video_renderer.h"

namespace tavin::gui::media {

namespace {

constexpr int rawvideo_codec_id = 14;  // MediaCodecProperties.RAWVIDEO

// Inserts the entry of the format unless the schema cannot name it (a
// format newer than the schema is not offered).
void insert_named(Pixel_format_set& set, int format) {
    // Hardware formats are taken without a look at the schema. Others need a name in its table,
    // and an id FFmpeg has no name for is turned away before the lookup.
    const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(format));
    if (is_hardware_pixel_format(format) || (name != nullptr && get_pixel_format_bijection().contains(name)))
        set.insert(Pixel_format_entry(format));
}

} // namespace

const Codec_factory& Codec_factory::instance() {
    static const Codec_factory factory;
    return factory;
}

Codec_factory::Codec_factory() : log_bridge_("Codec factory", AV_LOG_INFO) {
    // FFmpeg's iteration cursor; it must start as null and is advanced by each call.
    void* state = nullptr;
    while (const AVCodec* codec = av_codec_iterate(&state)) {
        if (codec->type != AVMEDIA_TYPE_VIDEO || !av_codec_is_decoder(codec)) continue;
        // A codec newer than the schema is left out.
        if (!get_codec_id_bijection().contains(avcodec_get_name(codec->id))) continue;
        // Several decoders may share one codec id; they gather under one entry, in the order
        // FFmpeg lists them.
        codec_table_[Codec_entry(codec->id)].push_back(codec);
    }
}

void Codec_factory::for_each_codec(const std::function<void(const AVCodec*)>& function) const {
    for (const auto& [entry, codecs] : codec_table_)
        for (const AVCodec* codec : codecs) function(codec);
}

std::shared_ptr<std::vector<Format>> make_formats(const Video_renderer& renderer) {
    auto formats = std::make_shared<std::vector<Format>>();
    const auto& factory = Codec_factory::instance();
    // Asked once, before the walk, as the answer is the same for every decoder.
    const auto supported = renderer_pixel_formats(renderer);
    factory.for_each_codec([&](const AVCodec* codec) {
        const Media_type_entry media(codec->type);
        const Codec_entry entry(codec->id);
        auto add = [&](const Pixel_format_entry& pixel) {
            formats->push_back({media.name, entry.name, pixel.name, media.media_type_id, entry.codec_id,
                                pixel.pixel_format_id});
        };
        // One entry per decoder, so a codec with two decoders appears twice.
        if (entry.codec_id != rawvideo_codec_id) {
            formats->push_back({media.name, entry.name, std::nullopt, media.media_type_id, entry.codec_id, std::nullopt});
            return;
        }
        const auto own = codec_pixel_formats(codec);
        // A raw-video decoder that lists no formats sets no limit, so everything the renderer
        // supports is offered.
        if (own.empty()) {
            for (const auto& pixel : supported) add(pixel);
            return;
        }
        for (const auto& pixel : own) {
            // Two names match when neither sorts before the other, the same test by which the sets
            // tell entries apart.
            const bool shown = std::any_of(supported.begin(), supported.end(), [&](const Pixel_format_entry& other) {
                return !less_nocase(pixel.name, other.name) && !less_nocase(other.name, pixel.name);
            });
            if (shown) add(pixel);
        }
    });
    return formats;
}

std::vector<Pixel_format_entry> renderer_pixel_formats(const Video_renderer& renderer) {
    std::vector<Pixel_format_entry> result;
    // Walking the sorted set gives the result its name order.
    for (const auto& entry : ffmpeg_pixel_formats())
        if (renderer.is_supported(entry.ffmpeg_format)) result.push_back(entry);
    return result;
}

Pixel_format_set ffmpeg_pixel_formats() {
    Pixel_format_set set;
    for (const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_next(nullptr); descriptor != nullptr;
         descriptor = av_pix_fmt_desc_next(descriptor))
        insert_named(set, av_get_pix_fmt(descriptor->name));
    return set;
}

Pixel_format_set codec_pixel_formats(const AVCodec* codec) {
    Pixel_format_set set;
    // FFmpeg leaves the list null when a codec names no formats; otherwise it ends with
    // AV_PIX_FMT_NONE.
    if (codec == nullptr || codec->pix_fmts == nullptr) return set;
    for (const AVPixelFormat* format = codec->pix_fmts; *format != AV_PIX_FMT_NONE; ++format) insert_named(set, *format);
    return set;
}

} // namespace tavin::gui::media
