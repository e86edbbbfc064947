/*
 * Plays whole streams through the player and compares the frames that reach a renderer with those
 * the ffmpeg command line decodes. The tests build a set-up around a collecting renderer, push
 * messages into its bounded queue and start playing only after a first push; to end a stream they
 * close the input and wait for the player to finish. With live mode off every frame must arrive,
 * in order. In live mode frames may be dropped, but only when the player has fallen behind.
 */
#include "tavin/gui/media/media_player.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <gtest/gtest.h>

#include "stream_fixture.h"
#include "support/eventually.h"
#include "support/gate.h"
#include "support/program_options.h"
#include "support/temp_dir.h"
#include "tavin/gui/media/base_type_player.h"

namespace tavin::gui::media {
namespace {

using namespace std::chrono_literals;
using test::Collecting_renderer;
using test::Stream;

// Pushes every message through the set-up without losing one, lets the
// player read them all, ends the stream and waits until every frame is
// handed on.
void play_through(Base_type_player& set_up, const Stream& stream) {
    bool playing = false;
    for (const auto& message : stream.messages) {
        // Waits for one free place before each push. A failed ASSERT leaves only this helper, so
        // the calling test still runs its own expectations afterwards.
        ASSERT_TRUE(set_up.input().wait_for_queued_at_most(Base_type_safe_idx_media_io::capacity - 1, 5s));
        ASSERT_TRUE(set_up.push(message, 0));
        // The first push gives the demuxer its options, so playing must not start before it.
        if (!playing) set_up.play();
        playing = true;
    }
    // An empty queue means that the messages were read, not that their frames were shown; that is
    // why the wait for is_finished follows.
    ASSERT_TRUE(set_up.input().wait_for_queued_at_most(0, 20s));
    set_up.input().close();
    ASSERT_TRUE(tavin::test::eventually([&] { return set_up.player().is_finished(); }, 20s));
}

class MediaPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // No extra demuxer options: with "nobuffer" FFmpeg drops the packets it probes.
        tavin::test::parse_program_options({"--video-decoder-options"});
    }
    tavin::test::Temp_dir dir;
};

TEST_F(MediaPlayerTest, DecodesEveryFrameAsFfmpegDoes) {
    struct {
        const char* name;
        std::function<Stream(const std::filesystem::path&)> make;
        int decoded_format;
    } cases[] = {
        {"h264", [](const auto& d) { return test::make_h264_stream(d, "ball", 320, 240, 30); }, AV_PIX_FMT_YUV420P},
        {"yuv420p", [](const auto& d) { return test::make_raw_stream(d, "I420", "YUV420P", "yuv420p", 160, 120, 8); },
         AV_PIX_FMT_YUV420P},
        {"bgr24", [](const auto& d) { return test::make_raw_stream(d, "BGR", "BGR24", "bgr24", 160, 120, 8); },
         AV_PIX_FMT_BGR24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture joins every payload file it finds in the directory, so each case needs its
        // own. In a shared one the 8 raw frames would overwrite payloads 0 to 7 of the 30 H.264
        // ones and leave the other 22 in the stream.
        const auto case_dir = dir.path() / c.name;
        std::filesystem::create_directories(case_dir);
        const Stream stream = c.make(case_dir);
        // Without this, two empty lists would compare equal and the test would pass with nothing
        // decoded.
        ASSERT_FALSE(stream.md5s.empty());
        Collecting_renderer renderer;
        const auto set_up = Base_type_player::make(renderer);
        set_up->player().set_live(false);  // every frame
        set_up->set_frame_rate(1e6);       // unpaced
        play_through(*set_up, stream);
        EXPECT_EQ(renderer.md5s(), stream.md5s);
        EXPECT_EQ(set_up->player().decoder_name(), "FFmpeg");
        // This renderer accepts every format, so frames arrive as decoded, without conversion.
        for (int format : renderer.formats()) EXPECT_EQ(format, c.decoded_format);
    }
}

TEST_F(MediaPlayerTest, ConvertsToWhatTheRendererShows) {
    const Stream stream = test::make_raw_stream(dir.path(), "I420", "YUV420P", "yuv420p", 64, 48, 3);
    // With "none" the player picks a format the renderer shows, so YUV420P becomes BGRA. A forced
    // format wins even over one that the renderer shows and the stream already has.
    struct {
        std::set<int> shown;
        const char* forced;
        int expected;
    } cases[] = {
        {{AV_PIX_FMT_BGRA}, "none", AV_PIX_FMT_BGRA},
        {{AV_PIX_FMT_YUV420P}, "nv12", AV_PIX_FMT_NV12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.forced);
        tavin::test::parse_program_options({"--video-decoder-options", "--video-format", c.forced});
        Collecting_renderer renderer(c.shown);
        const auto set_up = Base_type_player::make(renderer);
        set_up->player().set_live(false);
        set_up->set_frame_rate(1e6);
        play_through(*set_up, stream);
        // Only formats are compared: conversion changes the bytes, so ffmpeg's MD5s of the YUV420P
        // frames would not match.
        EXPECT_EQ(renderer.formats(), std::vector<int>(3, c.expected));
    }
}

TEST_F(MediaPlayerTest, PacesFramesByTheForcedRate) {
    const Stream stream = test::make_raw_stream(dir.path(), "I420", "YUV420P", "yuv420p", 32, 32, 11);
    Collecting_renderer renderer;
    const auto set_up = Base_type_player::make(renderer);
    set_up->player().set_live(false);
    set_up->set_frame_rate(50);
    // The clock also covers the pushing and the start of decoding, so the elapsed time only
    // supports a lower bound.
    const auto started = std::chrono::steady_clock::now();
    play_through(*set_up, stream);
    // Ten intervals of 20 ms between the first frame and the last.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 200ms);
    EXPECT_EQ(renderer.md5s().size(), 11u);
}

// Holds the first frame until the test opens the gate.
class Held_renderer : public Collecting_renderer {
public:
    void receive(const Video_frame& frame) override {
        // exchange returns the old value, so only the first call finds false and waits at the
        // gate; later frames go straight through.
        if (!held_.exchange(true)) gate.pass();
        Collecting_renderer::receive(frame);
    }
    tavin::test::Gate gate;

private:
    std::atomic<bool> held_{false};
};

// Tells whether part is a subsequence of whole: {a, c} is one of {a, b, c}, {c, a} is not. Each
// search starts behind the previous match, so one frame of whole cannot account for two of part.
bool in_order_within(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
    auto at = whole.begin();
    for (const auto& md5 : part) {
        at = std::find(at, whole.end(), md5);
        if (at == whole.end()) return false;
        ++at;
    }
    return true;
}

TEST_F(MediaPlayerTest, LiveCatchesUpWithABacklogByShowingTheNewestFrame) {
    const Stream stream = test::make_h264_stream(dir.path(), "ball", 320, 240, 20);
    Held_renderer renderer;
    const auto set_up = Base_type_player::make(renderer);
    // Live is expected to be the default, since nothing here switches it on.
    ASSERT_TRUE(set_up->player().live());
    // Paced by this rate the backlog would take 20 s.
    set_up->set_frame_rate(1);
    for (const auto& message : stream.messages) {
        ASSERT_TRUE(set_up->input().wait_for_queued_at_most(Base_type_safe_idx_media_io::capacity - 1, 5s));
        ASSERT_TRUE(set_up->push(message, 0));
        // Called after every push, so play has to accept being called again while already playing.
        set_up->play();
    }
    // Everything waits behind the first frame.
    ASSERT_TRUE(set_up->input().wait_for_queued_at_most(0, 10s));
    // Opened only once all messages are read; opened sooner, the player might keep up and drop
    // nothing.
    renderer.gate.open();
    set_up->input().close();
    ASSERT_TRUE(tavin::test::eventually([&] { return set_up->player().is_finished(); }, 10s));

    const auto shown = renderer.md5s();
    // The held first frame and the newest one are the least that must be shown.
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown.front(), stream.md5s.front());
    EXPECT_EQ(shown.back(), stream.md5s.back());
    EXPECT_TRUE(in_order_within(shown, stream.md5s));
    const auto& player = set_up->player();
    EXPECT_GT(player.frames_dropped(), 0u);
    EXPECT_EQ(player.frames_decoded(), stream.md5s.size());
    // Every decoded frame is counted as either rendered or dropped: if just the first and last of
    // the 20 were shown, 2 + 18 = 20.
    EXPECT_EQ(player.frames_rendered() + player.frames_dropped(), player.frames_decoded());
}

