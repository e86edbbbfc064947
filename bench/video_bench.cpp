// Video display throughput, as one timed program (each figure is one
// measured run against its baseline in the same run). Runs under an X
// server with OpenGL (tools/with-display.sh video_bench).
//
//   video decode_display 1080p <ours_fps> baseline <fps> ratio <r> drawn <n>
//     a 1080p H.264 stream made by GStreamer (videotestsrc ball, x264enc),
//     its access units pushed as base-type messages through the player
//     set-up into a renderer item in a window, unpaced and without loss
//     (the producer waits while the input is full), against
//     `gst-launch-1.0 filesrc ! decodebin ! fakesink` of the same bytes;
//     drawn counts the frames the window drew.
//
//   video decode_display_gst 1080p <ours_fps> baseline <fps> ratio <r>
//     the same access units through the program's source element into a
//     branch of the display decoder (queue, decodebin, glsinkbin with
//     qmlglsink drawing into a GstGLVideoItem), unpaced: the next unit is
//     fed once the element took the last; frames counted at the sink, whose
//     clock sync is off as fakesink's is (the element stamps frames with
//     the time they come, so a synchronised sink would drop every frame
//     decoded late); against the same baseline, measured again.
//
//   video latency 1080p30 p50 <ms> p99 <ms> baseline p50 <ms> p99 <ms> path <p> frames <n>
//     from an access unit's send into the input "video in" of a real local
//     system (a server running a pipeline to the output "video out", the
//     application connected as a client, the test extension's pass-through
//     transformer) to the render of that frame in a video item, read in
//     the window's afterRendering from a frame number drawn into the
//     picture; 30 s of a 1080p30 x264 zerolatency stream sent at its rate;
//     path "player" (VideoItem from the video controller) and "gst" (the
//     qt sink's item through the GStreamer item registry). Baseline: the
//     same units, at the same moments, through `appsrc ! h264parse !
//     avdec_h264 ! fakesink sync=false`, timed at the sink. frames counts
//     the frames rendered (and measured).
//
// With --steps the latency case also prints, per path, where the time
// goes: for each step of a frame's way (latency_steps.h) the median and
// p99 from the step before and from the send, and the frames not shown by
// the last step they reached.
//
// Usage: video_bench [case ...] [--frames N] [--seconds S] [--steps]; cases run in
// the order of the table below (all when none is named).

// The SDK has members named "slots".
#define QT_NO_KEYWORDS

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <boost/program_options/parsers.hpp>
#include <boost/program_options/variables_map.hpp>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include "latency_steps.h"
#include "support/local_system.h"
#include "tavin/cmp/msg/base_type_message.h"
#include "tavin/gui/media/base_type_player.h"
#include "tavin/gui/qml/app_context.h"
#include "tavin/gui/qml/video_controller.h"
#include "tavin/lyr/prs/transducer.h"
#include "tavin/lyr/sink.h"
#include "tavin/gui/media/media_player.h"
#include "tavin/gui/media/video_renderer_item.h"
#include "tavin/gui/qml/decoder.h"
#include "tavin/gui/qml/gst_base_type_source.h"
#include "tavin/log/logger.h"
#include "tavin/po/options.h"
#include "tavin/pb/container/v1/data/Codec.pb.h"
#include "tavin/pb/container/v1/data/MediaCodecProperties.pb.h"
#include "tavin/pb/container/v1/data/VideoCodecProperties.pb.h"

