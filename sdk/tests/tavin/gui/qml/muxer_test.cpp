// The recorder of QML items, with a real window under Xvfb, GStreamer's
// x264enc and mp4mux, and ffprobe/ffmpeg reading the files back.

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QFile>
#include <QOpenGLContext>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <gmock/gmock.h>
#include <gst/gl/gl.h>
#include <gst/gst.h>

#include "../gst/gst_log.h"
#include "counter_bars_fixture.h"
#include "support/command.h"
#include "support/temp_dir.h"
#include "tavin/gui/qml/frame_pool.h"
#include "tavin/gui/qml/gst_muxer.h"
#include "tavin/gui/qml/muxer.h"

namespace tavin::gui::qml {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

// A window showing the counter bars, mirrored into a 1920 × 1080 texture
// by a small off-screen ShaderEffectSource (as the capture does), and a
// plain item beside them.
constexpr const char* scene_qml = R"(
import QtQuick 2.12
import QtQuick.Window 2.3
import Test.Recorder 1.0
Window {
    width: 640; height: 360; visible: true
    CounterBars { id: bars; anchors.fill: parent }
    ShaderEffectSource {
        objectName: "capture"
        width: 10; height: 10
        sourceItem: bars; live: true; recursive: true
        textureSize: Qt.size(1920, 1080)
        format: ShaderEffectSource.RGBA
    }
    Item { objectName: "plain"; width: 10; height: 10 }
})";

class Scene {
public:
    Scene() {
        static const bool registered = (test::register_counter_bars(), true);
        (void)registered;
        QQmlComponent component(&engine_);
        component.setData(scene_qml, QUrl());
        window_.reset(qobject_cast<QQuickWindow*>(component.create()));
        if (window_ == nullptr) ADD_FAILURE() << component.errorString().toStdString();
    }
    bool rendered() {
        if (!window_ || !QTest::qWaitForWindowExposed(window_.get(), 10000)) return false;
        test::Frame_counter swapped(window_.get());
        return swapped.wait() && window_->openglContext() != nullptr;
    }
    QQuickItem* item(const char* name) const { return window_->findChild<QQuickItem*>(name); }
    QQuickWindow* window() const { return window_.get(); }

private:
    QQmlEngine engine_;
    std::unique_ptr<QQuickWindow> window_;
};

// Waits, letting the event loop run, until the condition holds or the
// deadline passes.
template <typename Condition>
bool wait_until(Condition condition, std::chrono::milliseconds deadline = 20s) {
    return QTest::qWaitFor(condition, int(deadline.count()));
}

std::string probe(const std::filesystem::path& file, const std::string& arguments) {
    int status = -1;
    std::string out = test::run_command("ffprobe -v error " + arguments + " '" + file.string() + "'", status);
    EXPECT_EQ(status, 0) << out;
    return out;
}

// Runner threads begun since the log was cleared, and those that ended.
std::size_t threads_begun() { return test::Gst_log::instance().count("PIPELINE_BASE - BEGIN OF THREAD"); }
std::size_t threads_ended() { return test::Gst_log::instance().count("PIPELINE_BASE - END OF THREAD"); }

class MuxerTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::Gst_log::instance().watch("tvs_base");
        test::Gst_log::instance().clear();
        ASSERT_TRUE(scene.rendered());
    }

    // Records the capture item for about `duration`.
    void record(Muxer& muxer, std::chrono::milliseconds duration) {
        QSignalSpy changed(&muxer, &Muxer::itemChanged);
        muxer.set_item(scene.item("capture"));
        ASSERT_EQ(changed.count(), 1);
        muxer.start();
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(wait_until([&] { return clock.elapsed() >= duration.count() && muxer.pipeline()->frames_pushed() >= 10; }, 60s))
            << muxer.pipeline()->frames_pushed() << " frames pushed";
        QSignalSpy stopped(&muxer, &Muxer::stopped);
        muxer.stop();
        ASSERT_TRUE(stopped.wait(20000));
    }

    test::Temp_dir dir;
    Scene scene;
};

