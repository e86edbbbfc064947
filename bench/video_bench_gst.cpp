// The GStreamer display path: H.264 access units of one 1080p stream fed
// as base-type messages through the program's source element, a queue,
// decodebin and glsinkbin with qmlglsink drawing into a QML item (the
// display decoder's branch), against the same units pushed through
// GStreamer's appsrc into the same chain, in the same run. Unpaced: the
// next frame is fed once the source took the last. Prints
//
//   video decode_display_gst 1080p <ours_fps> baseline <fps> ratio <ours/baseline>
//
// Frames per second count the frames that reach the qmlglsink. Each side
// runs three times, alternating, the best run counts. Needs a display
// (run under tools/with-display.sh).

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include "tavin/cmp/msg/base_type_message.h"
#include "tavin/gui/qml/decoder.h"
#include "tavin/gui/qml/gst_base_type_source.h"
#include "tavin/pb/container/v1/BaseType.pb.h"
#include "tavin/pb/container/v1/data/MediaCodecProperties.pb.h"
#include "tavin/pb/container/v1/data/VideoCodecProperties.pb.h"

namespace {

using namespace std::chrono_literals;
namespace data = tavin::pb::container::v1::data;

// Encodes a test clip once into memory, then times two GStreamer chains decoding those same units
// into one shared QML item. In each run a feeder thread pushes units while the calling thread
// processes Qt events until the feeder clears a flag, then joins it. Pad_counter links the two
// ends: its count at the source pad paces the feeding, its count at the sink pad decides when the
// clock stops. The item must exist and be shown before the first run, and runs never overlap.
constexpr int width = 1920;
constexpr int height = 1080;
constexpr int frame_count = 150;
// Used both as the encoder's output filter and as the appsrc caps. With alignment=au each buffer
// holds one whole access unit, so one sample is one frame and one message.
const char* const h264_caps =
    "video/x-h264,width=1920,height=1080,framerate=25/1,alignment=au,stream-format=byte-stream";

std::vector<std::string> encode() {
    // sync=false lets the appsink hand out samples as fast as they are encoded; by the clock, 150
    // frames at 25 fps would take 6 s.
    const std::string description = "videotestsrc pattern=ball num-buffers=" + std::to_string(frame_count) +
                                    " ! video/x-raw,format=I420,width=1920,height=1080,framerate=25/1 ! x264enc "
                                    "tune=zerolatency speed-preset=ultrafast key-int-max=50 ! " +
                                    h264_caps + " ! appsink name=out sync=false";
    GstElement* pipeline = gst_parse_launch(description.c_str(), nullptr);
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    std::vector<std::string> frames;
    // Null comes at end of stream or after 10 s without a sample, so a stalled pipeline ends the
    // loop with a short vector, which main rejects by its size.
    while (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 10 * GST_SECOND)) {
        GstMapInfo map;
        gst_buffer_map(gst_sample_get_buffer(sample), &map, GST_MAP_READ);
        // The bytes are copied because the mapping ends at the unmap below.
        frames.emplace_back(reinterpret_cast<const char*>(map.data), map.size);
        gst_buffer_unmap(gst_sample_get_buffer(sample), &map);
        gst_sample_unref(sample);
    }
    // An element must be back in the NULL state before its last reference goes.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    return frames;
}

// Wraps one access unit as a message with a single data item that describes its own format. It is
// called inside the timed loop, so building the message counts towards the measured time.
std::shared_ptr<const tavin::cmp::msg::Base_type_safe_message> message_of(const std::string& frame) {
    auto message = std::make_shared<tavin::pb::container::v1::BaseType>();
    message->set_sourceid("camera");
    data::Data* item = message->add_data();
    item->set_buffer(frame);
    item->add_streamindices("0");
    data::Metadata* metadata = item->mutable_metadata();
    metadata->set_framerate(25);
    data::Codec* codec = metadata->mutable_codec();
    codec->set_majortype(data::Codec::MEDIA);
    codec->set_mediacodec(data::Codec::VIDEO);
    // The properties nest: the video extension sits on the media extension, which sits on the
    // codec's properties. MutableExtension creates each level when it is absent.
    auto* media = codec->mutable_properties()->MutableExtension(data::MediaCodecProperties::MediaProperties);
    media->set_codecid(data::MediaCodecProperties::CODEC_ID_H264);
    auto* video = media->MutableExtension(data::VideoCodecProperties::VideoProperties);
    video->set_width(width);
    video->set_height(height);
    video->set_pixelformat(data::VideoCodecProperties::PIX_FMT_YUV420P);
    return std::make_shared<const tavin::cmp::msg::Base_type_safe_message>(
        std::make_shared<tavin::cmp::msg::Base_type_safe>(std::move(message)));
}

