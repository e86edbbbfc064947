#include "tavin/gui/media/video_renderer_item.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QQmlEngine>
#include <QQuickView>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "stream_fixture.h"
#include "support/command.h"
#include "support/eventually.h"
#include "support/program_options.h"
#include "support/temp_dir.h"
#include "tavin/gui/media/base_type_player.h"
#include "tavin/gui/media/media_player.h"

namespace tavin::gui::media {
namespace {

using namespace std::chrono_literals;

// The item in a window of its own, registered as the video item will be.
class VideoRendererItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::instance() == nullptr) GTEST_SKIP() << "no window system in this build";
        view = std::make_unique<QQuickView>();
        static const int registered = qmlRegisterType<Video_renderer_item>("TavinTest", 1, 0, "VideoRenderer");
        (void)registered;
        tavin::test::parse_program_options({"--video-decoder-options"});
    }

    Video_renderer_item& show(const QByteArray& qml, QSize size) {
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(size);
        const QString file = QString::fromStdString((dir / "view.qml").string());
        std::ofstream(file.toStdString()) << qml.toStdString();
        view->setSource(QUrl::fromLocalFile(file));
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        auto* item = view->rootObject()->findChild<Video_renderer_item*>("video");
        EXPECT_NE(item, nullptr);
        return *item;
    }

    // Plays the stream into the item unpaced and grabs the window showing
    // its last frame.
    QImage play(Video_renderer_item& item, const test::Stream& stream) {
        const auto set_up = Base_type_player::make(item);
        item.setFillMode(fill_mode);
        item.set_out_aspect_ratio(out_aspect_ratio);
        set_up->set_frame_rate(1e6);
        for (const auto& message : stream.messages) {
            EXPECT_TRUE(set_up->input().wait_for_queued_at_most(Base_type_safe_idx_media_io::capacity - 1, 5s));
            set_up->push(message, 0);
            set_up->play();  // after the first push, which gives the demuxer its options
        }
        EXPECT_TRUE(set_up->input().wait_for_queued_at_most(0, 20s));
        set_up->input().close();
        EXPECT_TRUE(QTest::qWaitFor([&] { return set_up->player().is_finished(); }, 20000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return item.framesDrawn() > 0; }, 5000));
        set_up->stop();
        // The last frame's queued repaint may not have run yet: the grab's
        // render then takes the newest frame waiting in the item.
        item.update();
        QImage image = view->grabWindow();
        image.save(QString::fromStdString((dir / "screenshot.png").string()));
        if (const char* keep = std::getenv("TAVIN_KEEP_SCREENSHOT")) image.save(keep);
        return image.convertToFormat(QImage::Format_RGB32);
    }

    Video_renderer_item::FillMode fill_mode = Video_renderer_item::Stretch;
    double out_aspect_ratio = 1.0;  // as the player set-up sets it

    tavin::test::Temp_dir dir;
    std::unique_ptr<QQuickView> view;
};

// The last frame as FFmpeg decodes it, in RGB at its own size.
QImage ffmpeg_last_frame(const test::Stream& stream, int width, int height, const std::filesystem::path& out) {
    int status = 0;
    tavin::test::run_command("ffmpeg -v error -y -f h264 -i '" + stream.bytes.string() +
                                 "' -fps_mode passthrough -f rawvideo -pix_fmt rgb24 '" + out.string() + "'",
                             status);
    EXPECT_EQ(status, 0);
    std::ifstream in(out, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    const std::size_t frame = static_cast<std::size_t>(width * height * 3);
    EXPECT_GE(bytes.size(), frame);
    QImage image(reinterpret_cast<const uchar*>(bytes.data() + bytes.size() - frame), width, height, width * 3,
                 QImage::Format_RGB888);
    return image.copy();
}

bool near(QRgb pixel, int r, int g, int b, int tolerance) {
    return std::abs(qRed(pixel) - r) <= tolerance && std::abs(qGreen(pixel) - g) <= tolerance &&
           std::abs(qBlue(pixel) - b) <= tolerance;
}

TEST_F(VideoRendererItemTest, ShowsTheBallWhereFfmpegDrawsIt) {
    auto& item = show(R"(
import QtQuick 2.12
import TavinTest 1.0
Rectangle {
    color: "red"
    VideoRenderer { objectName: "video"; anchors.fill: parent; backgroundColor: "blue" }
})", {320, 240});
    EXPECT_TRUE(item.isSupported(AV_PIX_FMT_YUV420P));
    EXPECT_FALSE(item.isSupported(AV_PIX_FMT_BGR24));
    const auto stream = test::make_h264_stream(dir.path(), "ball", 320, 240, 20);
    const QImage shown = play(item, stream);
    const QImage expected = ffmpeg_last_frame(stream, 320, 240, dir / "frames.rgb");

    // The ball's centre: the mean of FFmpeg's bright pixels.
    long sum_x = 0, sum_y = 0, bright = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            if (qGray(expected.pixel(x, y)) > 200) sum_x += x, sum_y += y, ++bright;
    ASSERT_GT(bright, 50);
    const QPoint centre(static_cast<int>(sum_x / bright), static_cast<int>(sum_y / bright));
    SCOPED_TRACE(testing::Message() << "ball at " << centre.x() << "," << centre.y());
    EXPECT_TRUE(near(shown.pixel(centre), 255, 255, 255, 30)) << std::hex << shown.pixel(centre);
    // Stretched over the whole item: no red, no blue, and FFmpeg's picture.
    for (int y = 8; y < 240; y += 32)
        for (int x = 8; x < 320; x += 32) {
            const QRgb want = expected.pixel(x, y);
            EXPECT_TRUE(near(shown.pixel(x, y), qRed(want), qGreen(want), qBlue(want), 40))
                << x << "," << y << " " << std::hex << shown.pixel(x, y) << " " << want;
        }
}

TEST_F(VideoRendererItemTest, FitsThePictureOnItsBackground) {
    auto& item = show(R"(
import QtQuick 2.12
import TavinTest 1.0
Rectangle {
    color: "red"
    VideoRenderer { objectName: "video"; anchors.fill: parent; backgroundColor: "blue"; opengl: false }
})", {480, 120});
    EXPECT_FALSE(item.isSupported(AV_PIX_FMT_YUV420P));
    EXPECT_TRUE(item.isSupported(AV_PIX_FMT_BGRA));
    // smpte bars of 160 x 120 in BGR24, converted to BGRA for the item.
    const auto stream = test::make_raw_stream(dir.path(), "BGR", "BGR24", "bgr24", 160, 120, 2);
    fill_mode = Video_renderer_item::PreserveAspectFit;
    out_aspect_ratio = 0;  // the frame's own
    const QImage shown = play(item, stream);
    // Picture in the middle 160 pixels, background on both sides.
    EXPECT_TRUE(near(shown.pixel(40, 60), 0, 0, 255, 8)) << std::hex << shown.pixel(40, 60);
    EXPECT_TRUE(near(shown.pixel(440, 60), 0, 0, 255, 8)) << std::hex << shown.pixel(440, 60);
    // The bars: white, yellow, cyan, green, magenta, red, blue.
    const struct { int r, g, b; } bars[] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                             {255, 0, 255},   {255, 0, 0},   {0, 0, 255}};
    for (int i = 0; i < 7; ++i) {
        const int x = 160 + 160 * (2 * i + 1) / 14;
        SCOPED_TRACE(i);
        EXPECT_TRUE(near(shown.pixel(x, 20), bars[i].r, bars[i].g, bars[i].b, 12)) << std::hex << shown.pixel(x, 20);
    }
}

} // namespace
} // namespace tavin::gui::media
