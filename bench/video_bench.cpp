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
// Usage: video_bench [case ...] [--frames N]; cases run in the order of the
// table below (all when none is named).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <boost/program_options/parsers.hpp>
#include <boost/program_options/variables_map.hpp>
#include <QGuiApplication>
#include <QQuickView>

#include "tavin/ext/qt/media/base_type_player.h"
#include "tavin/ext/qt/media/media_player.h"
#include "tavin/ext/qt/media/video_renderer_item.h"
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

double baseline(const fs::path& stream, std::size_t frames) {
    const auto start = Clock::now();
    if (run("gst-launch-1.0 -q filesrc location='" + stream.string() + "' ! decodebin ! fakesink") != 0)
        throw std::runtime_error("GStreamer could not decode the stream");
    return static_cast<double>(frames) / seconds_since(start);
}

void decode_display_1080p(const Settings& settings) {
    const fs::path stream = settings.directory / "ball_1080p.h264";
    auto units = make_h264(settings, 1920, 1080, stream);
    std::vector<std::shared_ptr<Base_type_message>> messages;
    for (auto& unit : units) messages.push_back(h264_message(std::move(unit), 1920, 1080));
    const auto [fps, drawn] = ours(messages);
    const double gst = baseline(stream, messages.size());
    std::printf("video decode_display 1080p %.1f baseline %.1f ratio %.3f drawn %llu\n", fps, gst, fps / gst,
                static_cast<unsigned long long>(drawn));
    std::fflush(stdout);
}

// The cases, in order; add a line for another display path.
const std::vector<std::pair<std::string, std::function<void(const Settings&)>>> cases = {
    {"decode_display", decode_display_1080p},
};

} // namespace

int main(int argc, char** argv) {
    const auto sink = tavin::log::add_stdout_sink(std::cerr, tavin::log::Severity::Warning);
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