// Counts buffers passing a pad.
class Pad_counter {
public:
    // Counts only from this call on; buffers that passed earlier are missed. The pad reference is
    // kept for the destructor, so attach once per object.
    void attach(GstElement* element, const char* pad_name) {
        pad_ = gst_element_get_static_pad(element, pad_name);
        probe_ = gst_pad_add_probe(pad_, GST_PAD_PROBE_TYPE_BUFFER, &Pad_counter::on_buffer, this, nullptr);
    }
    ~Pad_counter() {
        // The probe holds a bare pointer to this object, so it has to go first. A counter that was
        // never attached has nothing to release.
        if (pad_ != nullptr) {
            gst_pad_remove_probe(pad_, probe_);
            gst_object_unref(pad_);
        }
    }
    // The count is a running total since attach, not a number of further buffers. Returns false
    // when the time runs out; the callers here go on either way.
    bool wait_for(int n, std::chrono::seconds within = 20s) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, within, [&] { return count_ >= n; });
    }
    int count() {
        std::lock_guard lock(mutex_);
        return count_;
    }

private:
    // Runs on the thread that pushes the buffer, hence the mutex. Returning OK lets the buffer
    // travel on unchanged.
    static GstPadProbeReturn on_buffer(GstPad*, GstPadProbeInfo*, gpointer data) {
        auto* self = static_cast<Pad_counter*>(data);
        {
            std::lock_guard lock(self->mutex_);
            ++self->count_;
        }
        self->changed_.notify_all();
        return GST_PAD_PROBE_OK;
    }
    GstPad* pad_ = nullptr;
    gulong probe_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

// Spins the event loop until done (the scene graph renders there).
void spin_while(const std::atomic<bool>& running) {
    while (running) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Feeds every frame once the source took the last; fps at the sink.
double ours(const std::vector<std::string>& frames, QQuickItem* item) {
    tavin::gui::qml::Decoder decoder;
    tavin::lyr::Resource_query query("?sink=video");
    query.set_id("bench_1");
    tavin::gui::qml::Gst_base_type_source source(query, {});
    // Connected before the feeder starts, since this handler is what joins the source's element to
    // the decoder and gives it the item to draw into.
    const auto connection = source.element_ready.connect(
        [&](const tavin::ext::gst::Element_ptr& element) { decoder.add_branch(element, item); });
    std::atomic<bool> running{true};
    double fps = 0;
    std::thread feeder([&] {
        Pad_counter taken;
        Pad_counter shown;
        // The clock starts before the first message, so building the branch is part of the time,
        // as pipeline start-up is in baseline().
        const auto start = std::chrono::steady_clock::now();
        source.receive_data(message_of(frames[0]));
        taken.attach(source.element().get(), "src");
        // The branch is built on the decoder's thread.
        GstElement* glsinkbin = nullptr;
        // Polls for at most 2000 × 5 ms, about 10 s. If the bin never appears, feeding is skipped
        // and fps stays 0.
        for (int i = 0; i < 2000 && glsinkbin == nullptr; ++i) {
            glsinkbin = gst_bin_get_by_name(GST_BIN(decoder.pipeline()), "glsinkbin_1");
            if (glsinkbin == nullptr) std::this_thread::sleep_for(5ms);
        }
        // glsinkbin renames the sink it holds.
        GstElement* sink = nullptr;
        if (glsinkbin != nullptr) {
            // g_object_get returns a new reference, released below once the counter holds its own
            // reference to the pad.
            g_object_get(glsinkbin, "sink", &sink, nullptr);
            gst_object_unref(glsinkbin);
        }
        if (sink != nullptr) {
            shown.attach(sink, "sink");
            gst_object_unref(sink);
            for (std::size_t i = 1; i < frames.size(); ++i) {
                taken.wait_for(static_cast<int>(i));
                source.receive_data(message_of(frames[i]));
            }
            // Waits for 149 of the 150 frames, so a single frame that passed before the probe was
            // attached does not cost the full timeout.
            shown.wait_for(static_cast<int>(frames.size()) - 1);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // The count is read again because it may have moved past 149, or stayed below it after
            // a timeout. 150 frames in 0.5 s give 300 fps.
            fps = shown.count() / seconds;
        }
        // Reached whether or not a sink was found; otherwise the event loop would spin forever.
        running = false;
    });
    spin_while(running);
    feeder.join();
    return fps;
}

// The same chain with appsrc in place of our element.
double baseline(const std::vector<std::string>& frames, QQuickItem* item) {
    GstElement* pipeline = gst_pipeline_new("baseline");
    GstElement* appsrc = gst_element_factory_make("appsrc", nullptr);
    GstElement* queue = gst_element_factory_make("queue", nullptr);
    GstElement* decodebin = gst_element_factory_make("decodebin", nullptr);
    GstElement* glsinkbin = gst_element_factory_make("glsinkbin", nullptr);
    GstElement* sink = gst_element_factory_make("qmlglsink", nullptr);
    GstCaps* caps = gst_caps_from_string(h264_caps);
    // The pushed buffers carry no timestamps, so appsrc stamps them with the running time as they
    // arrive.
    g_object_set(appsrc, "caps", caps, "is-live", TRUE, "format", GST_FORMAT_TIME, "do-timestamp", TRUE, nullptr);
    gst_caps_unref(caps);
    g_object_set(glsinkbin, "sink", sink, nullptr);
    // qmlglsink needs its item before it leaves the NULL state.
    g_object_set(sink, "widget", static_cast<gpointer>(item), nullptr);
    // The bin takes over the floating references, so releasing the pipeline releases these
    // elements. The sink is left out because glsinkbin holds it.
    gst_bin_add_many(GST_BIN(pipeline), appsrc, queue, decodebin, glsinkbin, nullptr);
    // The link stops at decodebin, which has no source pad until it has recognised the stream; the
    // callback below makes the last link.
    gst_element_link_many(appsrc, queue, decodebin, nullptr);
    // The unary plus turns the captureless lambda into a plain function pointer, which G_CALLBACK
    // can cast. glsinkbin arrives as the user data.
    g_signal_connect(decodebin, "pad-added", G_CALLBACK(+[](GstElement*, GstPad* pad, gpointer next) {
                         GstPad* sink_pad = gst_element_get_static_pad(static_cast<GstElement*>(next), "sink");
                         gst_pad_link(pad, sink_pad);
                         gst_object_unref(sink_pad);
                     }),
                     glsinkbin);
    Pad_counter taken;
    Pad_counter shown;
    // Both probes are in place before the pipeline plays, so the first buffer is counted too.
    taken.attach(appsrc, "src");
    shown.attach(sink, "sink");
    std::atomic<bool> running{true};
    double fps = 0;
    std::thread feeder([&] {
        const auto start = std::chrono::steady_clock::now();
        gst_element_set_state(pipeline, GST_STATE_PLAYING);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            // Unit 1 waits until one buffer has left appsrc, unit 2 until two have, which keeps
            // the queue inside appsrc from filling up.
            if (i > 0) taken.wait_for(static_cast<int>(i));
            // Copies the unit, as message_of() does on the other side. The push takes ownership of
            // the buffer, so it is not released here.
            GstBuffer* buffer = gst_buffer_new_memdup(frames[i].data(), frames[i].size());
            gst_app_src_push_buffer(GST_APP_SRC(appsrc), buffer);
        }
        shown.wait_for(static_cast<int>(frames.size()) - 1);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        fps = shown.count() / seconds;
        running = false;
    });
    spin_while(running);
    feeder.join();
    // Stops the streaming threads while the counters their probes point to still exist.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return fps;
}

} // namespace

