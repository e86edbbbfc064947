/*
 * Checks the list of formats that make_formats builds for a renderer against FFmpeg's own registry
 * of decoders. The first test compares the H.264 entries and the media types, then walks
 * Codec_factory and expects one codec per listed format. The second varies the renderer's pixel
 * formats and looks at the raw video entries. Both pick entries by codec name with entries_of.
 */
#include "tavin/gui/media/codec_factory.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <gtest/gtest.h>

#include "stream_fixture.h"

namespace tavin::gui::media {
namespace {

using test::Collecting_renderer;

// Counts by ID, not by name, because several FFmpeg decoders can share one codec ID, and each
// should have an entry.
std::size_t ffmpeg_decoders_of(AVCodecID id) {
    std::size_t n = 0;
    // av_codec_iterate keeps its place here; null starts the walk from the beginning.
    void* state = nullptr;
    while (const AVCodec* codec = av_codec_iterate(&state)) n += codec->id == id && av_codec_is_decoder(codec);
    return n;
}

std::vector<Format> entries_of(const std::vector<Format>& formats, const std::string& codec) {
    std::vector<Format> result;
    std::copy_if(formats.begin(), formats.end(), std::back_inserter(result),
                 [&](const Format& format) { return format.codec == codec; });
    return result;
}

TEST(CodecFactory, OffersEachVideoDecoderOnceAndNothingElse) {
    // Exactly one pixel format, so that raw video yields one entry. With three it would yield
    // three, and the count of codecs at the end could not equal the count of formats.
    const Collecting_renderer renderer({AV_PIX_FMT_YUV420P});
    const auto formats = make_formats(renderer);
    const auto h264 = entries_of(*formats, "h264");
    ASSERT_GE(h264.size(), 1u);
    EXPECT_EQ(h264.size(), ffmpeg_decoders_of(AV_CODEC_ID_H264));  // libx264, an encoder, is not there
    for (const auto& format : h264)
        EXPECT_EQ(format, (Format{"video", "h264", std::nullopt, 2, 28, std::nullopt}));
    for (const auto& format : *formats) EXPECT_EQ(format.media_type, "video") << format.codec;
    EXPECT_TRUE(entries_of(*formats, "mp3").empty());
    EXPECT_TRUE(entries_of(*formats, "pcm_s16le").empty());
    // Codecs newer than the schema are left out.
    EXPECT_TRUE(entries_of(*formats, "av1").empty());

    std::size_t walked = 0;
    Codec_factory::instance().for_each_codec([&](const AVCodec* codec) {
        ++walked;
        EXPECT_TRUE(av_codec_is_decoder(codec));
        EXPECT_EQ(codec->type, AVMEDIA_TYPE_VIDEO);
    });
    EXPECT_EQ(walked, formats->size());
}

TEST(CodecFactory, OffersRawVideoInTheRenderersPixelFormats) {
    struct {
        std::set<int> renderer;
        std::vector<std::pair<std::string, int>> raw;  // in name order
    } cases[] = {
        {{AV_PIX_FMT_YUV420P, AV_PIX_FMT_BGR24, AV_PIX_FMT_NV12}, {{"bgr24", 3}, {"nv12", 25}, {"yuv420p", 0}}},
        {{AV_PIX_FMT_BGRA}, {{"bgra", 30}}},
        // Known to FFmpeg, not to the schema: not offered.
        {{AV_PIX_FMT_P010LE}, {}},
    };
    for (const auto& c : cases) {
        const Collecting_renderer renderer(c.renderer);
        const auto formats = make_formats(renderer);
        std::vector<std::pair<std::string, int>> raw;
        for (const auto& format : entries_of(*formats, "rawvideo")) {
            EXPECT_EQ(format.codec_id, 14);
            // An entry without a pixel format makes value() throw and so fails the test.
            raw.emplace_back(format.pixel_format.value(), format.pixel_format_id.value());
        }
        EXPECT_EQ(raw, c.raw);
        // H.264 stays on offer whatever the renderer shows, even when no raw format is left.
        EXPECT_FALSE(entries_of(*formats, "h264").empty());
    }
}

} // namespace
} // namespace tavin::gui::media
