/*
 * Sends video messages to a Gst_base_type_source and checks the element it builds, in the decoding
 * tests by running it in a live GStreamer pipeline. There the first message comes before the
 * pipeline, because the element does not exist until a message has been accepted. A probe on the
 * element's source pad then paces the test: the next frame is offered once the last one has left,
 * since a waiting frame is replaced by a newer one. Decoded pictures are pulled from an appsink at
 * the far end. The remaining tests look at which item of a message is used, how often
 * element_ready fires and what size is reported.
 */
#include "tavin/gui/qml/gst_base_type_source.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <utility>

#include <gmock/gmock.h>
#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include "h264_frames.h"
#include "support/counter.h"
#include "support/temp_dir.h"
#include "tavin/gui/gst/key_frame_wait.h"

namespace tavin::gui::qml {
namespace {

using test::video_message;
using test::Video_item;

// gst_caps_to_string hands over an allocated string, so it is copied and then released with
// g_free.
std::string caps_text(GstCaps* caps) {
    gchar* text = gst_caps_to_string(caps);
    std::string result = text;
    g_free(text);
    return result;
}

// Counts the buffers that leave the element, so frames can be offered one
// at a time, each once the last one was taken. A holding probe keeps the
// streaming thread at the pad, with the buffer it took, until released.
class Taken_counter {
public:
    enum class Mode { count, hold };
    // Buffers that passed before the probe was added are not counted, so make the counter before
    // the pipeline starts if the first frame matters. The counter member is ready before the body
    // adds the probe, as the callback may run on another thread at once.
    explicit Taken_counter(GstElement* element, Mode mode = Mode::count)
        : pad_(gst_element_get_static_pad(element, "src")) {
        const auto type = mode == Mode::hold ? GST_PAD_PROBE_TYPE_BLOCK | GST_PAD_PROBE_TYPE_BUFFER
                                             : GST_PAD_PROBE_TYPE_BUFFER;
        probe_ = gst_pad_add_probe(pad_, GstPadProbeType(type), &Taken_counter::on_buffer, this, nullptr);
    }
    // The probe holds a pointer to this object, so it is removed before the members go. For a
    // holding probe this also lets the streaming thread move on.
    ~Taken_counter() {
        release();
        gst_object_unref(pad_);
    }
    bool wait_for(int n) { return taken_.wait_for(n); }
    void release() {
        // The exchange leaves zero behind, so a second release, such as the destructor's after an
        // explicit one, does nothing.
        if (probe_ != 0) gst_pad_remove_probe(pad_, std::exchange(probe_, 0));
    }

private:
    // Runs on the streaming thread. The same return value serves both modes: with a plain buffer
    // probe the data passes, with a blocking one the pad stays blocked until the probe is removed.
    static GstPadProbeReturn on_buffer(GstPad*, GstPadProbeInfo*, gpointer data) {
        static_cast<Taken_counter*>(data)->taken_.add();
        return GST_PAD_PROBE_OK;
    }