TEST_F(MuxerTest, RecordsEveryRenderedFrameInOrderAsH264InMp4) {
    const auto file = dir / "video_staging.mp4";
    Muxer muxer;
    muxer.set_location(QUrl::fromLocalFile(QString::fromStdString(file.string())));
    record(muxer, 3s);

    const std::string stream = probe(file, "-select_streams v:0 -count_frames -show_entries "
                                           "stream=codec_name,width,height,pix_fmt,nb_read_frames:format=format_name "
                                           "-of default=noprint_wrappers=1");
    EXPECT_THAT(stream, HasSubstr("codec_name=h264\n"));
    EXPECT_THAT(stream, HasSubstr("width=1920\n"));
    EXPECT_THAT(stream, HasSubstr("height=1080\n"));
    EXPECT_THAT(stream, HasSubstr("pix_fmt=yuv420p\n"));
    EXPECT_THAT(stream, HasSubstr("mp4"));
    EXPECT_THAT(stream, Not(HasSubstr("nb_read_frames=0\n")));

    std::istringstream pts(probe(file, "-select_streams v:0 -show_entries frame=pts -of csv=p=0"));
    std::vector<long long> stamps;
    // One line a frame (a frame with side data adds a line of its own).
    for (std::string line; std::getline(pts, line);)
        if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) stamps.push_back(std::stoll(line));
    ASSERT_GE(stamps.size(), 10u);
    for (std::size_t i = 1; i < stamps.size(); ++i) ASSERT_GT(stamps[i], stamps[i - 1]) << "frame " << i;

    // Every frame decoded (small, gray, one per stored frame) carries a
    // counter above the one before: no frame was repeated, reordered or
    // overwritten while it waited in the pipeline.
    constexpr int width = 480;
    constexpr int height = 270;
    const auto raw = dir / "frames.gray";
    int status = -1;
    const std::string out = test::run_command("ffmpeg -v error -i '" + file.string() + "' -fps_mode passthrough -vf scale=" +
                                                  std::to_string(width) + ":" + std::to_string(height) +
                                                  " -f rawvideo -pix_fmt gray '" + raw.string() + "' 2>&1",
                                              status);
    ASSERT_EQ(status, 0) << out;
    std::ifstream in(raw, std::ios::binary);
    std::vector<unsigned char> frame(width * height);
    int previous = -1;
    int frames = 0;
    while (in.read(reinterpret_cast<char*>(frame.data()), std::streamsize(frame.size()))) {
        ASSERT_TRUE(test::marker_on_top(frame.data(), width, height)) << "frame " << frames << " is upside down";
        const int counter = test::read_counter(frame.data(), width, height);
        ASSERT_GT(counter, previous) << "frame " << frames;
        previous = counter;
        ++frames;
    }
    EXPECT_EQ(frames, int(stamps.size()));

    // A frame to look at, where screenshots are collected.
    if (const char* shots = std::getenv("TAVIN_SCREENSHOT_DIR")) {
        test::run_command("ffmpeg -v error -y -i '" + file.string() + "' -vf 'select=eq(n\\,5)' -frames:v 1 '" +
                              std::string(shots) + "/recorder_frame.png'",
                          status);
    }
}

// Sizes that fit I420's planes are converted on the GPU (here, a software
// rasterizer, only when asked to), others read as RGBA and converted by
// videoconvert: both give the picture at its size, the right way up and in
// its colours (the red marker over white and black bars), which a
// luma-only reading would not tell.
TEST_F(MuxerTest, BothReadbackPathsKeepSizeAndColours) {
    struct Case {
        QSize size;
        Gst_muxer::Gpu_conversion conversion;
        const char* path;
    };
    for (const Case& c : {Case{{1920, 1080}, Gst_muxer::Gpu_conversion::always, "converted on the GPU"},
                          Case{{1920, 1080}, Gst_muxer::Gpu_conversion::automatic, "as the renderer suits"},
                          Case{{1004, 562}, Gst_muxer::Gpu_conversion::always, "read as RGBA"}}) {
        SCOPED_TRACE(c.path);
        scene.item("capture")->setProperty("textureSize", c.size);
        test::Frame_counter swapped(scene.window());
        ASSERT_TRUE(wait_until([&] { return swapped.count() >= 2; }, 10s));
        const auto file = dir / ("colours_" + std::to_string(c.size.width()) + ".mp4");
        Muxer muxer;
        muxer.pipeline()->set_gpu_conversion(c.conversion);
        muxer.set_location(QUrl::fromLocalFile(QString::fromStdString(file.string())));
        record(muxer, 500ms);
        EXPECT_EQ(probe(file, "-show_entries stream=width,height -of csv=p=0"),
                  std::to_string(c.size.width()) + "," + std::to_string(c.size.height()) + "\n");

        // Frame 2, shrunk to 64 × 64 RGB.
        constexpr int side = 64;
        const auto raw = dir / "frame.rgb";
        int status = -1;
        const std::string out = test::run_command("ffmpeg -v error -y -i '" + file.string() +
                                                      "' -vf 'select=eq(n\\,2),scale=64:64' -frames:v 1 "
                                                      "-f rawvideo -pix_fmt rgb24 '" + raw.string() + "' 2>&1",
                                                  status);
        ASSERT_EQ(status, 0) << out;
        std::ifstream in(raw, std::ios::binary);
        std::vector<unsigned char> rgb(side * side * 3);
        ASSERT_TRUE(in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size())));
        auto pixel = [&](int x, int y) { return &rgb[(y * side + x) * 3]; };
        const unsigned char* marker = pixel(side / 2, side / 16);
        EXPECT_GT(marker[0], 200);
        EXPECT_LT(marker[1], 60);
        EXPECT_LT(marker[2], 60);
        for (int bar = 0; bar < 16; ++bar) {
            const unsigned char* p = pixel(bar * side / 16 + 2, side * 5 / 8);
            const bool white = p[0] > 200 && p[1] > 200 && p[2] > 200;
            const bool black = p[0] < 55 && p[1] < 55 && p[2] < 55;
            EXPECT_TRUE(white || black) << "bar " << bar << ": " << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
        }
    }
    scene.item("capture")->setProperty("textureSize", QSize(1920, 1080));
}