namespace {

namespace fs = std::filesystem;
namespace data = tavin::pb::container::v1::data;
using namespace tavin::gui::media;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Settings {
    int frames = 600;
    int seconds = 30;
    bool steps = false;  // the latency case also prints where the time goes
    fs::path directory;
};

int run(const std::string& command) { return std::system(command.c_str()); }

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// One access unit per file, and all of them joined in `stream`.
std::vector<std::string> make_h264(const Settings& settings, int width, int height, const fs::path& stream) {
    const fs::path units = settings.directory / "units";
    fs::create_directories(units);
    const std::string command =
        "gst-launch-1.0 -q videotestsrc pattern=ball num-buffers=" + std::to_string(settings.frames) +
        " ! video/x-raw,format=I420,width=" + std::to_string(width) + ",height=" + std::to_string(height) +
        ",framerate=25/1 ! x264enc speed-preset=veryfast ! video/x-h264,stream-format=byte-stream,alignment=au"
        " ! multifilesink location='" + (units / "unit_%05d").string() + "'";
    if (run(command) != 0) throw std::runtime_error("GStreamer could not make the stream");
    std::vector<fs::path> files(fs::directory_iterator(units), fs::directory_iterator{});
    std::sort(files.begin(), files.end());
    std::vector<std::string> result;
    std::ofstream joined(stream, std::ios::binary);
    for (const auto& file : files) {
        result.push_back(read_file(file));
        joined << result.back();
    }
    return result;
}

std::shared_ptr<Base_type_message> h264_message(std::string unit, int width, int height) {
    auto message = std::make_shared<tavin::pb::container::v1::BaseType>();
    message->set_sourceid("bench");
    auto& item = *message->add_data();
    item.set_buffer(std::move(unit));
    item.add_streamindices("0");
    auto& codec = *item.mutable_metadata()->mutable_codec();
    codec.set_majortype(data::Codec::MEDIA);
    codec.set_mediacodec(data::Codec::VIDEO);
    auto& media = *codec.mutable_properties()->MutableExtension(data::MediaCodecProperties::MediaProperties);
    media.set_codecid(data::MediaCodecProperties::CODEC_ID_H264);
    auto& video = *media.MutableExtension(data::VideoCodecProperties::VideoProperties);
    video.set_width(width);
    video.set_height(height);
    return std::make_shared<Base_type_message>(std::move(message));
}

// One 1080p stream for every case: its file and its access units as
// messages.
struct Stream {
    fs::path file;
    std::vector<std::string> units;
    std::vector<std::shared_ptr<Base_type_message>> messages;
};

const Stream& stream_1080p(const Settings& settings) {
    static const Stream stream = [&] {
        Stream made{settings.directory / "ball_1080p.h264", {}, {}};
        made.units = make_h264(settings, 1920, 1080, made.file);
        for (const auto& unit : made.units) made.messages.push_back(h264_message(unit, 1920, 1080));
        return made;
    }();
    return stream;
}

// Frames per second of the player set-up into a renderer item, and the
// frames the window drew.
std::pair<double, std::uint64_t> ours(const std::vector<std::shared_ptr<Base_type_message>>& messages) {
    QQuickView view;
    view.resize(1280, 720);
    auto* item = new Video_renderer_item(view.contentItem());
    item->setSize(QSizeF(1280, 720));
    view.show();
    const auto set_up = Base_type_player::make(*item);
    set_up->set_frame_rate(1e9);  // unpaced
    const auto start = Clock::now();
    // Messages come from a thread of their own, as from the presentation
    // layer; the GUI thread only runs the window.
    std::thread producer([&] {
        bool playing = false;
        for (const auto& message : messages) {
            while (!set_up->input().wait_for_queued_at_most(Base_type_safe_idx_media_io::capacity - 1, 1s)) {}
            set_up->push(message, 0);
            if (!playing) set_up->play();
            playing = true;
        }
        while (!set_up->input().wait_for_queued_at_most(0, 1s)) {}
        set_up->input().close();
    });
    const auto deadline = Clock::now() + 300s;
    while (!set_up->player().is_finished() && Clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    producer.join();
    const double elapsed = seconds_since(start);
    const auto decoded = set_up->player().frames_decoded();
    set_up->stop();
    QCoreApplication::processEvents();
    return {static_cast<double>(decoded) / elapsed, item->framesDrawn()};
}

// Counts the buffers that pass a pad and notes the end of stream. Attached
// once, from any thread, before anything waits on it.
class Pad_counter {
public:
    Pad_counter() = default;
    Pad_counter(const Pad_counter&) = delete;
    Pad_counter& operator=(const Pad_counter&) = delete;
    ~Pad_counter() {
        if (pad_ == nullptr) return;
        gst_pad_remove_probe(pad_, probe_);
        gst_object_unref(pad_);
    }
    void attach(GstElement* element, const char* pad_name) {
        pad_ = gst_element_get_static_pad(element, pad_name);
        if (pad_ != nullptr)
            probe_ = gst_pad_add_probe(pad_,
                                       static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER |
                                                                    GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                                       &Pad_counter::on_data, this, nullptr);
    }
    // False when the time is up first.
    bool wait_for_buffers(std::uint64_t n, std::chrono::seconds within) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, within, [&] { return count_ >= n; });
    }
    bool wait_for_end(std::chrono::seconds within) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, within, [&] { return ended_; });
    }
    std::uint64_t count() {
        std::lock_guard lock(mutex_);
        return count_;
    }
    Clock::time_point last() {
        std::lock_guard lock(mutex_);
        return last_;
    }

