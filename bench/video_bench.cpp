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
// Usage: video_bench [case ...] [--frames N]; cases run in the order of the
// table below (all when none is named).

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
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

#include <boost/program_options/parsers.hpp>
#include <boost/program_options/variables_map.hpp>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include "tavin/cmp/msg/base_type_message.h"
#include "tavin/ext/qt/media/base_type_player.h"
#include "tavin/ext/qt/media/media_player.h"
#include "tavin/ext/qt/media/video_renderer_item.h"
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
using namespace tavin::ext::qt::media;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Settings {
    int frames = 600;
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
    const auto connection = source.element_ready.connect([&](const tavin::ext::gst::Element_ptr& element) {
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
    using tavin::ext::gst::Element_ptr;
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
    {"decode_display_gst", decode_display_gst_1080p},
};

} // namespace

int main(int argc, char** argv) {
    const auto sink = tavin::log::add_stdout_sink(std::cerr, tavin::log::Severity::Warning);
    gst_init(&argc, &argv);
    // GStreamer's qt sink and its QML item come from Debian's loadable
    // plug-in; loading it registers the QML module before any engine exists.
    if (GstPlugin* plugin = gst_plugin_load_by_name("qmlgl")) gst_object_unref(plugin);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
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
