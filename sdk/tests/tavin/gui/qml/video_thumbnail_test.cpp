// Thumbnails of an MP4 made by GStreamer (x264enc ! mp4mux), checked
// against the frame the ffmpeg command line takes at the same time.

#include "tavin/gui/qml/video_thumbnail.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <QImage>
#include <QQuickView>
#include <QSignalSpy>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "support/command.h"
#include "support/temp_dir.h"
#include "tavin/gui/qml/video_thumbnail_extractor.h"

namespace tavin::gui::qml {
namespace {

namespace fs = std::filesystem;

// ASSERT_EQ returns only from this helper, so a command that fails records its output as a fatal
// failure, but the caller carries on with its next line.
void run(const std::string& command) {
    int status = 0;
    const auto output = test::run_command(command, status);
    ASSERT_EQ(status, 0) << command << "\n" << output;
}

// Mean absolute difference per channel, the images scaled to the first's
// size.
double mean_error(const QImage& a, QImage b) {
    // Both images are read as RGB32, so the sum compares plain 8-bit channels and leaves alpha
    // out.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    if (b.size() != x.size()) b = b.scaled(x.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    b = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int y = 0; y < x.height(); ++y)
        for (int i = 0; i < x.width(); ++i) {
            const QRgb p = x.pixel(i, y), q = b.pixel(i, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    // Three channels per pixel: a difference of 3 in red alone, at every pixel, gives 3 / 3 = 1.0.
    // The first image must not be empty, since 0 / 0 gives NaN and every limit check on it fails.
    return sum / (3.0 * x.width() * x.height());
}

// The clip and its two reference frames are made once and shared by the tests through static
// pointers. Each test writes its own output under other names in the same directory.
class VideoThumbnailTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new test::Temp_dir();
        mp4_ = new fs::path(dir_->path() / "clip name.mp4");
        // 75 buffers at 25 frames a second make a clip of 3 seconds, with a frame every 40 ms. The
        // space in the file name puts quoting in the shell commands and encoding in the URLs to
        // the test.
        run("gst-launch-1.0 -q -e videotestsrc pattern=ball num-buffers=75 ! "
            "video/x-raw,format=I420,width=320,height=240,framerate=25/1 ! x264enc ! mp4mux ! filesink location='" +
            mp4_->string() + "'");
        // One second is frame 25 counted from 0, and 1.04 is the frame right after it. The same
        // strings name the PNG files, so reference() has to be given exactly one of these two.
        for (const char* at : {"1", "1.04"})
            run("ffmpeg -v error -y -ss " + std::string(at) + " -i '" + mp4_->string() + "' -frames:v 1 '" +
                (dir_->path() / ("ffmpeg_" + std::string(at) + ".png")).string() + "'");
    }
    static void TearDownTestSuite() {
        delete mp4_;
        delete dir_;
    }
    static QImage reference(const char* at) {
        return QImage(QString::fromStdString((dir_->path() / ("ffmpeg_" + std::string(at) + ".png")).string()));
    }
    static QUrl url(const fs::path& path) { return QUrl::fromLocalFile(QString::fromStdString(path.string())); }

    static test::Temp_dir* dir_;
    static fs::path* mp4_;
};

test::Temp_dir* VideoThumbnailTest::dir_ = nullptr;
fs::path* VideoThumbnailTest::mp4_ = nullptr;

TEST_F(VideoThumbnailTest, ExtractorWritesTheFrameFfmpegTakesAtOneSecond) {
    Video_thumbnail_extractor extractor;
    QSignalSpy finished(&extractor, &Video_thumbnail_extractor::finished);
    // The extractor's default timestamp is in milliseconds, so 1000 is the same moment as ffmpeg's
    // "1".
    EXPECT_EQ(extractor.timestamp(), 1000);
    const fs::path png = dir_->path() / "thumb.png";
    ASSERT_TRUE(extractor.extract(url(*mp4_), url(png)));
    EXPECT_FALSE(extractor.extract(url(*mp4_), url(dir_->path() / "other.png"))) << "the first is pending";
    // wait() returns true only for a signal that arrives during the call. One that came earlier is
    // found by the isEmpty() check; without it the test would sit out the timeout and fail.
    ASSERT_TRUE(!finished.isEmpty() || finished.wait(10000));
    EXPECT_FALSE(extractor.pending());
    // Taking the signal out empties the spy, so the same wait further down can't be satisfied by
    // this first result.
    EXPECT_EQ(finished.takeFirst().at(0).toBool(), true);
    const QImage ours(QString::fromStdString(png.string()));
    ASSERT_FALSE(ours.isNull());
    EXPECT_EQ(ours.size(), QSize(320, 240));
    const double right = mean_error(ours, reference("1"));
    const double next = mean_error(ours, reference("1.04"));
    EXPECT_LT(right, 1.5);
    RecordProperty("mean_error", std::to_string(right) + " against " + std::to_string(next));
    // The limit of 1.5 alone could also pass for a neighbouring frame that looks much alike. The
    // ratio ties the result to the right one: with an error of 1.4 against the frame at 1 s, the
    // error against the next must be above 4.2.
    EXPECT_LT(right * 3, next) << "the frame one later is no match";
    EXPECT_FALSE(fs::exists(dir_->path() / "other.png"));

    // A missing file ends its request: the next one is taken.
    const fs::path lost = dir_->path() / "lost.png";
    ASSERT_TRUE(extractor.extract(url(dir_->path() / "missing.mp4"), url(lost)));
    ASSERT_TRUE(!finished.isEmpty() || finished.wait(10000));
    EXPECT_FALSE(extractor.pending());
    EXPECT_EQ(finished.takeFirst().at(0).toBool(), false);
    EXPECT_FALSE(fs::exists(lost));
    EXPECT_TRUE(extractor.extract(url(*mp4_), url(dir_->path() / "again.png")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !extractor.pending(); }, 10000));
    EXPECT_TRUE(fs::exists(dir_->path() / "again.png"));
}

TEST_F(VideoThumbnailTest, ThumbnailShowsTheFrameWithoutOpenGl) {
    // Being static, the registration runs once even if the test is repeated in one process. It
    // must come before setSource(), which resolves the TavinTest import.
    static const int registered = qmlRegisterType<Video_thumbnail>("TavinTest", 1, 0, "VideoThumbnail");
    (void)registered;
    QQuickView view;
    view.resize(160, 120);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    // The red rectangle lies behind the thumbnail, so any area left unpainted raises the error
    // measured at the end.
    view.setSource(QUrl("data:text/plain,import QtQuick 2.12; import TavinTest 1.0; Rectangle { color: 'red'; "
                        "VideoThumbnail { objectName: 'thumb'; anchors.fill: parent; opengl: false; timestamp: 1000 } }"));
    auto* thumb = view.rootObject()->findChild<Video_thumbnail*>("thumb");
    ASSERT_NE(thumb, nullptr);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Both spies are attached before the file is set, so a signal sent from within set_file() is
    // counted too.
    QSignalSpy shown(thumb, &Video_thumbnail::frameShown);
    QSignalSpy changed(thumb, &Video_thumbnail::fileChanged);
    thumb->set_file(url(*mp4_));
    ASSERT_TRUE(shown.wait(10000));
    thumb->set_file(url(*mp4_));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(thumb->extractions(), 1) << "the same file again extracts nothing";
    // Having a frame to show does not yet mean it was painted, so the grab also waits for the draw
    // counter to leave zero.
    ASSERT_TRUE(QTest::qWaitFor([&] { return thumb->framesDrawn() > 0; }, 5000));
    const QImage shot = view.grabWindow();
    shot.save(QString::fromStdString((dir_->path() / "thumbnail.png").string()));
    if (const char* keep = std::getenv("TAVIN_KEEP_SCREENSHOT")) shot.save(keep);
    // The reference is scaled from 320x240 to the size of the grabbed window. Resampling adds
    // differences of its own, hence a looser limit than for the extracted file.
    EXPECT_LT(mean_error(shot, reference("1")), 4.0);
}

} // namespace
} // namespace tavin::gui::qml