int main(int argc, char** argv) {
    gst_init(&argc, &argv);
    // Loading the plugin registers the GLVideoItem QML type; without it the import below fails and
    // no item is created.
    if (GstPlugin* plugin = gst_plugin_load_by_name("qmlgl")) gst_object_unref(plugin);
    // Qt reads this attribute when the application object is constructed, so it must be set
    // before.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication application(argc, argv);

    QQuickView view;
    view.setColor(Qt::black);
    QQmlComponent component(view.engine());
    component.setData(R"(
        import QtQuick 2.12
        import org.freedesktop.gstreamer.GLVideoItem 1.0
        GstGLVideoItem { width: 960; height: 540 }
    )",
                      QUrl());
    auto* item = qobject_cast<QQuickItem*>(component.create());
    if (item == nullptr) {
        std::fprintf(stderr, "video_bench_gst: no GstGLVideoItem: %s\n", component.errorString().toUtf8().constData());
        return 1;
    }
    // Sets only the visual parent; ownership stays here, hence the delete at the end.
    item->setParentItem(view.contentItem());
    view.resize(960, 540);
    view.show();
    QElapsedTimer timer;
    timer.start();
    // Events must run for the scene graph to start and the item to become ready. After 10 s the
    // program goes on regardless.
    while (!item->property("itemInitialized").toBool() && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    const std::vector<std::string> frames = encode();
    // Also guarantees that frames[0] exists for ours().
    if (frames.size() != frame_count) {
        std::fprintf(stderr, "video_bench_gst: encoded %zu frames\n", frames.size());
        return 1;
    }
    double best_ours = 0;
    double best_baseline = 0;
    for (int round = 0; round < 3; ++round) {
        // Starting from 0, a failed run that returns 0 never displaces a good one: 290, 0 and 310
        // give 310.
        best_ours = std::max(best_ours, ours(frames, item));
        best_baseline = std::max(best_baseline, baseline(frames, item));
    }
    // The ratio prints as 0.00 when no baseline run produced a rate, which avoids dividing by
    // zero.
    std::printf("video decode_display_gst 1080p %.1f baseline %.1f ratio %.2f\n", best_ours, best_baseline,
                best_baseline > 0 ? best_ours / best_baseline : 0.0);
    delete item;
    return 0;
}