private:
    static GstPadProbeReturn on_data(GstPad*, GstPadProbeInfo* info, gpointer data) {
        auto* self = static_cast<Pad_counter*>(data);
        const bool buffer = (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) != 0;
        const bool end = !buffer && GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_EOS;
        if (!buffer && !end) return GST_PAD_PROBE_OK;
        {
            std::lock_guard lock(self->mutex_);
            if (buffer) {
                ++self->count_;
                self->last_ = Clock::now();
            }
            self->ended_ = self->ended_ || end;
        }
        self->changed_.notify_all();
        return GST_PAD_PROBE_OK;
    }

    GstPad* pad_ = nullptr;
    gulong probe_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t count_ = 0;
    bool ended_ = false;
    Clock::time_point last_;
};

// A window showing one GstGLVideoItem, ready for a qmlglsink.
struct Gl_video_window {
    QQuickView view;
    std::unique_ptr<QQuickItem> item;

    Gl_video_window() {
        view.setColor(Qt::black);
        QQmlComponent component(view.engine());
        component.setData("import QtQuick 2.12\nimport org.freedesktop.gstreamer.GLVideoItem 1.0\n"
                          "GstGLVideoItem { width: 1280; height: 720 }",
                          QUrl());
        item.reset(qobject_cast<QQuickItem*>(component.create()));
        if (!item) throw std::runtime_error("no GstGLVideoItem: " + component.errorString().toStdString());
        item->setParentItem(view.contentItem());
        view.resize(1280, 720);
        view.show();
        // A sink whose item has no GL context yet fails, the pipeline
        // restarts, and the frame the source held is flushed away.
        const auto deadline = Clock::now() + 60s;
        while (!item->property("itemInitialized").toBool() && Clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!item->property("itemInitialized").toBool())
            throw std::runtime_error("the GstGLVideoItem got no GL context");
    }
};