TEST_F(MuxerTest, StopRightAfterStartStillEmitsStopped) {
    Muxer muxer;
    muxer.set_location(QUrl::fromLocalFile(QString::fromStdString((dir / "short.mp4").string())));
    muxer.set_item(scene.item("capture"));
    QSignalSpy stopped(&muxer, &Muxer::stopped);
    muxer.start();
    muxer.stop();
    ASSERT_TRUE(stopped.wait(20000));
    EXPECT_EQ(threads_ended(), threads_begun());
    // And it records again afterwards.
    record(muxer, 500ms);
    EXPECT_THAT(probe(dir / "short.mp4", "-show_entries stream=codec_name -of csv=p=0"), HasSubstr("h264"));
}

TEST_F(MuxerTest, StartTwiceMakesOneThread) {
    Muxer muxer;
    muxer.set_location(QUrl::fromLocalFile(QString::fromStdString((dir / "twice.mp4").string())));
    muxer.set_item(scene.item("capture"));
    muxer.start();
    ASSERT_TRUE(wait_until([&] { return muxer.pipeline()->frames_pushed() > 0; }));
    muxer.start();
    QSignalSpy stopped(&muxer, &Muxer::stopped);
    muxer.stop();
    ASSERT_TRUE(stopped.wait(20000));
    EXPECT_EQ(threads_begun(), 1u);
    EXPECT_EQ(threads_ended(), 1u);
}

// Destroyed while frames are queued, and while its stop is still queued
// or running: the sanitizer runs of this suite see any use of freed state.
TEST_F(MuxerTest, DestroyedMidRecordingLeavesNothingBehind) {
    for (const bool stop_first : {false, true}) {
        SCOPED_TRACE(stop_first ? "stop, then destroy" : "destroy while recording");
        const auto file = dir / (stop_first ? "stopped.mp4" : "destroyed.mp4");
        auto muxer = std::make_unique<Muxer>();
        muxer->set_location(QUrl::fromLocalFile(QString::fromStdString(file.string())));
        muxer->set_item(scene.item("capture"));
        const std::weak_ptr<Gst_muxer> pipeline = muxer->pipeline();
        muxer->start();
        ASSERT_TRUE(wait_until([&] { return pipeline.lock()->frames_pushed() >= 5; }));
        if (stop_first) muxer->stop();
        muxer.reset();
        // The window goes on rendering without it, and the pipeline ends
        // once the last queued job let go of it.
        test::Frame_counter swapped(scene.window());
        ASSERT_TRUE(swapped.wait());
        ASSERT_TRUE(wait_until([&] { return pipeline.expired(); }));
        EXPECT_EQ(threads_ended(), threads_begun());
        // The recording was finished, not cut.
        EXPECT_THAT(probe(file, "-count_frames -show_entries stream=nb_read_frames -of csv=p=0"),
                    Not(HasSubstr("N/A")));
    }
}

