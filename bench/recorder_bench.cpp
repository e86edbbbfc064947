// Frames the recorder of QML items writes per second, against GStreamer's
// own command line encoding the same size through the same elements. One
// run each, on the display it is given (run under tools/with-display.sh).
// Prints
//
//   recorder 1920x1080 <ours_fps> baseline <fps> ratio <ours/baseline>
//
// Ours: a 1920 x 1080 layer (a live ShaderEffectSource) of an item redrawn
// unthrottled: colour bars like the baseline's under a square that an
// animation moves at every frame the window draws. Recorded from start
// until 300 frames were pushed and the file is finished after stop. With
// --recursive the layer is recursive, as the scenes window's capture is;
// Qt 5.15 then makes both of the layer's framebuffers anew at every grab
// when it is not multisampled, and that rate is the render loop's. With
// --busy-machine both sides run beside a busy loop on every core.
// Baseline:
//   gst-launch-1.0 videotestsrc num-buffers=300 ! video/x-raw,width=1920,
//     height=1080,format=RGBA ! videoconvert ! video/x-raw,format=I420 !
//     x264enc pass=quant ! mp4mux ! filesink
// timed from its start to its exit. The goal is a ratio of at least 0.9.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QStringList>
#include <QSurfaceFormat>
#include <QTimer>
#include <QUrl>
#include <gst/gst.h>

#include "support/busy_machine.h"
#include "support/processor_time.h"
#include "tavin/gui/qml/gst_muxer.h"
#include "tavin/log/logger.h"
#include "tavin/gui/qml/muxer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int frames = 300;

constexpr const char* scene_qml = R"(
import QtQuick 2.12
import QtQuick.Window 2.3
Window {
    id: window
    width: 640; height: 360; visible: true
    property int n: 0
    Connections { target: window; function onFrameSwapped() { window.n++ } }
    Item {
        id: shown
        anchors.fill: parent
        Row {
            Repeater {
                model: ["#c0c0c0", "#c0c000", "#00c0c0", "#00c000", "#c000c0", "#c00000", "#0000c0"]
                Rectangle { width: shown.width / 7; height: shown.height; color: modelData }
            }
        }
        Rectangle {
            y: 40; width: 100; height: 100; color: "white"
            NumberAnimation on x { from: 0; to: 540; duration: 1000; loops: Animation.Infinite }
        }
    }
    ShaderEffectSource {
        objectName: "capture"
        width: 10; height: 10
        sourceItem: shown; live: true; recursive: %1
        textureSize: Qt.size(1920, 1080)
        format: ShaderEffectSource.RGBA
    }
})";

// Handles the GUI thread's events until `condition` holds. It sleeps
// between events: polling would keep a core busy that the encoder and the
// rasterizer need, and the baseline has no such thread. Every frame shown
// brings events; the timer wakes the loop for what other threads change.
template <typename Condition>
bool wait_until(Condition condition, std::chrono::seconds deadline) {
    QTimer tick;
    tick.start(10);
    const auto end = Clock::now() + deadline;
    while (!condition()) {
        if (Clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

double baseline_fps(const fs::path& file) {
    const std::string command = "gst-launch-1.0 -q videotestsrc num-buffers=" + std::to_string(frames) +
                                " ! video/x-raw,width=1920,height=1080,format=RGBA ! videoconvert"
                                " ! video/x-raw,format=I420 ! x264enc pass=quant ! mp4mux ! filesink location='" +
                                file.string() + "' > /dev/null";
    const auto begin = Clock::now();
    const double cpu = tavin::bench::processor_seconds(RUSAGE_CHILDREN);
    if (std::system(command.c_str()) != 0) return 0;
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    std::fprintf(stderr, "baseline: %.1f s, %.1f processor ms a frame\n", seconds,
                 (tavin::bench::processor_seconds(RUSAGE_CHILDREN) - cpu) * 1000 / frames);
    return frames / seconds;
}

double ours_fps(const fs::path& file, bool recursive, bool busy) {
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(QString::fromUtf8(scene_qml).arg(recursive ? "true" : "false").toUtf8(), QUrl());
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(component.create()));
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 0;
    }
    if (!wait_until([&] { return window->openglContext() != nullptr && window->property("n").toInt() > 2; },
                    std::chrono::seconds(30)))
        return 0;

    tavin::gui::qml::Muxer muxer;
    muxer.set_location(QUrl::fromLocalFile(QString::fromStdString(file.string())));
    muxer.set_item(window->findChild<QQuickItem*>("capture"));
    bool stopped = false;
    QObject::connect(&muxer, &tavin::gui::qml::Muxer::stopped, [&] { stopped = true; });
    const auto& pipeline = muxer.pipeline();

    const auto begin = Clock::now();
    const double cpu = tavin::bench::processor_seconds(RUSAGE_SELF);
    muxer.start();
    if (!wait_until([&] { return pipeline->frames_pushed() >= frames; }, std::chrono::seconds(300))) return 0;
    muxer.stop();
    if (!wait_until([&] { return stopped; }, std::chrono::seconds(60))) return 0;
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    // Where the frames went: grabs dropped mean the encoder was the limit.
    std::fprintf(stderr, "ours: %llu frames pushed, %llu grabs dropped (encoder behind), %.1f s, "
                 "%.1f processor ms a frame%s\n",
                 static_cast<unsigned long long>(pipeline->frames_pushed()),
                 static_cast<unsigned long long>(pipeline->frames_dropped()), seconds,
                 (tavin::bench::processor_seconds(RUSAGE_SELF) - cpu) * 1000 / double(pipeline->frames_pushed()),
                 busy ? " (the busy loops' included)" : "");
    return double(pipeline->frames_pushed()) / seconds;
}

} // namespace

int main(int argc, char** argv) {
    // Standard output is the figure alone.
    const auto sink = tavin::log::add_stdout_sink(std::cerr, tavin::log::Severity::Warning);
    const bool busy = tavin::bench::take_busy_machine_flag(argc, argv);
    gst_init(&argc, &argv);
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setSwapInterval(0);
    QSurfaceFormat::setDefaultFormat(format);
    QGuiApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const bool recursive = arguments.contains("--recursive");

    const fs::path dir = fs::temp_directory_path() / ("recorder_bench." + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::optional<tavin::bench::Busy_machine> busy_machine;
    if (busy) busy_machine.emplace();
    tavin::bench::print_mode(busy, busy_machine ? busy_machine->threads() : 0);
    const double baseline = baseline_fps(dir / "baseline.mp4");
    const double ours = ours_fps(dir / "ours.mp4", recursive, busy);
    busy_machine.reset();
    fs::remove_all(dir);
    if (baseline <= 0 || ours <= 0) {
        std::fprintf(stderr, "recorder_bench: a run failed (ours %.1f, baseline %.1f)\n", ours, baseline);
        return 1;
    }
    std::printf("recorder 1920x1080 %.1f baseline %.1f ratio %.2f\n", ours, baseline, ours / baseline);
    return 0;
}