// Feeds unit i by push(i) once the unit before was taken, then ends the
// stream and waits until the sink saw the end (the decoder hands out the
// frames it still holds); frames per second at the sink, first unit fed to
// last frame shown. The GUI thread runs the window meanwhile.
template <typename Push, typename End>
double feed_unpaced(std::size_t units, Push push, End end, Pad_counter& taken, Pad_counter& shown) {
    const auto start = Clock::now();
    std::atomic<bool> done{false};
    bool complete = false;
    std::thread producer([&] {
        std::uint64_t fed = 0;
        for (; fed < units; ++fed) {
            if (fed > 0 && !taken.wait_for_buffers(fed, 60s)) break;
            push(fed);
        }
        if (fed == units && taken.wait_for_buffers(fed, 60s)) {
            end();
            complete = shown.wait_for_end(60s);
        }
        done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    producer.join();
    if (!complete)
        throw std::runtime_error("the display chain did not show the whole stream: " + std::to_string(units) +
                                 " units, " + std::to_string(taken.count()) + " taken, " +
                                 std::to_string(shown.count()) + " shown");
    return static_cast<double>(shown.count()) / std::chrono::duration<double>(shown.last() - start).count();
}

// Through the source element and a display decoder's branch.
double ours_gst(const Stream& stream) {
    Gl_video_window window;
    // The counters outlive the decoder, whose threads call them.
    Pad_counter taken;
    Pad_counter shown;
    tavin::gui::qml::Decoder decoder;
    const auto on_added = +[](GstBin*, GstElement* element, gpointer data) {
        if (!g_str_equal(GST_ELEMENT_NAME(element), "glsinkbin_1")) return;
        GstElement* sink = nullptr;
        g_object_get(element, "sink", &sink, nullptr);
        if (sink == nullptr) return;
        g_object_set(sink, "sync", FALSE, nullptr);
        static_cast<Pad_counter*>(data)->attach(sink, "sink");
        gst_object_unref(sink);
    };
    g_signal_connect(decoder.pipeline(), "element-added", G_CALLBACK(on_added), &shown);
    tavin::lyr::Resource_query query("?sink=video");
    query.set_id("bench_1");
    tavin::gui::qml::Gst_base_type_source source(query, {});
    bool announced = false;  // the producer's thread only
    const auto connection = source.element_ready.connect([&](const tavin::gui::gst::Element_ptr& element) {
        if (announced) return;
        announced = true;
        taken.attach(element.get(), "src");
        decoder.add_branch(element, window.item.get());
    });
    return feed_unpaced(
        stream.messages.size(),
        [&](std::size_t i) {
            source.receive_data(std::make_shared<const tavin::cmp::msg::Base_type_safe_message>(stream.messages[i]));
        },
        [&] { gst_element_send_event(source.element().get(), gst_event_new_eos()); }, taken, shown);
}

// The same chain with GStreamer's appsrc in place of the source element:
// what the element itself costs.
double appsrc_gst(const Stream& stream) {
    using tavin::gui::gst::Element_ptr;
    Gl_video_window window;
    Pad_counter taken;
    Pad_counter shown;
    // Stopped before the counters and the window go.
    struct Stopped_pipeline {
        Element_ptr element;
        ~Stopped_pipeline() { gst_element_set_state(element.get(), GST_STATE_NULL); }
    } pipeline{Element_ptr(gst_parse_launch(
        "appsrc name=src is-live=true format=time do-timestamp=true "
        "caps=video/x-h264,stream-format=byte-stream,alignment=au,width=1920,height=1080,framerate=0/1 "
        "! queue ! decodebin ! glsinkbin name=show",
        nullptr))};
    const auto src = Element_ptr::adopt(gst_bin_get_by_name(GST_BIN(pipeline.element.get()), "src"));
    const auto show = Element_ptr::adopt(gst_bin_get_by_name(GST_BIN(pipeline.element.get()), "show"));
    const Element_ptr sink(gst_element_factory_make("qmlglsink", nullptr));
    g_object_set(sink.get(), "widget", static_cast<gpointer>(window.item.get()), "sync", FALSE, nullptr);
    g_object_set(show.get(), "sink", sink.get(), nullptr);
    taken.attach(src.get(), "src");
    shown.attach(sink.get(), "sink");
    gst_element_set_state(pipeline.element.get(), GST_STATE_PLAYING);
    return feed_unpaced(
        stream.units.size(),
        [&](std::size_t i) {
            const std::string& unit = stream.units[i];
            gst_app_src_push_buffer(GST_APP_SRC(src.get()), gst_buffer_new_memdup(unit.data(), unit.size()));
        },
        [&] { gst_app_src_end_of_stream(GST_APP_SRC(src.get())); }, taken, shown);
}

double baseline(const fs::path& stream, std::size_t frames) {
    const auto start = Clock::now();
    if (run("gst-launch-1.0 -q filesrc location='" + stream.string() + "' ! decodebin ! fakesink") != 0)
        throw std::runtime_error("GStreamer could not decode the stream");
    return static_cast<double>(frames) / seconds_since(start);
}

void decode_display_1080p(const Settings& settings) {
    const Stream& stream = stream_1080p(settings);
    const auto [fps, drawn] = ours(stream.messages);
    const double gst = baseline(stream.file, stream.messages.size());
    std::printf("video decode_display 1080p %.1f baseline %.1f ratio %.3f drawn %llu\n", fps, gst, fps / gst,
                static_cast<unsigned long long>(drawn));
    std::fflush(stdout);
}

// ---- latency -------------------------------------------------------------

constexpr int latency_width = 1920;
constexpr int latency_height = 1080;
constexpr int latency_rate = 30;
// The frame number (from 1), 16 bits as white or black blocks of
// 120 x 120 across the top of the picture, most significant first.
constexpr int code_bits = 16;
constexpr int code_block = latency_width / code_bits;

// Access units of `count` 1080p frames, each carrying its number, made by
// x264enc tuned for zero latency.
std::vector<std::string> make_numbered_h264(int count) {
    GError* failure = nullptr;
    GstElement* pipeline = gst_parse_launch(
        "appsrc name=in format=time caps=video/x-raw,format=I420,width=1920,height=1080,framerate=30/1 ! "
        "x264enc tune=zerolatency speed-preset=ultrafast key-int-max=30 ! "
        "video/x-h264,stream-format=byte-stream,alignment=au,profile=constrained-baseline ! "
        "appsink name=out sync=false",
        &failure);
    if (failure != nullptr) {
        const std::string text = failure->message;
        g_error_free(failure);
        throw std::runtime_error("GStreamer cannot make the encoder: " + text);
    }
    GstElement* in = gst_bin_get_by_name(GST_BIN(pipeline), "in");
    GstElement* out = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    std::vector<std::string> units;
    std::thread feeder([&] {
        const std::size_t luma = static_cast<std::size_t>(latency_width) * latency_height;
        for (int n = 1; n <= count; ++n) {
            GstBuffer* buffer = gst_buffer_new_allocate(nullptr, luma * 3 / 2, nullptr);
            GstMapInfo map;
            gst_buffer_map(buffer, &map, GST_MAP_WRITE);
            std::memset(map.data, 16, luma);
            std::memset(map.data + luma, 128, luma / 2);
            for (int bit = 0; bit < code_bits; ++bit) {
                if (((n >> (code_bits - 1 - bit)) & 1) == 0) continue;
                for (int y = 0; y < code_block; ++y)
                    std::memset(map.data + static_cast<std::size_t>(y) * latency_width + bit * code_block, 235,
                                code_block);
            }
            gst_buffer_unmap(buffer, &map);
            GST_BUFFER_PTS(buffer) = gst_util_uint64_scale(n - 1, GST_SECOND, latency_rate);
            GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(1, GST_SECOND, latency_rate);
            gst_app_src_push_buffer(GST_APP_SRC(in), buffer);
        }
        gst_app_src_end_of_stream(GST_APP_SRC(in));
    });
    while (GstSample* sample = gst_app_sink_pull_sample(GST_APP_SINK(out))) {
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        GstMapInfo map;
        gst_buffer_map(buffer, &map, GST_MAP_READ);
        units.emplace_back(reinterpret_cast<const char*>(map.data), map.size);
        gst_buffer_unmap(buffer, &map);
        gst_sample_unref(sample);
    }
    feeder.join();
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(in);
    gst_object_unref(out);
    gst_object_unref(pipeline);
    if (units.size() != static_cast<std::size_t>(count)) throw std::runtime_error("x264enc lost frames");
    return units;
}

std::shared_ptr<tavin::Base_type_holder> numbered_message(const std::string& unit) {
    auto message = h264_message(unit, latency_width, latency_height);
    message->write()->mutable_data(0)->mutable_metadata()->set_framerate(latency_rate);
    return message;
}

// The local system running "video in" -> "video out", the application
// connected as a client, with a sink into "video in".
class Local_system {
public:
    Local_system() {
        if (!system_.ready()) throw std::runtime_error("no output catalogue from the local system");
        sink_ = system_.transducer()->create_sink("video in");
        if (!sink_) throw std::runtime_error("no sink into \"video in\"");
    }
    ~Local_system() { sink_.reset(); }

    const std::shared_ptr<tavin::lyr::prs::Transducer>& transducer() const noexcept { return system_.transducer(); }
    tavin::lyr::Sink& sink() { return *sink_; }

private:
    // The player's options are the program's defaults here.
    tavin::test::Local_system system_{{{"video in", "video out"}}, "guid-bench"};
    std::shared_ptr<tavin::lyr::Sink> sink_;
};

// appsrc ! h264parse ! avdec_h264 ! fakesink sync=false: when each unit
// leaves the decoder (units come out in order, one frame each).
class Baseline_decoder {
public:
    Baseline_decoder() {
        GError* failure = nullptr;
        pipeline_ = gst_parse_launch(
            "appsrc name=in is-live=true format=time "
            "caps=video/x-h264,stream-format=byte-stream,alignment=au ! h264parse ! avdec_h264 ! "
            "fakesink name=out sync=false signal-handoffs=true",
            &failure);
        if (failure != nullptr) {
            const std::string text = failure->message;
            g_error_free(failure);
            throw std::runtime_error("GStreamer cannot make the baseline: " + text);
        }
        in_ = gst_bin_get_by_name(GST_BIN(pipeline_), "in");
        GstElement* out = gst_bin_get_by_name(GST_BIN(pipeline_), "out");
        g_signal_connect(out, "handoff", G_CALLBACK(+[](GstElement*, GstBuffer*, GstPad*, gpointer self) {
                             auto* me = static_cast<Baseline_decoder*>(self);
                             std::lock_guard lock(me->mutex_);
                             me->decoded_.push_back(Clock::now());
                         }),
                         this);
        gst_object_unref(out);
        gst_element_set_state(pipeline_, GST_STATE_PLAYING);
    }
    ~Baseline_decoder() {
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        gst_object_unref(in_);
        gst_object_unref(pipeline_);
    }
    void push(const std::string& unit, int index) {
        GstBuffer* buffer = gst_buffer_new_memdup(unit.data(), unit.size());
        GST_BUFFER_PTS(buffer) = gst_util_uint64_scale(index, GST_SECOND, latency_rate);
        gst_app_src_push_buffer(GST_APP_SRC(in_), buffer);
    }
    std::vector<Clock::time_point> decoded() {
        std::lock_guard lock(mutex_);
        return decoded_;
    }

private:
    GstElement* pipeline_ = nullptr;
    GstElement* in_ = nullptr;
    std::mutex mutex_;
    std::vector<Clock::time_point> decoded_;
};

// Reads the frame number off the top of the window after each render.
class Render_watch {
public:
    explicit Render_watch(QQuickWindow& window, std::size_t frames) : rendered_(frames + 2) {
        // The render pass's start, for the step times (render thread).
        pass_connections_[0] = QObject::connect(
            &window, &QQuickWindow::beforeSynchronizing, &window, [this] { pass_sync_ = Clock::now(); },
            Qt::DirectConnection);
        pass_connections_[1] = QObject::connect(
            &window, &QQuickWindow::beforeRendering, &window, [this] { pass_render_ = Clock::now(); },
            Qt::DirectConnection);
        connection_ = QObject::connect(
            &window, &QQuickWindow::afterRendering, &window,
            [this, &window] {
                const int width = window.width() * window.devicePixelRatio();
                const int height = window.height() * window.devicePixelRatio();
                const double scale = static_cast<double>(width) / latency_width;
                std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 4);
                auto* gl = QOpenGLContext::currentContext()->functions();
                // GL rows count from the bottom; the code's middle row.
                gl->glReadPixels(0, height - 1 - static_cast<int>(code_block * scale / 2), width, 1, GL_RGBA,
                                 GL_UNSIGNED_BYTE, row.data());
                int number = 0;
                for (int bit = 0; bit < code_bits; ++bit) {
                    const int x = static_cast<int>((bit * code_block + code_block / 2) * scale);
                    number = number << 1 | (row[static_cast<std::size_t>(x) * 4] > 128 ? 1 : 0);
                }
                const auto now = Clock::now();
                std::lock_guard lock(mutex_);
                last_ = number;
                if (number > 0 && static_cast<std::size_t>(number) < rendered_.size() && !rendered_[number]) {
                    rendered_[number] = now;
                    latency_steps::mark(latency_steps::sync, number, pass_sync_);
                    latency_steps::mark(latency_steps::render, number, pass_render_);
                    latency_steps::mark(latency_steps::shown, number, now);
                }
            },
            Qt::DirectConnection);
    }
    ~Render_watch() {
        QObject::disconnect(connection_);
        for (const auto& connection : pass_connections_) QObject::disconnect(connection);
    }
    std::vector<std::optional<Clock::time_point>> rendered() {
        std::lock_guard lock(mutex_);
        return rendered_;
    }
    int last() {
        std::lock_guard lock(mutex_);
        return last_;
    }

private:
    QMetaObject::Connection connection_;
    QMetaObject::Connection pass_connections_[2];
    Clock::time_point pass_sync_;    // render thread
    Clock::time_point pass_render_;  // render thread
    std::mutex mutex_;
    std::vector<std::optional<Clock::time_point>> rendered_;  // by frame number
    int last_ = 0;
};

// Sends every unit at the stream's rate into the system and the baseline,
// spinning the GUI thread between sends; the send times by frame number.
std::vector<Clock::time_point> send_paced(Local_system& system, Baseline_decoder& baseline,
                                          const std::vector<std::shared_ptr<tavin::Base_type_holder>>& messages,
                                          const std::vector<std::string>& units) {
    std::vector<Clock::time_point> sent(messages.size() + 1);
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / latency_rate));
    auto due = Clock::now();
    for (std::size_t i = 0; i < messages.size(); ++i) {
        while (Clock::now() < due) QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        sent[i + 1] = Clock::now();
        latency_steps::mark(latency_steps::send, static_cast<int>(i + 1), sent[i + 1]);
        system.sink().deliver(messages[i]);
        baseline.push(units[i], static_cast<int>(i));
        due += period;
    }
    // The last frames' renders.
    const auto end = Clock::now() + 2s;
    while (Clock::now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return sent;
}