TEST_F(MuxerTest, ItemsThatAreNoTextureProviderAreStoredButNotRecorded) {
    Muxer muxer;
    QSignalSpy changed(&muxer, &Muxer::itemChanged);
    QQuickItem* plain = scene.item("plain");
    muxer.set_item(plain);
    EXPECT_EQ(muxer.item(), plain);
    muxer.set_item(nullptr);
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(MuxerTest, LocationIsANativePathReadBackAsAFileUrl) {
    Muxer muxer;
    QSignalSpy changed(&muxer, &Muxer::locationChanged);
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString((dir / "a b/vidéo.mp4").string()));
    muxer.set_location(url);
    EXPECT_EQ(muxer.location(), url);
    EXPECT_EQ(muxer.pipeline()->location(), QFile::encodeName(url.toLocalFile()).toStdString());
    EXPECT_EQ(changed.count(), 1);
    // Not a local file: kept as it was.
    muxer.set_location(QUrl("http://127.0.0.1/video.mp4"));
    EXPECT_EQ(muxer.location(), url);
    EXPECT_EQ(changed.count(), 1);
}

// A GL element asking for the application's context gets the window's,
// wrapped for the platform that Qt runs on (GLX, or EGL when the suite
// runs with Qt's EGL integration).
TEST_F(MuxerTest, AnswersTheGlContextRequestWithTheWindowsContext) {
    // The window has the OpenGL the suite was asked for.
    const QSurfaceFormat format = scene.window()->openglContext()->format();
    if (qgetenv("TAVIN_TEST_GL") == "es30") {
        EXPECT_TRUE(scene.window()->openglContext()->isOpenGLES());
        EXPECT_GE(format.majorVersion(), 3);
    } else if (qgetenv("TAVIN_TEST_GL") == "core33") {
        EXPECT_EQ(format.profile(), QSurfaceFormat::CoreProfile);
        EXPECT_GE(format.version(), qMakePair(3, 3));
    }
    auto pipeline = Gst_muxer::create();
    pipeline->set_gl_context(scene.window()->openglContext());
    ASSERT_TRUE(pipeline->gl_context());
    const bool egl = qgetenv("QT_XCB_GL_INTEGRATION") == "xcb_egl";
    EXPECT_EQ(gst_gl_context_get_gl_platform(pipeline->gl_context().get()),
              egl ? GST_GL_PLATFORM_EGL : GST_GL_PLATFORM_GLX);
    EXPECT_EQ(gst_gl_context_get_gl_api(pipeline->gl_context().get()) == GST_GL_API_GLES2,
              scene.window()->openglContext()->isOpenGLES());

    gui::gst::Element_ptr asker(gst_element_factory_make("fakesink", "asker"));
    GstMessage* message = gst_message_new_need_context(GST_OBJECT(asker.get()), "gst.gl.app_context");
    pipeline->handle_message(message);
    gst_message_unref(message);
    GstContext* answer = gst_element_get_context(asker.get(), "gst.gl.app_context");
    ASSERT_NE(answer, nullptr);
    GstGLContext* given = nullptr;
    EXPECT_TRUE(gst_structure_get(gst_context_get_structure(answer), "context", GST_TYPE_GL_CONTEXT, &given, nullptr));
    EXPECT_EQ(given, pipeline->gl_context().get());
    if (given != nullptr) gst_object_unref(given);
    gst_context_unref(answer);
}

// Each frame waiting in the pipeline keeps a storage of its own; the pool
// lends no more than its capacity and takes storages back when GStreamer
// frees the buffers.
TEST(FramePoolTest, LendsSeparateStoragesUpToItsCapacity) {
    auto pool = Frame_pool::create(16, 2);
    auto first = pool->take();
    auto second = pool->take();
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(pool->take());
    std::fill(first->begin(), first->end(), 1);
    std::fill(second->begin(), second->end(), 2);
    gui::gst::Buffer_ptr a = gui::gst::Buffer_ptr::adopt(pool->wrap(std::move(first)));
    gui::gst::Buffer_ptr b = gui::gst::Buffer_ptr::adopt(pool->wrap(std::move(second)));
    const std::weak_ptr<Frame_pool> alive = pool;
    pool.reset();  // the buffers keep it
    ASSERT_FALSE(alive.expired());
    guint8 byte = 0;
    gst_buffer_extract(a.get(), 15, &byte, 1);
    EXPECT_EQ(byte, 1);
    gst_buffer_extract(b.get(), 15, &byte, 1);
    EXPECT_EQ(byte, 2);
    EXPECT_EQ(alive.lock()->lent(), 2u);
    a.reset();
    EXPECT_EQ(alive.lock()->lent(), 1u);
    EXPECT_TRUE(alive.lock()->take());
    b.reset();
    EXPECT_TRUE(alive.expired());
}

} // namespace
} // namespace tavin::gui::qml