    GstPad* pad_;
    gulong probe_ = 0;
    test::Counter taken_;
};

// element ! queue ! decodebin ! (convert) ! appsink; with `key_frames`,
// its decoder waits for key frames as the program's decoders do.
class Decode_pipeline {
public:
    // In the tests the pipeline is declared after the source and any lasting counter, so it is
    // destroyed first and its threads have stopped before the objects they use go away.
    Decode_pipeline(GstElement* source, const char* after_decode = nullptr, const char* sink_caps = nullptr,
                    bool key_frames = false) {
        pipeline_ = gst_pipeline_new(nullptr);
        GstElement* queue = gst_element_factory_make("queue", nullptr);
        GstElement* decodebin = gst_element_factory_make("decodebin", nullptr);
        // Done while decodebin is still empty, since it adds its decoder only once the stream's
        // type is known.
        if (key_frames) gui::gst::wait_for_key_frames(decodebin);
        sink_ = gst_element_factory_make("appsink", nullptr);
        // Without sync the pictures are not held back to the clock, and a max-buffers of 0 means
        // no limit, so the sink does not stall the decoder while a test is still sending frames.
        g_object_set(sink_, "sync", FALSE, "max-buffers", 0, nullptr);
        if (sink_caps != nullptr) {
            GstCaps* caps = gst_caps_from_string(sink_caps);
            g_object_set(sink_, "caps", caps, nullptr);
            gst_caps_unref(caps);
        }
        gst_bin_add_many(GST_BIN(pipeline_), source, queue, decodebin, sink_, nullptr);
        // This is the element decodebin will be linked to: the sink itself, or the converter
        // placed in front of it.
        after_ = sink_;
        if (after_decode != nullptr) {
            after_ = gst_element_factory_make(after_decode, nullptr);
            gst_bin_add(GST_BIN(pipeline_), after_);
            gst_element_link(after_, sink_);
        }
        gst_element_link_many(source, queue, decodebin, nullptr);
        // decodebin has no source pad until it has seen data, so the last link is made in this
        // callback. It gets the value after_ has now, which is why the converter is chosen
        // earlier.
        g_signal_connect(decodebin, "pad-added", G_CALLBACK(+[](GstElement*, GstPad* pad, gpointer next) {
                             GstPad* sink = gst_element_get_static_pad(static_cast<GstElement*>(next), "sink");
                             gst_pad_link(pad, sink);
                             gst_object_unref(sink);
                         }),
                         after_);
        gst_element_set_state(pipeline_, GST_STATE_PLAYING);
    }
    ~Decode_pipeline() {
        // An element must be in the NULL state before its last reference goes; the change also
        // stops the streaming threads.
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        gst_object_unref(pipeline_);
    }
    // The next decoded sample; null at the end of the stream or after 10 s.
    GstSample* pull() { return gst_app_sink_try_pull_sample(GST_APP_SINK(sink_), 10 * GST_SECOND); }

private:
    GstElement* pipeline_;
    GstElement* sink_;
    GstElement* after_;
};

TEST(GstBaseTypeSource, DecodesEveryFrameOfAnH264Stream) {
    test::H264_frames encoder(1920, 1080, 12);
    const std::vector<std::string> frames = encoder.all();
    ASSERT_EQ(frames.size(), 12u);

    lyr::Resource_query query("?sink=video out");
    query.set_id("t_1");
    Gst_base_type_source source(query, {});
    EXPECT_EQ(source.get_configuration().get<int>("transport"), 0);
    // Construction alone makes no element, as the size and codec come with the first message.
    EXPECT_FALSE(source.element());
    std::atomic<int> ready{0};
    const auto connection = source.element_ready.connect([&](const gui::gst::Element_ptr&) { ++ready; });

    source.receive_data(video_message({{.buffer = frames[0], .width = 1920, .height = 1080}}));
    ASSERT_TRUE(source.element());
    // The element takes its name from the id of the query.
    EXPECT_STREQ(GST_ELEMENT_NAME(source.element().get()), "t_1");
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(source.size(), (std::pair{1920, 1080}));

    // Added before the pipeline runs, so that frame 0 is counted as the first buffer.
    Taken_counter taken(source.element().get());
    Decode_pipeline decode(source.element().get());
    GstPad* pad = gst_element_get_static_pad(source.element().get(), "src");
    // Caps travel ahead of the first buffer, so once one buffer has been seen the pad has its
    // current caps.
    ASSERT_TRUE(taken.wait_for(1));
    GstCaps* caps = gst_pad_get_current_caps(pad);
    gst_object_unref(pad);
    ASSERT_NE(caps, nullptr);
    GstCaps* expected = gst_caps_from_string(
        "video/x-h264, width=(int)1920, height=(int)1080, framerate=(fraction)25/1, alignment=(string)au, "
        "stream-format=(string)byte-stream");
    // Equality is strict here: a missing field, an extra one or another type fails the test.
    EXPECT_TRUE(gst_caps_is_equal(caps, expected)) << caps_text(caps);
    gst_caps_unref(expected);
    gst_caps_unref(caps);

    for (std::size_t i = 1; i < frames.size(); ++i) {
        source.receive_data(video_message({{.buffer = frames[i], .width = 1920, .height = 1080}}));
        // Frame i is buffer number i + 1, as frame 0 went out before the loop: after sending frame
        // 1 the count must reach 2.
        ASSERT_TRUE(taken.wait_for(static_cast<int>(i) + 1)) << "frame " << i;
    }
    EXPECT_EQ(ready, 1) << "announced once";
    // The end of the stream makes the decoder give out the pictures it still holds, and it ends
    // the pull loop below without the ten-second wait.
    gst_element_send_event(source.element().get(), gst_event_new_eos());

    std::size_t decoded = 0;
    while (GstSample* sample = decode.pull()) {
        const GstStructure* s = gst_caps_get_structure(gst_sample_get_caps(sample), 0);
        int width = 0, height = 0;
        gst_structure_get_int(s, "width", &width);
        gst_structure_get_int(s, "height", &height);
        EXPECT_EQ(width, 1920);
        EXPECT_EQ(height, 1080);
        gst_sample_unref(sample);
        ++decoded;
    }
    EXPECT_EQ(decoded, frames.size());
}

// A frame replaced before the streaming thread took it is lost, and the
// frames after it refer to a picture the decoder never got. The element
// says data went missing, and the decoder then skips up to the next key
// frame: every picture that comes out is one of the whole stream's.
TEST(GstBaseTypeSource, FramesAfterALostOneWaitForTheNextKeyFrame) {
    test::H264_frames encoder(320, 240, 20, "ball");  // key frames 0 and 10
    const std::vector<std::string> frames = encoder.all();
    ASSERT_EQ(frames.size(), 20u);
    // Frames are named by index, so the numbers in the expected list further down are positions in
    // the encoded stream.
    const auto message = [&](std::size_t i) { return video_message({{.buffer = frames[i], .width = 320, .height = 240}}); };

    // The whole stream's pictures, one frame at a time.
    std::vector<std::string> whole;
    {
        Gst_base_type_source source(lyr::Resource_query("?sink=video"), {});
        source.receive_data(message(0));
        Taken_counter taken(source.element().get());
        // Plain video/x-raw caps ask for pictures in system memory, where their bytes can be read
        // and compared.
        Decode_pipeline decode(source.element().get(), nullptr, "video/x-raw", true);
        for (std::size_t i = 1; i < frames.size(); ++i) {
            // Frames 0 to i - 1 must have left before frame i is offered, so nothing is replaced
            // in this reference run.
            ASSERT_TRUE(taken.wait_for(int(i)));
            source.receive_data(message(i));
        }
        for (std::size_t i = 0; i < frames.size(); ++i) {
            GstSample* sample = decode.pull();
            ASSERT_NE(sample, nullptr) << "picture " << i;
            // The position in this list serves as the picture's number when the second run looks
            // its pictures up.
            whole.push_back(test::take_bytes(sample));
        }
    }

    Gst_base_type_source source(lyr::Resource_query("?sink=video"), {});
    source.receive_data(message(0));
    Taken_counter taken(source.element().get());
    Decode_pipeline decode(source.element().get(), nullptr, "video/x-raw", true);
    for (std::size_t i = 1; i < 4; ++i) {
        ASSERT_TRUE(taken.wait_for(int(i)));
        source.receive_data(message(i));
    }
    // Frames 0 to 3 are gone, so the next buffer the holding probe sees is frame 4.
    ASSERT_TRUE(taken.wait_for(4));
    {
        // Frame 4 taken and held at the pad; 5 waits and 6 replaces it.
        Taken_counter hold(source.element().get(), Taken_counter::Mode::hold);
        source.receive_data(message(4));
        // Without this wait frame 4 might still be waiting when 5 arrives, and it would be
        // replaced as well. Once it is held at the pad, 5 and 6 compete for the one waiting place.
        // The end of the block removes the probe and lets 4, then 6, go through.
        ASSERT_TRUE(hold.wait_for(1));
        source.receive_data(message(5));
        source.receive_data(message(6));
    }
    for (std::size_t i = 7; i < frames.size(); ++i) {
        // The count runs one behind because frame 5 never left: before frame 7 is sent, the six
        // buffers 0 to 4 and 6 must have passed, and 7 - 1 is 6.
        ASSERT_TRUE(taken.wait_for(int(i) - 1));
        source.receive_data(message(i));
    }
    std::vector<std::size_t> shown;
    // Stops at the picture of the last frame, 19, instead of counting, because skipped frames give
    // no picture.
    while (shown.empty() || shown.back() != frames.size() - 1) {
        GstSample* sample = decode.pull();
        ASSERT_NE(sample, nullptr) << "pictures so far: " << testing::PrintToString(shown);
        const std::string picture = test::take_bytes(sample);
        // Pictures are matched byte for byte with the reference run. One decoded from a wrong
        // reference picture would differ from all of those and end the test here.
        const auto found = std::find(whole.begin(), whole.end(), picture);
        ASSERT_NE(found, whole.end()) << "a broken picture after " << testing::PrintToString(shown);
        shown.push_back(std::size_t(found - whole.begin()));
    }
    // Frame 5 was never delivered. Frames 6 to 9 were, but they depend on it and are skipped, so
    // the pictures resume at key frame 10.
    EXPECT_EQ(shown, (std::vector<std::size_t>{0, 1, 2, 3, 4, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
}

// With streams=1 an item must list stream "1". Without that parameter an item with some other
// stream is taken too, but one with an empty list is refused in both cases.
TEST(GstBaseTypeSource, TakesTheFirstItemOfARequestedStream) {
    struct {
        const char* query;
        std::vector<std::string> streams;
        bool accepted;
    } cases[] = {
        {"?sink=video&streams=1", {"0", "1"}, true},
        {"?sink=video&streams=1", {"0"}, false},
        {"?sink=video&streams=1", {}, false},
        {"?sink=video", {"0"}, true},
        {"?sink=video", {"7", "8"}, true},
        {"?sink=video", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.query) + " with " + std::to_string(c.streams.size()) + " streams");
        Gst_base_type_source source(lyr::Resource_query(c.query), {});
        int ready = 0;
        const auto connection = source.element_ready.connect([&](const gui::gst::Element_ptr&) { ++ready; });
        // The buffer is no real video, which does not matter here: acceptance is judged from the
        // item's stream list and metadata, and nothing is decoded.
        source.receive_data(video_message({{.buffer = "x", .streams = c.streams, .width = 64, .height = 48}}));
        EXPECT_EQ(ready, c.accepted ? 1 : 0);
        EXPECT_EQ(source.size().has_value(), c.accepted);
    }
    // The first qualifying item decides, not a later one.
    Gst_base_type_source source(lyr::Resource_query("?sink=video&streams=1"), {});
    source.receive_data(video_message({{.buffer = "a", .streams = {"0"}, .width = 64, .height = 48},
                                       {.buffer = "b", .streams = {"1"}, .width = 320, .height = 240},
                                       {.buffer = "c", .streams = {"1"}, .width = 640, .height = 480}}));
    // The size shows which item was used: 64x48 would mean the stream filter was ignored, 640x480
    // that a later match replaced the first.
    EXPECT_EQ(source.size(), (std::pair{320, 240}));
}

TEST(GstBaseTypeSource, MetadataWithoutCapsIsRetriedWithTheNextMessage) {
    using Id = pb::container::v1::data::MediaCodecProperties;
    Gst_base_type_source source(lyr::Resource_query("?sink=video"), {});
    int ready = 0;
    const auto connection = source.element_ready.connect([&](const gui::gst::Element_ptr&) { ++ready; });
    source.receive_data(video_message({{.buffer = "x", .codec = Id::CODEC_ID_V210, .width = 64, .height = 48}}));
    // The element is announced although this codec gives it no caps; the missing size is the sign
    // that the metadata was not taken.
    EXPECT_EQ(ready, 1);
    EXPECT_FALSE(source.size());
    source.receive_data(video_message({{.buffer = "x", .width = 64, .height = 48}}));
    // The second message supplies usable metadata, so the element is announced again. Handlers of
    // element_ready must therefore cope with more than one call.
    EXPECT_EQ(ready, 2);
    EXPECT_EQ(source.size(), (std::pair{64, 48}));
}

// Raw YUV420P frames through the element and videoconvert show the colours
// FFmpeg shows for the same bytes.
TEST(GstBaseTypeSource, RawYuv420pMatchesFfmpeg) {
    test::Temp_dir dir;
    const std::string yuv = (dir.path() / "frame.yuv").string();
    const std::string rgb = (dir.path() / "frame.rgb").string();
    // The first command makes one raw frame, and the second converts that same file to RGB. Both
    // sides of the comparison thus start from identical bytes, and && keeps a failed first step
    // from going unnoticed.
    const std::string make = "ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=25 -frames:v 1 -pix_fmt yuv420p -f rawvideo " + yuv +
                             " && ffmpeg -v error -y -f rawvideo -pix_fmt yuv420p -s 64x48 -i " + yuv +
                             " -pix_fmt rgb24 -f rawvideo " + rgb;
    ASSERT_EQ(std::system(make.c_str()), 0);
    const auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string frame = read(yuv);
    const std::string expected = read(rgb);
    // YUV420P has a full brightness plane and two colour planes of a quarter size each, so 64 * 48
    // * 3 / 2 is 4608 bytes. RGB takes three bytes a pixel, 9216 in all.
    ASSERT_EQ(frame.size(), 64u * 48u * 3u / 2u);
    ASSERT_EQ(expected.size(), 64u * 48u * 3u);

    using Id = pb::container::v1::data::MediaCodecProperties;
    Gst_base_type_source source(lyr::Resource_query("?sink=video"), {});
    source.receive_data(video_message({{.buffer = frame, .codec = Id::CODEC_ID_RAWVIDEO, .width = 64, .height = 48}}));
    ASSERT_TRUE(source.element());
    // The caps on the sink make videoconvert produce RGB, in the same byte order as the rgb24
    // reference.
    Decode_pipeline decode(source.element().get(), "videoconvert", "video/x-raw,format=RGB");
    GstSample* sample = decode.pull();
    ASSERT_NE(sample, nullptr);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    gst_buffer_map(buffer, &map, GST_MAP_READ);
    ASSERT_GE(map.size, expected.size());
    double total = 0;
    int worst = 0;
    // Walks the bytes of each row, three to a pixel. The reference bytes are read as unsigned,
    // since a plain char may be signed and would turn 200 into -56.
    for (std::size_t y = 0; y < 48; ++y)
        for (std::size_t x = 0; x < 64 * 3; ++x) {
            // RGB rows are padded to four bytes: 64 * 3 already is.
            const int d = std::abs(int(map.data[y * 64 * 3 + x]) - int(static_cast<unsigned char>(expected[y * 64 * 3 + x])));
            total += d;
            worst = std::max(worst, d);
        }
    gst_buffer_unmap(buffer, &map);
    gst_sample_unref(sample);
    // Two converters may round and spread colour differently, so exact equality is not asked for.
    // The mean must stay below 4 over 9216 bytes, a total under 36864, and the limit on the worst
    // byte catches a small wrong area that the mean would hide.
    EXPECT_LT(total / expected.size(), 4.0);
    EXPECT_LT(worst, 40);
}

} // namespace
} // namespace tavin::gui::qml