void latency_1080p30(const Settings& settings) {
    const int count = settings.seconds * latency_rate;
    const auto units = make_numbered_h264(count);
    std::vector<std::shared_ptr<tavin::Base_type_holder>> messages;
    for (const auto& unit : units) messages.push_back(numbered_message(unit));

    Local_system system;
    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(960, 540);
    view.setColor(Qt::black);
    view.setSource(QUrl("data:text/plain,import QtQuick 2.12; Item {}"));
    view.show();
    auto context = std::make_unique<tavin::gui::qml::App_context>();
    context->set_presentation(system.transducer());
    auto& video = *context->video();
    video.set_root_item(view.rootObject());

    for (const std::string path : {"player", "gst"}) {
        QQuickItem* item = nullptr;
        std::unique_ptr<QQmlComponent> component;
        const QString query = QString::fromStdString("?sink=video out&name=latency " + path);
        if (path == "player") {
            item = video.getSource(query);
        } else {
            component = std::make_unique<QQmlComponent>(view.engine());
            component->setData("import org.freedesktop.gstreamer.GLVideoItem 1.0\nGstGLVideoItem {}", QUrl());
            item = qobject_cast<QQuickItem*>(component->create());
            if (item == nullptr) throw std::runtime_error("no GstGLVideoItem: " + component->errorString().toStdString());
            item->setParentItem(view.rootObject());
            item->setSize(QSizeF(960, 540));
            // The qt sink draws only into an item whose GL side is set up.
            const auto deadline = Clock::now() + 10s;
            while (!item->property("itemInitialized").toBool() && Clock::now() < deadline)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            video.register_item(item, query, true);
        }
        if (item == nullptr) throw std::runtime_error("no video item for " + path);
        item->setSize(QSizeF(960, 540));
        Baseline_decoder baseline;
        if (settings.steps) latency_steps::start(units, item);
        Render_watch watch(view, messages.size());
        const auto sent = send_paced(system, baseline, messages, units);
        const auto rendered = watch.rendered();
        if (const char* keep = std::getenv("TAVIN_KEEP_SCREENSHOT"))
            view.grabWindow().save(QString::fromStdString(std::string(keep) + "." + path + ".png"));
        std::fprintf(stderr, "video_bench: last frame number read %d\n", watch.last());
        const auto decoded = baseline.decoded();
        std::vector<double> ours, base;
        for (std::size_t n = 1; n < sent.size(); ++n) {
            if (rendered[n]) ours.push_back(latency_steps::ms(*rendered[n] - sent[n]));
            if (n - 1 < decoded.size())
                base.push_back(latency_steps::ms(decoded[n - 1] - sent[n]));
        }
        std::printf("video latency 1080p30 p50 %.1f p99 %.1f baseline p50 %.1f p99 %.1f path %s frames %zu\n",
                    latency_steps::percentile(ours, 0.5), latency_steps::percentile(ours, 0.99),
                    latency_steps::percentile(base, 0.5), latency_steps::percentile(base, 0.99),
                    path.c_str(), ours.size());
        std::fflush(stdout);
        if (settings.steps) {
            latency_steps::stop();
            namespace ls = latency_steps;
            if (path == "player")
                ls::print("player", {ls::send, ls::decoder_in, ls::decoded, ls::item_update, ls::sync, ls::render,
                                     ls::shown});
            else
                ls::print("gst", {ls::send, ls::source_out, ls::queue_out, ls::decoder_out, ls::sink_in, ls::sink_due,
                                  ls::sink_done, ls::sync, ls::render, ls::shown});
        }
        if (path == "player") {
            video.on_window_visible(false);
        } else {
            video.unregister_item(item);
            delete item;
        }
        QCoreApplication::processEvents();
    }
    context.reset();
}