// Each unit is a picture of its own, shown once it is read: raw frames cut
// by their demuxer, and H.264 access units that go to the decoder whole (a
// raw-stream demuxer would hold each one until the next began).
TEST_F(MediaPlayerTest, LiveShowsEveryFrameWhileItKeepsUp) {
    // Both cases write into the same directory and therefore make 12 payloads each: the second
    // overwrites all files of the first, and none is left over to be joined in.
    const struct {
        const char* name;
        std::function<Stream()> make;
    } cases[] = {
        {"raw", [&] { return test::make_raw_stream(dir.path(), "I420", "YUV420P", "yuv420p", 64, 48, 12); }},
        {"h264", [&] { return test::make_h264_stream(dir.path(), "ball", 320, 240, 12, "tune=zerolatency"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cuts the demuxer's probing to a microsecond. The next message comes only after the
        // current frame is shown, so a demuxer that wanted more data first would wait until the
        // test times out.
        tavin::test::parse_program_options({"--video-decoder-options", "analyzeduration:1"});
        const Stream stream = c.make();
        Collecting_renderer renderer;
        const auto set_up = Base_type_player::make(renderer);
        const auto& player = set_up->player();
        set_up->set_frame_rate(1);
        for (std::size_t i = 0; i < stream.messages.size(); ++i) {
            ASSERT_TRUE(set_up->push(stream.messages[i], 0));
            set_up->play();
            // Waiting for the frame before pushing the next keeps a backlog from forming, which is
            // why no drop is allowed below.
            ASSERT_TRUE(tavin::test::eventually([&] { return player.frames_rendered() >= i + 1; }, 10s)) << i;
        }
        set_up->input().close();
        ASSERT_TRUE(tavin::test::eventually([&] { return player.is_finished(); }, 10s));
        EXPECT_EQ(renderer.md5s(), stream.md5s);
        EXPECT_EQ(player.frames_dropped(), 0u);
    }
}

TEST_F(MediaPlayerTest, StopsPromptlyWhileWaitingForData) {
    Collecting_renderer renderer;
    const auto set_up = Base_type_player::make(renderer);
    // The input stays open after these 100 bytes, so the player goes on waiting for more and it
    // takes stop to end it.
    set_up->push(test::payload_message(std::string(100, '\0')), 0);
    set_up->play();
    const auto started = std::chrono::steady_clock::now();
    set_up->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
    // Checked without waiting: the player must have finished by the time stop returns.
    EXPECT_TRUE(set_up->player().is_finished());
}

} // namespace
} // namespace tavin::gui::media
