/*
 * Checks how program options and the metadata of stream messages become settings of the player and
 * its demuxer. The player tests parse their options first, then make a player on a collecting
 * renderer, and then push messages, because what is parsed and pushed decides what the player
 * reports. Parsed options are shared by the whole process, so each test that depends on them
 * parses its own set again. Expected demuxer options are compared as whole maps, so an extra pair
 * fails a case just as a missing one does.
 */
#include "tavin/gui/media/base_type_player.h"

#include <sstream>

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <gtest/gtest.h>

#include "stream_fixture.h"
#include "support/log_capture.h"
#include "support/program_options.h"
#include "tavin/gui/media/media_player.h"
#include "tavin/gui/media/video_playback_options.h"
#include "tavin/pb/container/v1/data/Codec.pb.h"
#include "tavin/pb/container/v1/data/MediaCodecProperties.pb.h"
#include "tavin/pb/container/v1/data/VideoCodecProperties.pb.h"
#include "tavin/po/options.h"

namespace tavin::gui::media {
namespace {

using test::Collecting_renderer;

// Builds a payload message whose first data entry describes a video codec. A missing size or pixel
// format leaves its fields unset, which differs from setting them to zero. Codec and pixel format
// are the numbers of the message's own enums: in the cases below codec 28 gives h264, codec 14
// gives rawvideo and pixel format 3 gives bgr24.
std::shared_ptr<Base_type_message> video_message(std::optional<std::pair<int, int>> size, int codec, std::optional<int> pixel) {
    auto message = test::payload_message("payload");
    auto writer = message->write();
    auto& codec_message = *writer->mutable_data(0)->mutable_metadata()->mutable_codec();
    codec_message.set_majortype(tavin::pb::container::v1::data::Codec::MEDIA);
    codec_message.set_mediacodec(tavin::pb::container::v1::data::Codec::VIDEO);
    // The properties are nested extensions: the media properties sit in the codec properties, and
    // the video properties sit in the media properties. MutableExtension creates each one on first
    // use.
    auto& media = *codec_message.mutable_properties()->MutableExtension(tavin::pb::container::v1::data::MediaCodecProperties::MediaProperties);
    media.set_codecid(static_cast<tavin::pb::container::v1::data::MediaCodecProperties::MediaCodecId>(codec));
    auto& video = *media.MutableExtension(tavin::pb::container::v1::data::VideoCodecProperties::VideoProperties);
    if (size) {
        video.set_width(size->first);
        video.set_height(size->second);
    }
    if (pixel) video.set_pixelformat(static_cast<tavin::pb::container::v1::data::VideoCodecProperties::PixelFormatType>(*pixel));
    return message;
}

TEST(VideoPlaybackOptions, HelpShowsTheDefaults) {
    std::ostringstream help;
    help << po::options();
    const std::string text = help.str();
    for (const char* expected :
         {"Video playback [advanced]", "--video-decoder-priority arg (=D3D11:DXVA:FFmpeg)",
          "(=analyzeduration:2M probesize:10M fflags:nobuffer tune:zerolatency,fastdecode)",
          "--video-buffer-packet-size arg (=-1)", "--video-framerate-factor arg (=1)", "--video-format arg (=none)"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
    EXPECT_EQ(po::options().find("video-framerate-factor", false).description(),
              "Framerate factor. Should be at least 1.000000.");
}

TEST(VideoPlaybackOptions, ReadersTakeTheParsedValues) {
    tavin::test::parse_program_options({});
    EXPECT_EQ(video_decoder_priority(), (QStringList{"D3D11", "DXVA", "FFmpeg"}));
    // Four pairs: analyzeduration, probesize, fflags and tune. The comma in the tune value does
    // not split it into two.
    EXPECT_EQ(video_decoder_options().size(), 4u);
    EXPECT_EQ(video_buffer_packet_size(), -1);
    EXPECT_EQ(video_format(), "none");

    tavin::test::parse_program_options({"--video-decoder-priority", "CUDA::FFmpeg", "--video-framerate-factor", "0.5"});
    // The value is split at each colon and empty parts are kept, so the double colon gives an
    // empty name in the middle and three entries in all.
    EXPECT_EQ(video_decoder_priority(), (QStringList{"CUDA", "", "FFmpeg"}));
    // A factor below 1 is read as 1, so 0.5 does not slow the frame rate down.
    EXPECT_EQ(video_framerate_factor(), 1.0);
    tavin::test::parse_program_options({"--video-framerate-factor", "nan"});
    // NaN compares false with everything, so a bare check for less than 1 would let it through. It
    // has to come out as 1 too.
    EXPECT_EQ(video_framerate_factor(), 1.0);
}

TEST(BaseTypePlayer, SetsUpThePlayerFromTheOptions) {
    // Only a known format name is forced on the renderer. Both "none" and an unknown name fall
    // back to BGRA as a mere preference.
    struct {
        std::vector<std::string> arguments;
        int preferred;
        bool forced;
    } cases[] = {
        {{"--video-format", "nv12", "--video-buffer-packet-size", "7"}, AV_PIX_FMT_NV12, true},
        {{"--video-format", "none"}, AV_PIX_FMT_BGRA, false},
        {{"--video-format", "no-such-format"}, AV_PIX_FMT_BGRA, false},
    };
    for (const auto& c : cases) {
        // The trace shows the format name, so each case needs its format as the second argument.
        SCOPED_TRACE(c.arguments[1]);
        tavin::test::parse_program_options(c.arguments);
        // Declared before the player, so it is destroyed after it. The player holds this
        // renderer's address, as the check of renderer() shows.
        Collecting_renderer renderer;
        const auto set_up = Base_type_player::make(renderer);
        EXPECT_EQ(renderer.preferred_pixel_format(), c.preferred);
        EXPECT_EQ(renderer.is_preferred_pixel_format_forced(), c.forced);
        EXPECT_EQ(renderer.aspect, 1.0);
        EXPECT_EQ(renderer.fill, Fill_mode::stretch);
        EXPECT_EQ(set_up->player().renderer(), &renderer);
        EXPECT_EQ(set_up->player().video_decoder_priority(), (std::vector<std::string>{"D3D11", "DXVA", "FFmpeg"}));
        EXPECT_FALSE(set_up->formats()->empty());
    }
    // The temporary renderer lives until the end of the full expression, long enough for the
    // check. The options are still those of the last case, which sets no packet size, so the
    // default of -1 shows.
    EXPECT_EQ(Base_type_player::make(*std::make_unique<Collecting_renderer>())->player().buffer_value(), -1);
}

TEST(BaseTypePlayer, GivesTheDemuxerItsOptionsFromTheFirstMessage) {
    using Options = std::map<std::string, std::string>;
    const Options defaults = {
        {"analyzeduration", "2M"}, {"probesize", "10M"}, {"fflags", "nobuffer"}, {"tune", "zerolatency,fastdecode"}};
    // Inserting into a map keeps keys that are already there, so a case's own pairs win over the
    // defaults. Two pairs of a case and the four defaults make six.
    auto with = [&](Options options) {
        options.insert(defaults.begin(), defaults.end());
        return options;
    };
    // The first message settles the options: in the third case it has no size, so the 8x8 of the
    // second message adds no video_size. Decoder options given by the user replace the defaults as
    // a whole, which is why analyzeduration is gone in the fourth case. There the user's
    // format_whitelist also beats the codec's, and the later of the two fflags stays.
    struct {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::shared_ptr<Base_type_message>> messages;
        Options expected;
    } cases[] = {
        {"h264 with a size", {}, {video_message(std::pair{1920, 1080}, 28, std::nullopt)},
         with({{"video_size", "1920x1080"}, {"format_whitelist", "h264"}})},
        {"raw video", {}, {video_message(std::pair{64, 48}, 14, 3)},
         with({{"video_size", "64x48"}, {"format_whitelist", "rawvideo"}, {"pixel_format", "bgr24"}})},
        {"no size first, a size later", {},
         {video_message(std::nullopt, 28, std::nullopt), video_message(std::pair{8, 8}, 28, std::nullopt)},
         with({{"format_whitelist", "h264"}})},
        {"a user pair wins", {"--video-decoder-options", "format_whitelist:mjpeg", "fflags:a", "fflags:b"},
         {video_message(std::pair{4, 4}, 28, std::nullopt)},
         {{"video_size", "4x4"}, {"format_whitelist", "mjpeg"}, {"fflags", "b"}}},
        {"no decoder options", {"--video-decoder-options"}, {video_message(std::pair{4, 4}, 28, std::nullopt)},
         {{"video_size", "4x4"}, {"format_whitelist", "h264"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tavin::test::parse_program_options(c.arguments);
        Collecting_renderer renderer;
        const auto set_up = Base_type_player::make(renderer);
        // Each push has to succeed, or a case could pass on options that were not built from all
        // of its messages.
        for (const auto& message : c.messages) EXPECT_TRUE(set_up->push(message, 0));
        EXPECT_EQ(set_up->player().options_for_format(), c.expected);
    }
}

TEST(BaseTypePlayer, FrameRateScalesAndFlushesAtTheNextPush) {
    tavin::test::parse_program_options({"--video-framerate-factor", "2"});
    Collecting_renderer renderer;
    const auto set_up = Base_type_player::make(renderer);
    for (int i = 0; i < 3; ++i) set_up->push(test::payload_message("abcd"), 0);
    char buffer[2];
    // Reading 2 of the 4 bytes leaves the first buffer begun. Dropping it now would cut the byte
    // stream in the middle of a message.
    ASSERT_EQ(set_up->input().read(buffer, 2), 2);  // the first buffer is partly read
    tavin::test::Log_capture capture;
    set_up->set_frame_rate(25);
    // The rate is multiplied by the factor: 25 times 2 is 50. The log line names the rate as it
    // was given, before the factor.
    EXPECT_EQ(set_up->player().frame_rate(), 50);
    EXPECT_TRUE(tavin::test::logged(capture, log::Severity::Debug, "Setting video player framerate to 25.000000."));
    set_up->set_frame_rate(29.97);
    EXPECT_TRUE(tavin::test::logged(capture, log::Severity::Debug, "Setting video player framerate to 29.970000."));
    // Setting the rate drops nothing by itself, so all three buffers are still queued after two
    // changes. The flush waits for the next push.
    EXPECT_EQ(set_up->input().queued(), 3u);
    set_up->push(test::payload_message("efgh"), 0);
    // The push drops the two untouched buffers, keeps the begun one and adds its own: 3 - 2 + 1 =
    // 2.
    EXPECT_EQ(set_up->input().queued(), 2u);  // the partly read one and the new one

    set_up->stop();
    EXPECT_FALSE(set_up->push(test::payload_message("late"), 0));
    // After stop the player no longer points at the renderer, and the push above is refused with
    // false instead of being queued.
    EXPECT_EQ(set_up->player().renderer(), nullptr);
}

} // namespace
} // namespace tavin::gui::media