void decode_display_gst_1080p(const Settings& settings) {
    const Stream& stream = stream_1080p(settings);
    const double fps = ours_gst(stream);
    const double gst = baseline(stream.file, stream.messages.size());
    const double same_chain = appsrc_gst(stream);
    std::printf("video decode_display_gst 1080p %.1f baseline %.1f ratio %.3f appsrc %.1f ratio %.3f\n", fps, gst,
                fps / gst, same_chain, fps / same_chain);
    std::fflush(stdout);
}

// The cases, in order; add a line for another display path.
const std::vector<std::pair<std::string, std::function<void(const Settings&)>>> cases = {
    {"decode_display", decode_display_1080p},
    {"latency", latency_1080p30},
    {"decode_display_gst", decode_display_gst_1080p},
};

} // namespace

int main(int argc, char** argv) {
    const auto sink = tavin::log::add_stdout_sink(std::cerr, tavin::log::Severity::Warning);
    gst_init(&argc, &argv);
    // GStreamer's qt sink and its QML item come from Debian's loadable
    // plug-in; loading it registers the QML module before any engine exists.
    if (GstPlugin* plugin = gst_plugin_load_by_name("qmlgl")) gst_object_unref(plugin);
    latency_steps::install_tracer();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // As the program: a window asked to draw does so at the event loop's
    // next turn, not after Qt's default 5 ms.
    if (!qEnvironmentVariableIsSet("QT_QPA_UPDATE_IDLE_TIME")) qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    QGuiApplication application(argc, argv);
    // The player set-up reads the video playback options: their defaults,
    // without extra demuxer options, since with "nobuffer" FFmpeg drops the
    // packets it probes and not every frame would be shown.
    const char* const arguments[] = {"video_bench", "--video-decoder-options"};
    boost::program_options::store(boost::program_options::parse_command_line(2, arguments, tavin::po::options()),
                                  tavin::po::variables());
    boost::program_options::notify(tavin::po::variables());
    Settings settings;
    std::vector<std::string> chosen;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--frames" && i + 1 < argc)
            settings.frames = std::stoi(argv[++i]);
        else if (argument == "--steps")
            settings.steps = true;
        else if (argument == "--seconds" && i + 1 < argc)
            settings.seconds = std::stoi(argv[++i]);
        else
            chosen.push_back(argument);
    }
    settings.directory = fs::temp_directory_path() / ("video_bench." + std::to_string(::getpid()));
    fs::create_directories(settings.directory);
    int status = 0;
    try {
        for (const auto& [name, function] : cases)
            if (chosen.empty() || std::find(chosen.begin(), chosen.end(), name) != chosen.end()) function(settings);
    } catch (const std::exception& error) {
        std::cerr << "video_bench: " << error.what() << "\n";
        status = 1;
    }
    fs::remove_all(settings.directory);
    return status;
}
